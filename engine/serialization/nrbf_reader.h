#pragma once
// Reads an MS-NRBF stream into a Graph. The input is treated as hostile: every length, count
// and id is checked against the bytes left and against the limits below before anything is
// allocated, nesting is bounded, and each fault comes back as an error value naming the byte
// where it was found. No type named by the stream is ever instantiated; the result is data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/serialization/byte_cursor.h"  // isValidUtf8
#include "engine/serialization/nrbf_graph.h"

namespace engine::nrbf {

struct ReadLimits {
    size_t maxInputBytes = 64u << 20;
    uint32_t maxDepth = 32;  // objects nested inline inside other objects
    uint32_t maxObjects = 1u << 20;
    uint32_t maxMembers = 1024;  // per class
    uint32_t maxLayouts = 4096;
    uint32_t maxLibraries = 256;
    uint32_t maxArrayLength = 1u << 24;
    // The graph may take at most `expansion` bytes of memory per input byte, plus `slackBytes`.
    // Null runs and class records by reference are tiny in the stream but not in memory; this
    // is what keeps a small hostile file from claiming a large graph.
    uint32_t expansion = 8;
    size_t slackBytes = 16u << 10;
    bool allowCycles = false;         // save graphs are trees with shared leaves
    bool allowTrailingBytes = false;  // bytes after the end record
};

// A report rather than a Result (engine/core/result.h): a failure is a message and the byte it
// was found at, which callers check against the input and put in their own words (describe()).
struct ReadResult {
    std::optional<Graph> graph;  // set on success
    std::string error;           // what is wrong, on failure
    size_t errorOffset = 0;      // byte of the stream where it was found
    size_t bytesRead = 0;        // through the end record, on success

    bool ok() const { return graph.has_value(); }
    // "at byte N: <error>", for log lines.
    std::string describe() const;
};

ReadResult readNrbf(std::string_view bytes, const ReadLimits& limits = {});
// The same, without copying strings and primitive arrays: the graph refers into `bytes`,
// which must outlive it.
ReadResult readNrbfView(std::string_view bytes, const ReadLimits& limits = {});

}  // namespace engine::nrbf
