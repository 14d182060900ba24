/*
 * Encodes NRBF records by appending bytes straight to the caller's string, so the order of calls
 * is the order of the stream. A public call writes its record type byte, if the record has one,
 * and then the fields through u8, i32, raw and lps. Ids, announced counts and metadata already
 * written are not tracked here: a caller that announces three members must itself follow with
 * three values.
 */
#include "engine/serialization/nrbf_stream_writer.h"

#include <bit>

#include "engine/serialization/byte_cursor.h"
#include "engine/serialization/nrbf_writer.h"

namespace engine::nrbf {

// Writes the low n bytes of v, lowest first. n must not exceed 8, the size of the buffer.
void StreamWriter::raw(uint64_t v, size_t n) {
    char buf[8];
    m_out.append(buf, static_cast<size_t>(putLittleEndian(buf, v, n) - buf));
}

// The prefix counts bytes, not characters, with seven bits of the length in each byte, so five
// bytes hold the longest 32-bit length. A text of 300 bytes gets the prefix AC 02.
void StreamWriter::lps(std::string_view s) {
    char buf[5];
    m_out.append(buf, static_cast<size_t>(putLengthPrefix(buf, static_cast<uint32_t>(s.size())) - buf));
    m_out.append(s);
}

// Writes what a type needs beyond its BinaryType byte, which the caller has already written. Kinds
// such as String and Object need nothing more and fall through to the default.
void StreamWriter::typeInfo(const TypeInfo& t) {
    switch (t.binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: u8(static_cast<uint8_t>(t.primitive)); break;
        case BinaryType::SystemClass: lps(t.className); break;
        case BinaryType::Class:
            lps(t.className);
            i32(t.libraryId);
            break;
        default: break;
    }
}

void StreamWriter::header(int32_t rootId) {
    u8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
    i32(rootId);
    i32(-1);  // header id: used by remoting only
    // Format version, major 1 and minor 0.
    i32(1);
    i32(0);
}

void StreamWriter::library(int32_t id, std::string_view name) {
    u8(static_cast<uint8_t>(RecordType::BinaryLibrary));
    i32(id);
    lps(name);
}

void StreamWriter::classRecord(int32_t id, const ClassLayout& layout) {
    // A reader learns from this one byte whether member types and a library id follow, so the two
    // flags tested here must also govern the fields written below.
    RecordType t =
        layout.system
            ? (layout.hasTypes ? RecordType::SystemClassWithMembersAndTypes : RecordType::SystemClassWithMembers)
            : (layout.hasTypes ? RecordType::ClassWithMembersAndTypes : RecordType::ClassWithMembers);
    u8(static_cast<uint8_t>(t));
    i32(id);
    lps(layout.name);
    i32(static_cast<int32_t>(layout.members.size()));
    for (const Member& m : layout.members) lps(m.name);
    if (layout.hasTypes) {
        // Two passes, because the format wants the type bytes of the whole class before the first
        // extra information. An Int32 member and a String member give Primitive, String, then the
        // code for Int32.
        for (const Member& m : layout.members) u8(static_cast<uint8_t>(m.type.binary));
        for (const Member& m : layout.members) typeInfo(m.type);
    }
    if (!layout.system) i32(layout.libraryId);
}

void StreamWriter::classWithId(int32_t id, int32_t metadataId) {
    u8(static_cast<uint8_t>(RecordType::ClassWithId));
    i32(id);
    i32(metadataId);
}

void StreamWriter::string(int32_t id, std::string_view text) {
    char buf[5] = {static_cast<char>(RecordType::BinaryObjectString)};
    putInt32(buf + 1, id);
    m_out.append(buf, 5);
    lps(text);
}

void StreamWriter::reference(int32_t id) {
    u8(static_cast<uint8_t>(RecordType::MemberReference));
    i32(id);
}

void StreamWriter::null() { u8(static_cast<uint8_t>(RecordType::ObjectNull)); }

// Zero writes nothing, 1 takes one byte, 2 to 255 take two, and from 256 on the count no longer
// fits a byte and the record takes five.
void StreamWriter::nulls(uint32_t count) {
    if (count == 0) return;
    if (count == 1) {
        null();
    } else if (count < 256) {
        u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
        u8(static_cast<uint8_t>(count));
    } else {
        u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
        i32(static_cast<int32_t>(count));
    }
}

void StreamWriter::primitive(const Value& v) {
    // Char is stored as UTF-8 of varying width, so it is handled before the fixed-size lookup.
    // U+4E2D becomes E4 B8 AD.
    if (v.type == PrimitiveType::Char) {
        auto cp = static_cast<uint32_t>(v.bits);
        if (cp < 0x80) {
            u8(static_cast<uint8_t>(cp));
        } else if (cp < 0x800) {
            u8(static_cast<uint8_t>(0xc0 | (cp >> 6)));
            u8(static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            u8(static_cast<uint8_t>(0xe0 | (cp >> 12)));
            u8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3f)));
            u8(static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        } else {
            u8(static_cast<uint8_t>(0xf0 | (cp >> 18)));
            u8(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3f)));
            u8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3f)));
            u8(static_cast<uint8_t>(0x80 | (cp & 0x3f)));
        }
        return;
    }
    // Size 0 marks a type without a fixed width, which raw() could not encode.
    size_t n = primitiveSize(v.type);
    if (!n)
        throw WriteError(std::string("a value of type ") + primitiveName(v.type) +
                         " cannot be written as a plain value");
    raw(v.bits, n);
}

void StreamWriter::int32(int32_t v) { i32(v); }
void StreamWriter::single(float v) { raw(std::bit_cast<uint32_t>(v), 4); }
void StreamWriter::boolean(bool v) { u8(v ? 1 : 0); }

void StreamWriter::typedPrimitive(const Value& v) {
    u8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
    u8(static_cast<uint8_t>(v.type));
    primitive(v);
}

void StreamWriter::typedDecimal(std::string_view text) {
    u8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
    u8(static_cast<uint8_t>(PrimitiveType::Decimal));
    lps(text);
}

void StreamWriter::arraySingleString(int32_t id, int32_t length) {
    u8(static_cast<uint8_t>(RecordType::ArraySingleString));
    i32(id);
    i32(length);
}

void StreamWriter::arraySingleObject(int32_t id, int32_t length) {
    u8(static_cast<uint8_t>(RecordType::ArraySingleObject));
    i32(id);
    i32(length);
}

// length counts elements, while packed is appended as it is; the two must agree, or a reader takes
// the following bytes for elements.
void StreamWriter::arraySinglePrimitive(int32_t id, PrimitiveType type, int32_t length, std::string_view packed) {
    u8(static_cast<uint8_t>(RecordType::ArraySinglePrimitive));
    i32(id);
    i32(length);
    u8(static_cast<uint8_t>(type));
    m_out.append(packed);
}

void StreamWriter::binaryArray(int32_t id, const TypeInfo& elementType, int32_t length) {
    u8(static_cast<uint8_t>(RecordType::BinaryArray));
    i32(id);
    u8(0);  // single dimension, no lower bound
    // The rank, then the length of that one dimension.
    i32(1);
    i32(length);
    u8(static_cast<uint8_t>(elementType.binary));
    typeInfo(elementType);
}

void StreamWriter::end() { u8(static_cast<uint8_t>(RecordType::MessageEnd)); }

}  // namespace engine::nrbf
