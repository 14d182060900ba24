#pragma once
// Record-by-record output of an MS-NRBF stream. The caller decides the graph's shape; this
// only encodes records. writeNrbf() (nrbf_writer.h) drives it from a Graph; an encoder that
// knows its fixed graph can drive it directly and skip building one.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/serialization/nrbf_graph.h"

namespace engine::nrbf {

class StreamWriter {
public:
    explicit StreamWriter(std::string& out) : m_out(out) {}

    void header(int32_t rootId);
    void library(int32_t id, std::string_view name);
    // The full class record (its kind follows layout.system and layout.hasTypes); the member
    // values follow, each written with member() or the value calls below.
    void classRecord(int32_t id, const ClassLayout& layout);
    // A class record by reference to the metadata written with object `metadataId`.
    void classWithId(int32_t id, int32_t metadataId);
    void string(int32_t id, std::string_view text);
    void reference(int32_t id);
    void null();
    void nulls(uint32_t count);  // a run, in the shortest record
    // A primitive member of a typed class: the value alone, no record. Not for Decimal, whose
    // text lives in its graph (see decimal()).
    void primitive(const Value& v);
    void int32(int32_t v);
    void single(float v);
    void boolean(bool v);
    // A Decimal member: its text.
    void decimal(std::string_view text) { lps(text); }
    // A primitive where a record is expected (untyped members, object arrays).
    void typedPrimitive(const Value& v);
    void typedDecimal(std::string_view text);
    void arraySingleString(int32_t id, int32_t length);
    void arraySingleObject(int32_t id, int32_t length);
    // Header of a primitive array; `packed` holds the elements little-endian (not for Char).
    void arraySinglePrimitive(int32_t id, PrimitiveType type, int32_t length, std::string_view packed);
    // Header of a single-dimension array of any element type; the elements follow as records.
    void binaryArray(int32_t id, const TypeInfo& elementType, int32_t length);
    void end();

    std::string& out() { return m_out; }

private:
    void u8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void raw(uint64_t v, size_t n);
    void i32(int32_t v) { raw(static_cast<uint32_t>(v), 4); }
    void lps(std::string_view s);
    void typeInfo(const TypeInfo& t);

    std::string& m_out;
};

}  // namespace engine::nrbf
