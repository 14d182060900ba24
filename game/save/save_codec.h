#pragma once
// The save file "gamesave.save" (the record as an MS-NRBF stream, loadable by the .NET binary
// formatter) and its JSON copy "saveload.json", in memory and on disk.
//
// Decoding is strict: the root must be a SerializedGame of the game's library (a refusal names
// the library found and the one expected), the stream may hold only the classes of the record's
// graph, and a missing member or a member of the wrong type is an error. Writing goes through a
// temporary file that is flushed and renamed over the old one, so a crash or a full disk leaves
// the previous save or the new one, never a truncated file.
//
// Made in parts by job: save_layout (the classes in the stream), save_encoder, save_graph_decoder
// (any form), save_direct_decoder (the encoder's own form, and decodeSaveGame), save_json and
// save_files (synchronous). The game saves through save_writer.h, off the game thread.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "game/save/serialized_game.h"

namespace game {

inline constexpr const char* kSaveFileName = "gamesave.save";
inline constexpr const char* kJsonCopyFileName = "saveload.json";
// Larger files are refused unread; a save with every plant and trigger is a few kilobytes.
inline constexpr size_t kMaxSaveFileBytes = 16u << 20;

// A save file or JSON text that is not a valid record. The message says what and where.
class SaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of the game's own library (a build setting, "Seedling" by default), and
// "<library>, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", the display name under
// which the record's classes appear in the stream.
std::string_view saveLibraryName();
std::string saveLibraryDisplayName();

// The record as an MS-NRBF stream. Throws SaveFormatError for a record that cannot be saved
// faithfully (a key that is not valid UTF-8, more entries than a list can hold).
std::string encodeSaveGame(const SerializedGame& game);
// The record held by a stream. Throws SaveFormatError when the stream is damaged or is not a
// save record; never crashes or allocates much more than a few times `bytes`' size.
SerializedGame decodeSaveGame(std::string_view bytes);
// The same decode without the shortcut for files in the encoder's own form: every file goes
// through the general stream reader. Equal results to decodeSaveGame; tests and the fuzzer hold
// the two to that.
SerializedGame decodeSaveGameThroughGraph(std::string_view bytes);

// The JSON copy: one object, pretty-printed with four-space indents, UTF-8 without a byte-order
// mark, the twelve fields in declaration order (inherited ones last), floats in their shortest
// exact form. Absent lists are written as empty arrays; non-finite floats as null.
std::string toJson(const SerializedGame& game);
// The record described by such JSON (what `seedling-save write` takes). All twelve members are
// required and no others allowed; a list may also be null (absent). Throws SaveFormatError.
SerializedGame fromJson(std::string_view text);

// Reads and decodes a save file, or why not (of kind Missing when the file does not exist).
// Never throws.
engine::Result<SerializedGame> readSaveFile(const std::filesystem::path& path);
// Writes the binary save atomically.
engine::Status writeSaveFile(const std::filesystem::path& path, const SerializedGame& game);
// Writes the JSON copy atomically.
engine::Status writeJsonCopy(const std::filesystem::path& path, const SerializedGame& game);
// A whole save into `dir`, synchronously: the integrity record, "gamesave.save", then
// "saveload.json" (save_integrity.h), each only if the one before worked. The failure is the
// first one.
engine::Status writeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game);

}  // namespace game
