// The record-level codec: forms a standard writer may use, graph round trips, and hostile
// streams that must come back as errors.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/serialization/nrbf_reader.h"
#include "engine/serialization/nrbf_writer.h"

using namespace engine::nrbf;

namespace {

// Hand-assembles streams record by record.
class Bytes {
public:
    // Appends one byte and returns the object, so that a record can be written as one chain in
    // stream order.
    Bytes& u8(uint8_t v) {
        m_s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& rec(RecordType t) { return u8(static_cast<uint8_t>(t)); }
    // Writes the low byte first: 303, which is 0x12f, becomes 2f 01 00 00. The value is made
    // unsigned before shifting, so -1 gives four ff bytes without shifting a negative number.
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) { return i32(std::bit_cast<int32_t>(v)); }
    // Writes the length in bytes, not characters, as groups of seven bits with the lowest first,
    // then the text itself. A length of 200 becomes c8 01: the low seven bits 0x48 with the high
    // bit set, then the remaining 1.
    Bytes& str(std::string_view s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        // The body runs at least once, so an empty string still gets its single zero length byte.
        do {
            uint8_t b = n & 0x7f;
            n >>= 7;
            // n has already been shifted here, so a non-zero n means more groups follow, and the
            // high bit says so.
            u8(n ? b | 0x80 : b);
        } while (n);
        m_s.append(s);
        return *this;
    }
    // Adds bytes with no length prefix, for primitive values and for deliberately malformed
    // lengths. A plain literal ends at its first zero byte, so data containing zeros must come as
    // a string with an explicit size.
    Bytes& raw(std::string_view s) {
        m_s.append(s);
        return *this;
    }
    // After the record kind come the root id, a header id of -1, and the version as major 1, minor
    // 0. The root defaults to 1, the id objectHolder gives its object.
    Bytes& header(int32_t root = 1) { return rec(RecordType::SerializedStreamHeader).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(int32_t id, std::string_view name = "Lib") {
        return rec(RecordType::BinaryLibrary).i32(id).str(name);
    }
    Bytes& end() { return rec(RecordType::MessageEnd); }
    const std::string& s() const { return m_s; }

private:
    std::string m_s;
};

// class "C" (library 2) with one member `m` of binary type Object, id `id`; the caller writes the value.
Bytes objectHolder(int32_t id = 1) {
    Bytes b;
    // The class is also given the id that the header names as root, so the object under
    // construction is the graph's root.
    b.header(id).library(2).rec(RecordType::ClassWithMembersAndTypes).i32(id).str("C").i32(1).str("m");
    // The member's type byte comes before the library id. The stream stops right where the
    // member's value is due, so whatever a test appends next is read as that value.
    b.u8(static_cast<uint8_t>(BinaryType::Object)).i32(2);
    return b;
}

ReadResult readBytes(const Bytes& b, ReadLimits limits = {}) { return readNrbf(b.s(), limits); }

}  // namespace

TEST(NrbfReader, ClassesWithoutMemberTypesCarryTypedPrimitives) {
    // ClassWithMembers and SystemClassWithMembers give no member types: every value is a record.
    Bytes b;
    // For this record the library id comes last, after the member names; the four values then
    // follow in the order of the names.
    b.header()
        .library(2)
        .rec(RecordType::ClassWithMembers)
        .i32(1)
        .str("Point")
        .i32(4)
        .str("x")
        .str("label")
        .str("inner")
        .str("chr")
        .i32(2);
    // The eight bytes are 0x3ff8000000000000, the double 1.5, lowest byte first. The explicit size
    // of 8 is needed because the literal starts with zero bytes.
    b.rec(RecordType::MemberPrimitiveTyped)
        .u8(static_cast<uint8_t>(PrimitiveType::Double))
        .raw(std::string("\0\0\0\0\0\0\xf8\x3f", 8));
    b.rec(RecordType::BinaryObjectString).i32(3).str("héllo");
    // A system class has no library id after its names. Its one value is the Decimal on the next
    // line, so the Char after that belongs to the outer class again and fills "chr".
    b.rec(RecordType::SystemClassWithMembers).i32(4).str("System.Thing").i32(1).str("d");
    // A Decimal travels as length-prefixed text, which is why it is read back with decimalText and
    // compared as a string.
    b.rec(RecordType::MemberPrimitiveTyped).u8(static_cast<uint8_t>(PrimitiveType::Decimal)).str("-1.25");
    // A Char is bare UTF-8 without a length; its first byte tells how many follow. Here e7 a7 8d
    // decodes to 0x7000 + 0x9c0 + 0xd = 0x79cd.
    b.rec(RecordType::MemberPrimitiveTyped).u8(static_cast<uint8_t>(PrimitiveType::Char)).raw("\xe7\xa7\x8d");
    b.end();
    ReadResult r = readBytes(b);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Graph& g = *r.graph;
    const Object& root = *g.root();
    EXPECT_EQ(g.className(root), "Point");
    EXPECT_EQ(g.classLibrary(root), "Lib");
    ASSERT_TRUE(g.member(root, "x")->is(PrimitiveType::Double));
    EXPECT_EQ(g.member(root, "x")->asDouble(), 1.5);
    EXPECT_EQ(g.text(*g.deref(*g.member(root, "label"))), "héllo");
    const Object* inner = g.deref(*g.member(root, "inner"));
    ASSERT_NE(inner, nullptr);
    // The inner object was written in place as the member's value, not reached through a
    // reference, and the graph keeps that fact.
    EXPECT_TRUE(inner->inlineValue);
    EXPECT_EQ(g.decimalText(*g.member(*inner, "d")), "-1.25");
    ASSERT_TRUE(g.member(root, "chr")->is(PrimitiveType::Char));
    EXPECT_EQ(g.member(root, "chr")->bits, 0x79cdu);  // 种
    // The count covers the end record as well, so nothing of the stream was left unread.
    EXPECT_EQ(r.bytesRead, b.s().size());
}

TEST(NrbfReader, ResolvesForwardReferencesSharedObjectsNullRunsAndBinaryArrays) {
    Bytes b;
    b.header()
        .library(2)
        .rec(RecordType::ClassWithMembersAndTypes)
        .i32(1)
        .str("Holder")
        .i32(4)
        .str("a")
        .str("b")
        .str("list")
        .str("nums");
    // The four member types come first, then the extra data that some of them need: only the
    // primitive array has any, its element type Int32. The library id closes the record.
    b.u8(static_cast<uint8_t>(BinaryType::String))
        .u8(static_cast<uint8_t>(BinaryType::String))
        .u8(static_cast<uint8_t>(BinaryType::ObjectArray))
        .u8(static_cast<uint8_t>(BinaryType::PrimitiveArray))
        .u8(static_cast<uint8_t>(PrimitiveType::Int32))
        .i32(2);
    // `a` refers to a string defined later at the top level, `b` to the same one.
    b.rec(RecordType::MemberReference).i32(7).rec(RecordType::MemberReference).i32(7);
    // These fill "list" and "nums" with references to arrays 3 and 4, which come later as
    // top-level records.
    b.rec(RecordType::MemberReference).i32(3).rec(RecordType::MemberReference).i32(4);
    // An object array: a null run of 300 (four-byte count), the shared string, a run of 2.
    b.rec(RecordType::ArraySingleObject).i32(3).i32(303);
    // The array's 303 slots are used up exactly: 300 nulls in slots 0 to 299, the string in slot
    // 300, and two nulls in slots 301 and 302.
    b.rec(RecordType::ObjectNullMultiple).i32(300).rec(RecordType::MemberReference).i32(7);
    // This form keeps its count in one byte, so it could not have carried the run of 300 above.
    b.rec(RecordType::ObjectNullMultiple256).u8(2);
    // Int32 elements through the general BinaryArray record (single shape, rank 1).
    b.rec(RecordType::BinaryArray)
        .i32(4)
        .u8(0)
        .i32(1)
        .i32(3)
        .u8(static_cast<uint8_t>(BinaryType::Primitive))
        .u8(static_cast<uint8_t>(PrimitiveType::Int32))
        .i32(-1)
        .i32(0)
        .i32(2147483647);
    // The string arrives after the references to it, so they can be resolved only once later
    // records have been read.
    b.rec(RecordType::BinaryObjectString).i32(7).str("shared").end();
    ReadResult r = readBytes(b);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Graph& g = *r.graph;
    const Object& root = *g.root();
    // The pointers themselves are compared: both members must lead to one shared object, not to
    // two strings with equal text.
    EXPECT_EQ(g.deref(*g.member(root, "a")), g.deref(*g.member(root, "b")));
    EXPECT_EQ(g.text(*g.deref(*g.member(root, "a"))), "shared");
    const Object& list = *g.deref(*g.member(root, "list"));
    ASSERT_EQ(g.arrayLength(list), 303u);
    // Slots 299, 300 and 302 are the end of the first run, the string between the runs and the
    // last slot, where a run counted one off would show.
    EXPECT_TRUE(g.element(list, 299).isNull());
    EXPECT_EQ(g.text(*g.deref(g.element(list, 300))), "shared");
    EXPECT_TRUE(g.element(list, 302).isNull());
    const Object& nums = *g.deref(*g.member(root, "nums"));
    ASSERT_EQ(g.arrayLength(nums), 3u);
    EXPECT_EQ(g.element(nums, 0).asInt32(), -1);
    EXPECT_EQ(g.element(nums, 2).asInt32(), 2147483647);
}

TEST(NrbfReader, ClassWithIdReusesMetadataAndMatchesMembersByName) {
    Bytes b;
    b.header().library(2).rec(RecordType::ClassWithMembersAndTypes).i32(1).str("Pair").i32(2).str("left").str("right");
    // The first member is a primitive and the second is of a named class, so the extra data below
    // is the Int32 type for one, then a class name and library id for the other.
    b.u8(static_cast<uint8_t>(BinaryType::Primitive)).u8(static_cast<uint8_t>(BinaryType::Class));
    // The first 2 is the library of the member's class and the second is the library of the class
    // being defined.
    b.u8(static_cast<uint8_t>(PrimitiveType::Int32)).str("Pair").i32(2).i32(2);
    // This is the root's "left". It is a bare integer with no record kind in front, because the
    // class has already declared the type.
    b.i32(10);
    // Object -5 takes its class from object 1, so only the values follow: a bare 20 for "left" and
    // a null record for "right". The negative id is valid.
    b.rec(RecordType::ClassWithId).i32(-5).i32(1).i32(20).rec(RecordType::ObjectNull);
    b.end();
    ReadResult r = readBytes(b);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Graph& g = *r.graph;
    const Object* inner = g.deref(*g.member(*g.root(), "right"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(g.className(*inner), "Pair");
    EXPECT_EQ(g.member(*inner, "left")->asInt32(), 20);
    EXPECT_TRUE(g.member(*inner, "right")->isNull());
    // An unknown name gives a null pointer, unlike "right" above, which exists and holds a null
    // value.
    EXPECT_EQ(g.member(*inner, "missing"), nullptr);
}

// Every kind of fault a damaged or crafted stream can carry, each with the error it must give.
TEST(NrbfReader, RefusesHostileStreamsWithAClearError) {
    // The error is a fragment to be found within the message, so the rest of the wording is free
    // to change.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Starts from a fresh holder for each case and lets the callback write the member's value, so
    // the fault comes right after a valid beginning.
    auto holder = [](auto&& value) {
        Bytes b = objectHolder();
        value(b);
        return b;
    };
    // The numbers in the messages follow from the bytes. The length ff ff ff ff 07 is four groups
    // of seven set bits plus 7 << 28, which is 2147483647, with one byte left after it; a last
    // byte of 0f would need bit 31. An array of 1000 Int32 values needs 4000 bytes. A null run of
    // 2 in the holder overruns its one member slot.
    std::vector<Case> cases = {
        {"empty", Bytes(), "empty"},
        {"no header", Bytes().end(), "does not start with a header"},
        {"version 2.0", Bytes().rec(RecordType::SerializedStreamHeader).i32(1).i32(-1).i32(2).i32(0).end(), "not 1.0"},
        {"no end record", holder([](Bytes& b) { b.rec(RecordType::ObjectNull); }), "needs 1 bytes"},
        {"unknown record kind", holder([](Bytes& b) { b.u8(0x2a); }), "unknown (kind 42)"},
        {"method call record", holder([](Bytes& b) { b.u8(21); }), "unknown (kind 21)"},
        {"header as a value", holder([](Bytes& b) { b.rec(RecordType::SerializedStreamHeader); }),
         "cannot stand for a value"},
        {"string length 2^31-1",
         holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(3).raw("\xff\xff\xff\xff\x07x"); }),
         "string of 2147483647 bytes but only 1 are left"},
        {"string length past 31 bits",
         holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(3).raw("\xff\xff\xff\xff\x0f"); }),
         "does not fit in 31 bits"},
        {"string length of 6 bytes",
         holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(3).raw("\x80\x80\x80\x80\x80\x01"); }),
         "does not fit in 31 bits"},
        {"invalid UTF-8", holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(3).str("a\xc0\xaf").end(); }),
         "not valid UTF-8"},
        {"UTF-8 surrogate",
         holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(3).str("\xed\xa0\x80").end(); }),
         "not valid UTF-8"},
        {"array length 2^31-1",
         holder([](Bytes& b) { b.rec(RecordType::ArraySinglePrimitive).i32(3).i32(2147483647).u8(8).end(); }),
         "exceeds the limit"},
        {"primitive array longer than the stream",
         holder([](Bytes& b) { b.rec(RecordType::ArraySinglePrimitive).i32(3).i32(1000).u8(8).i32(1).end(); }),
         "needs 4000 bytes"},
        {"negative array length", holder([](Bytes& b) { b.rec(RecordType::ArraySingleString).i32(3).i32(-1).end(); }),
         "negative"},
        {"negative member count",
         Bytes().header().library(2).rec(RecordType::ClassWithMembers).i32(1).str("C").i32(-3).i32(2).end(),
         "negative"},
        {"member count beyond the stream",
         Bytes().header().library(2).rec(RecordType::ClassWithMembers).i32(1).str("C").i32(1000).end(),
         "exceeds the limit"},
        {"negative null count", holder([](Bytes& b) {
             // The four-byte count is signed, so a stream can state a negative run; the one-byte
             // form cannot.
             b.rec(RecordType::ArraySingleObject).i32(3).i32(2).rec(RecordType::ObjectNullMultiple).i32(-2).end();
         }),
         "negative"},
        {"null run past the array", holder([](Bytes& b) {
             // The array has two slots and the run claims three.
             b.rec(RecordType::ArraySingleObject).i32(3).i32(2).rec(RecordType::ObjectNullMultiple256).u8(3).end();
         }),
         "overruns the 2 slots"},
        {"null run over a class's members",
         holder([](Bytes& b) { b.rec(RecordType::ObjectNullMultiple256).u8(2).end(); }), "overruns the 1 slots"},
        {"null run of 2^24 slots in a 40-byte file", holder([](Bytes& b) {
             // Length and run agree here, both 16777216, so neither the overrun check nor a
             // shortage of bytes would stop it. A run costs the same few bytes whatever its count,
             // so the expanded size needs a limit of its own.
             b.rec(RecordType::ArraySingleObject)
                 .i32(3)
                 .i32(1 << 24)
                 .rec(RecordType::ObjectNullMultiple)
                 .i32(1 << 24)
                 .end();
         }),
         "expands to more than"},
        {"id used twice", holder([](Bytes& b) { b.rec(RecordType::BinaryObjectString).i32(1).str("again").end(); }),
         "object id 1 is used twice"},
        {"reference to itself", holder([](Bytes& b) { b.rec(RecordType::MemberReference).i32(1).end(); }),
         "refers back to itself"},
        {"reference cycle through an array", holder([](Bytes& b) {
             // The loop takes two steps: object 1 refers to array 3, whose only slot refers back
             // to object 1. A check for direct self-reference would miss it.
             b.rec(RecordType::MemberReference)
                 .i32(3)
                 .rec(RecordType::ArraySingleObject)
                 .i32(3)
                 .i32(1)
                 .rec(RecordType::MemberReference)
                 .i32(1)
                 .end();
         }),
         "refers back to itself"},
        {"dangling reference", holder([](Bytes& b) { b.rec(RecordType::MemberReference).i32(99).end(); }),
         "object 99, which is not"},
        {"root not in the stream", Bytes().header(5).rec(RecordType::BinaryObjectString).i32(1).str("x").end(),
         "root object 5"},
        {"class by reference to nothing", holder([](Bytes& b) { b.rec(RecordType::ClassWithId).i32(3).i32(77).end(); }),
         "defines no class"},
        {"class of an undefined library",
         Bytes().header().rec(RecordType::ClassWithMembers).i32(1).str("C").i32(0).i32(9).end(), "library 9"},
        {"library defined twice", objectHolder().library(2), "library id 2 is defined twice"},
        {"member named twice",
         Bytes()
             .header()
             .library(2)
             .rec(RecordType::ClassWithMembers)
             .i32(1)
             .str("C")
             .i32(2)
             .str("m")
             .str("m")
             .i32(2)
             .end(),
         "appears twice"},
        {"unknown member type",
         Bytes()
             .header()
             .library(2)
             .rec(RecordType::ClassWithMembersAndTypes)
             .i32(1)
             .str("C")
             .i32(1)
             .str("m")
             .u8(9)
             .i32(2)
             .end(),
         "member type 9"},
        {"primitive type 4 (unused)", holder([](Bytes& b) { b.rec(RecordType::MemberPrimitiveTyped).u8(4).end(); }),
         "not a primitive type"},
        {"typed primitive of type String",
         holder([](Bytes& b) { b.rec(RecordType::MemberPrimitiveTyped).u8(18).end(); }), "not a primitive type"},
        {"Boolean holding 2", holder([](Bytes& b) { b.rec(RecordType::MemberPrimitiveTyped).u8(1).u8(2).end(); }),
         "Boolean holds 2"},
        {"Boolean array holding 7",
         holder([](Bytes& b) { b.rec(RecordType::ArraySinglePrimitive).i32(3).i32(2).u8(1).u8(1).u8(7).end(); }),
         "Boolean holds 7"},
        {"rank-2 array", holder([](Bytes& b) {
             // Two dimensions of length 1 make a single element, and its null is supplied, so the
             // rank is what gets this stream refused.
             b.rec(RecordType::BinaryArray).i32(3).u8(2).i32(2).i32(1).i32(1).u8(2).rec(RecordType::ObjectNull).end();
         }),
         "rank 2"},
        {"array with a lower bound", holder([](Bytes& b) {
             // The record has rank 1, length 1 and a lower bound of 5. The earlier BinaryArray has
             // shape byte 0 and no bound field, so there the element type comes straight after the
             // length.
             b.rec(RecordType::BinaryArray).i32(3).u8(3).i32(1).i32(1).i32(5).u8(2).rec(RecordType::ObjectNull).end();
         }),
         "lower bound"},
        {"null at the top level", objectHolder().rec(RecordType::ObjectNull).rec(RecordType::ObjectNull).end(),
         "cannot stand at the top level"},
        {"bytes after the end record", holder([](Bytes& b) { b.rec(RecordType::ObjectNull).end().raw("junk"); }),
         "4 bytes follow the end record"},
    };
    // Nesting: arrays inside arrays, one level deeper than the limit.
    {
        // These are the default limits, the same that readBytes uses in the loop below, so the
        // case follows the default depth if it changes.
        ReadLimits limits;
        Bytes b = objectHolder();
        // The <= writes maxDepth + 1 arrays, each filling the single slot of the one before. Ids
        // start at 100 to stay clear of the holder's 1.
        for (uint32_t i = 0; i <= limits.maxDepth; ++i)
            b.rec(RecordType::ArraySingleObject).i32(100 + static_cast<int32_t>(i)).i32(1);
        // One null fills the innermost slot and thereby completes all the arrays around it, so
        // only the depth is wrong.
        b.rec(RecordType::ObjectNull).end();
        cases.push_back({"nesting beyond the limit", b, "nest deeper than"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readBytes(c.bytes);
        // There is no graph to look at when a case is refused; a case that is accepted ends the
        // whole test here, and the trace names it.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.describe();
        // The offset may equal the size, since a stream that ends too early fails right at its
        // end.
        EXPECT_LE(r.errorOffset, c.bytes.s().size());
    }
}

TEST(NrbfReader, NestingUpToTheLimitAndCyclesWhenAllowed) {
    ReadLimits limits;
    Bytes deep = objectHolder();
    // With < this writes exactly maxDepth arrays, one fewer than the refused case above, so the
    // two tests pin the limit from both sides.
    for (uint32_t i = 0; i < limits.maxDepth; ++i)
        deep.rec(RecordType::ArraySingleObject).i32(100 + static_cast<int32_t>(i)).i32(1);
    deep.rec(RecordType::ObjectNull).end();
    EXPECT_TRUE(readBytes(deep).ok()) << readBytes(deep).describe();

    Bytes cyclic = objectHolder();
    // These are the same bytes as the "reference to itself" case, which default limits refuse;
    // only allowCycles differs.
    cyclic.rec(RecordType::MemberReference).i32(1).end();
    limits.allowCycles = true;
    ReadResult r = readBytes(cyclic, limits);
    ASSERT_TRUE(r.ok()) << r.describe();
    // The member leads back to the very root object, not to a copy of it.
    EXPECT_EQ(r.graph->deref(*r.graph->member(*r.graph->root(), "m")), r.graph->root());
}

TEST(NrbfReader, EveryTruncationOfAValidStreamIsAnError) {
    Bytes b;
    b.header().library(2).rec(RecordType::ClassWithMembersAndTypes).i32(1).str("T").i32(3).str("n").str("s").str("a");
    // The first three bytes are the member types. Then come the extra data, Int32 (8) for the
    // first member and Boolean (1) for the third; the string in between has none. The library id
    // is last.
    b.u8(0).u8(1).u8(7).u8(8).u8(1).i32(2);
    // The members hold a bare integer, a string written in place and a forward reference, so cuts
    // fall inside several kinds of value.
    b.i32(5).rec(RecordType::BinaryObjectString).i32(3).str("种子").rec(RecordType::MemberReference).i32(4);
    // This is the Boolean array that the reference names, with length 3 and one byte per element.
    b.rec(RecordType::ArraySinglePrimitive).i32(4).i32(3).u8(1).u8(1).u8(0).u8(1).end();
    // The full stream must be valid, or the failures in the loop would say nothing about
    // truncation.
    ASSERT_TRUE(readBytes(b).ok());
    // The full length is left out. The longest prefix lacks only the end record's single byte and
    // must still be refused.
    for (size_t n = 0; n < b.s().size(); ++n) {
        ReadResult r = readNrbf(std::string_view(b.s()).substr(0, n));
        EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes";
    }
}

TEST(NrbfWriter, GraphsRoundTripThroughTheWriterAndReader) {
    Graph g;
    // The id 2 has to match the libraryId set in the node layout below.
    g.addLibrary(2, "Lib, Version=1.0.0.0");
    ClassLayout node;
    node.name = "Node";
    node.libraryId = 2;
    TypeInfo f64;
    f64.binary = BinaryType::Primitive;
    f64.primitive = PrimitiveType::Double;
    // Left at its defaults, this type serves the members that hold references or null, and the
    // array whose slots mix strings, integers and nulls.
    TypeInfo object;
    TypeInfo str;
    str.binary = BinaryType::String;
    node.members = {{"value", f64}, {"name", str}, {"next", object}, {"items", object}};
    uint32_t layout = g.addLayout(node);
    ClassLayout untyped;
    untyped.name = "System.Box";
    untyped.system = true;
    // Without declared types the values must carry their own, so a Char and an Int64 can be stored
    // in members that are given no type.
    untyped.hasTypes = false;
    untyped.members = {{"c", {}}, {"d", {}}};
    uint32_t boxLayout = g.addLayout(untyped);
    // The references name objects 10, -3 and 4 before they are added to the graph; they need to
    // resolve only by the time it is sealed.
    const Value rootValues[] = {Value::float64(-0.0), Value::reference(10), Value::reference(-3), Value::reference(4)};
    g.addClass(1, layout, rootValues);
    const Value innerValues[] = {Value::float64(2.5), Value::reference(10), Value::reference(5), Value::null()};
    // The final true marks the object as written in place, and the same flag is checked after
    // reading.
    g.addClass(-3, layout, innerValues, true);
    g.addString(10, "shared 种子");
    // The Char lies beyond 16 bits and takes four bytes in UTF-8, so it shows that a Char is not
    // cut to one UTF-16 unit. The Int64 has all its bits set, which reads back as -1.
    const Value box[] = {Value::primitive(PrimitiveType::Char, 0x1f331), Value::primitive(PrimitiveType::Int64, ~0ull)};
    g.addClass(5, boxLayout, box);
    // Slots 1 to 598 stay null. A run of 598 is too long for the one-byte count, so the writer has
    // to handle a longer run.
    std::vector<Value> items(600, Value::null());
    items[0] = Value::reference(10);
    items[599] = Value::int32(-7);
    g.addArray(4, object, items);
    g.setRoot(1);
    // The graph is sealed after its objects and root are in place and before it is written.
    ASSERT_TRUE(g.seal());

    std::string bytes = writeNrbf(g);
    ReadResult r = readNrbf(bytes);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Graph& back = *r.graph;
    const Object& root = *back.root();
    // The sign bit is tested because -0.0 == 0.0 is true, so an ordinary comparison would not
    // notice a lost sign.
    EXPECT_TRUE(std::signbit(back.member(root, "value")->asDouble()));
    EXPECT_EQ(back.text(*back.deref(*back.member(root, "name"))), "shared 种子");
    const Object& inner = *back.deref(*back.member(root, "next"));
    EXPECT_TRUE(inner.inlineValue);
    // The string is used from two objects and must come back as one object, not as a copy for
    // each.
    EXPECT_EQ(back.deref(*back.member(inner, "name")), back.deref(*back.member(root, "name")));
    const Object& boxed = *back.deref(*back.member(inner, "next"));
    EXPECT_EQ(back.className(boxed), "System.Box");
    // The full code point survives, including the bits above the lower 16.
    EXPECT_EQ(back.member(boxed, "c")->bits, 0x1f331u);
    EXPECT_EQ(back.member(boxed, "d")->asInt64(), -1);
    const Object& array = *back.deref(*back.member(root, "items"));
    ASSERT_EQ(back.arrayLength(array), 600u);
    EXPECT_EQ(back.text(*back.deref(back.element(array, 0))), "shared 种子");
    EXPECT_TRUE(back.element(array, 300).isNull());
    EXPECT_EQ(back.element(array, 599).asInt32(), -7);
    // Writing what was read gives the same bytes: the form is stable. The zero-copy read
    // gives the same graph.
    EXPECT_EQ(writeNrbf(back), bytes);
    // The string "bytes" outlives this result, which a reader that does not copy its input depends
    // on.
    ReadResult view = readNrbfView(bytes);
    ASSERT_TRUE(view.ok()) << view.describe();
    EXPECT_EQ(writeNrbf(*view.graph), bytes);
}

TEST(NrbfWriter, RefusesAGraphItCannotWrite) {
    Graph g;
    ClassLayout l;
    l.name = "System.X";
    l.system = true;
    TypeInfo i32;
    i32.binary = BinaryType::Primitive;
    i32.primitive = PrimitiveType::Int32;
    l.members = {{"n", i32}, {"o", {}}};
    uint32_t layout = g.addLayout(l);
    // A Boolean sits in the member declared as Int32.
    const Value wrongType[] = {Value::boolean(true), Value::null()};
    g.addClass(1, layout, wrongType);
    const Value dangling[] = {Value::int32(1), Value::reference(42)};
    // The types are right here, but no object 42 is in the graph.
    g.addClass(2, layout, dangling);
    g.seal();
    // The root can be changed after sealing, so one graph serves all three refusals.
    g.setRoot(1);
    EXPECT_THROW(writeNrbf(g), WriteError);
    g.setRoot(2);
    EXPECT_THROW(writeNrbf(g), WriteError);
    // No object with id 3 was added, so the root itself is missing.
    g.setRoot(3);
    EXPECT_THROW(writeNrbf(g), WriteError);
}

TEST(NrbfReader, Utf8Validation) {
    struct Case {
        const char* text;
        bool valid;
    };
    // An overlong form spends more bytes than the code point needs: c0 80 decodes to 0 and e0 80
    // af to 0x2f, which both fit in one byte. The surrogate ed bf bf would be U+DFFF, and f4 90 80
    // 80 is 0x110000, one past the last code point. The four-byte f0 9f 8d 84, U+1F344, is valid.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"莲花", true},
        {"\xf0\x9f\x8d\x84", true},
        {"\xc0\x80", false},          // overlong NUL
        {"\xe0\x80\xaf", false},      // overlong
        {"\xed\xbf\xbf", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xe8\x8e", false},          // cut short
        {"\x80", false},              // stray continuation
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}
