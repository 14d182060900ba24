#pragma once
// Reading JSON that comes from files: every reader of a scene, a prefab, the project, the
// preferences or a save copy parses through parseJson, so a hostile file is refused with one
// line instead of exhausting the stack, and error texts quote values through jsonExcerpt.

#include <atomic>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace engine {

// Deep enough for any file we write (a scene's objects are limited to 64 levels, two JSON
// levels each), shallow enough that anything recursing over a value stays far from the
// stack's end, also under the sanitizers.
inline constexpr int kMaxJsonDepth = 256;

// Parses `text`; fails ("bad JSON: ..." or "bad JSON: nested deeper than N levels at byte B")
// when it is not JSON or nests arrays and objects deeper than `maxDepth`. `what` names the
// input in the error (e.g. a file name); empty leaves it out. The depth is checked before
// parsing, so nothing ever recurses over a value that deep.
Result<nlohmann::json> parseJson(std::string_view text, std::string_view what, int maxDepth = kMaxJsonDepth);
// The same for a parse that may be called off (work done ahead for a program that may quit):
// once `stop` is set it gives up at the next object or array, failing with "...: stopped".
Result<nlohmann::json> parseJson(std::string_view text, std::string_view what, const std::atomic<bool>& stop,
                                 int maxDepth = kMaxJsonDepth);

// Byte offset of the first bracket that nests deeper than `maxDepth` (brackets inside strings
// do not count), or npos.
size_t jsonTooDeepAt(std::string_view text, int maxDepth);

// A value quoted in an error line: at most `maxChars` characters of its text, cut with "...".
// Bounded in time and stack whatever the value: it never dumps the whole of it.
std::string jsonExcerpt(const nlohmann::json& value, size_t maxChars = 60);

}  // namespace engine
