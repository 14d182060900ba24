/*
 * Parses a binary NRBF stream into a Graph and turns a failed read into a ReadResult with a
 * message and byte offset. Records are read in stream order from one cursor. Objects go into the
 * graph's object list and their members or elements into one shared value arena, where nested
 * objects become references by id. Each planned allocation is first charged to a budget derived
 * from the input size, so a short stream cannot ask for unbounded memory. References are stored
 * unresolved and checked after the end record, which lets them point forward. Errors inside the
 * parser travel as a private exception that read() catches.
 */
#include "engine/serialization/nrbf_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/serialization/byte_cursor.h"

namespace engine::nrbf {
namespace {

// Thrown by fail and failAt to unwind from any nesting depth. read() catches it and copies both
// fields into the ReadResult, so callers of the public functions don't see it.
struct ReadFailure {
    std::string message;
    size_t offset;
};

// Works as a range check, so it holds only while PrimitiveArray is the highest BinaryType and the
// values below it have no gaps.
bool isKnownBinaryType(uint8_t t) { return t <= static_cast<uint8_t>(BinaryType::PrimitiveArray); }

// Single use: run() moves the graph out at its end. A Reader keeps a reference to the limits and a
// pointer into the input, so both must outlive it.
class Reader {
public:
    Reader(std::string_view bytes, const ReadLimits& limits, bool borrow)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.data())),
          m_size(bytes.size()),
          m_in(bytes),
          m_limits(limits),
          m_borrow(borrow) {
        // The budget grows with the input: 1000 bytes with an expansion of 4 and 100 slack bytes
        // give 4100. The slack lets tiny streams pay for the fixed cost of their objects.
        m_budget = m_size * limits.expansion + limits.slackBytes;
        // Skips the reservations for an oversized input. The error itself is raised by readHeader,
        // because read() constructs the Reader outside its try block and a ReadFailure thrown here
        // would escape.
        if (m_size > limits.maxInputBytes) return;
        // A typical stream holds an object and a value slot per 16 bytes or so; reserving that
        // much (2.25 bytes per input byte, well inside the budget) spares the copies of growing.
        // Copied strings and primitive arrays fit in the stream's size.
        m_graph.reserve(m_size / 16, m_size / 16, borrow ? 0 : m_size);
        // Must happen before any record is read, since borrowed strings and arrays are stored as
        // offsets into these bytes.
        if (borrow) m_graph.borrow(bytes);
    }

    Graph run() {
        readHeader();
        for (;;) {
            // Taken before the kind byte is consumed, so that an error about the record points at
            // its first byte.
            size_t at = pos();
            uint8_t t = u8();
            if (t == static_cast<uint8_t>(RecordType::MessageEnd)) break;
            // A library defines no object, so it has its own branch here. readSlots accepts the
            // same record between two values.
            if (t == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
                readLibrary();
                continue;
            }
            if (!definesObject(t)) failAt(at, "a " + recordName(t) + " record cannot stand at the top level");
            readObject(static_cast<RecordType>(t), 0, at);
        }
        // Checked before finish(), so trailing bytes are reported ahead of unresolved references
        // or duplicate ids.
        if (!m_limits.allowTrailingBytes && !m_in.atEnd())
            fail(std::to_string(left()) + " bytes follow the end record");
        finish();
        // Leaves m_graph moved from. position() still works afterwards because it reads only the
        // cursor, and read() relies on that for bytesRead.
        return std::move(m_graph);
    }

    size_t position() const { return pos(); }

private:
    // --- primitives of the byte stream ---
    [[noreturn]] void fail(std::string message) { throw ReadFailure{std::move(message), pos()}; }
    // For errors found after the offending field was consumed: callers save pos() first and pass
    // it here, while fail() reports the current position.
    [[noreturn]] void failAt(size_t at, std::string message) { throw ReadFailure{std::move(message), at}; }

    size_t left() const { return m_in.left(); }
    size_t pos() const { return m_in.position(); }
    // `inside` must be a view into the input, such as one from lps() or one built on m_in.here().
    // Any other pointer would give a meaningless offset.
    uint32_t offsetOf(std::string_view inside) const {
        return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(inside.data()) - m_data);
    }

    void need(size_t n, const char* what) {
        if (n > left()) [[unlikely]]
            shortOf(n, what);
    }
    // Kept out of line so that the small readers above and below, which run for almost every
    // field, inline without the string building.
    [[noreturn]] [[gnu::noinline]] void shortOf(size_t n, const char* what) {
        fail(std::string(what) + " needs " + std::to_string(n) + " bytes but only " + std::to_string(left()) +
             " are left");
    }

    uint8_t u8() {
        uint8_t v;
        if (!m_in.u8(v)) [[unlikely]]
            shortOf(1, "a record");
        return v;
    }

    uint64_t raw(size_t n) {
        uint64_t v;
        if (!m_in.littleEndian(n, v)) [[unlikely]]
            shortOf(n, "a value");
        return v;
    }

    int32_t i32() {
        int32_t v;
        if (!m_in.i32(v)) [[unlikely]]
            shortOf(4, "a 32-bit field");
        return v;
    }

    // A count or length field: never negative, never above `max`.
    uint32_t count(const char* what, uint32_t max) {
        // Saved before the read so that the error names the field's own offset, not the byte after
        // it.
        size_t at = pos();
        int32_t v = i32();
        if (v < 0) failAt(at, std::string(what) + " is negative (" + std::to_string(v) + ")");
        // The cast is exact because negative values were rejected above. A value equal to `max`
        // passes.
        if (static_cast<uint32_t>(v) > max)
            failAt(at, std::string(what) + " " + std::to_string(v) + " exceeds the limit of " + std::to_string(max));
        return static_cast<uint32_t>(v);
    }

    // Call before the allocation it pays for. m_used never exceeds m_budget, so the subtraction
    // cannot wrap, whereas m_used + bytes could. With a budget of 1000 and 900 used, 100 bytes
    // pass and 101 fail.
    void charge(size_t bytes) {
        if (bytes > m_budget - m_used) [[unlikely]]
            overBudget();
        m_used += bytes;
    }
    [[noreturn]] [[gnu::noinline]] void overBudget() {
        fail("the stream expands to more than " + std::to_string(m_budget) + " bytes of objects");
    }

    // LengthPrefixedString: a 7-bit encoded length (at most 5 bytes, at most 2^31-1), then UTF-8.
    std::string_view lps(const char* what) {
        // The view points into the input and is not a copy. Callers that keep the text must copy
        // it or store its offset.
        std::string_view s;
        ByteCursor::Text t = m_in.lengthPrefixed(s);
        if (t == ByteCursor::Text::Ok) [[likely]]
            return s;
        textFault(t, what);
    }
    // Turns the cursor's result code into a failure. Every branch throws, which is why the cases
    // need no break and lps() needs no return after the call.
    [[noreturn]] [[gnu::noinline]] void textFault(ByteCursor::Text t, const char* what) {
        size_t at = pos();
        switch (t) {
            // Moving to the end first makes the report give the end of the stream as its offset
            // and 0 bytes as left.
            case ByteCursor::Text::Short: m_in.seek(m_size); shortOf(1, "a record");
            case ByteCursor::Text::TooLong: failAt(at, std::string(what) + ": string length does not fit in 31 bits");
            case ByteCursor::Text::PastEnd: {
                // The cursor still stands before the length prefix, so the prefix's own bytes are
                // taken off what is left for the text. With 10 bytes left and a 1-byte prefix, the
                // message says 9.
                size_t prefix = lengthPrefixSize(m_in.lastLength());
                failAt(at, std::string(what) + ": string of " + std::to_string(m_in.lastLength()) + " bytes but only " +
                               std::to_string(left() - prefix) + " are left");
            }
            default: failAt(at, std::string(what) + ": string is not valid UTF-8");
        }
    }

    PrimitiveType primitiveType(const char* what) {
        size_t at = pos();
        uint8_t t = u8();
        auto p = static_cast<PrimitiveType>(t);
        // Tested before the value is used as an enum anywhere, so primitiveSize and primitive()
        // get only types that can hold a value.
        if (!isValuePrimitive(p)) failAt(at, std::string(what) + ": " + std::to_string(t) + " is not a primitive type");
        return p;
    }

    // One UTF-8 encoded character (the Char primitive).
    uint32_t utf8Char() {
        size_t at = pos();
        uint8_t lead = u8();
        // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
        // and 11110xxx is 4. Anything else, such as a stray continuation byte, gives 0 and fails.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (n == 0) failAt(at, "a Char is not valid UTF-8");
        // Steps back over the lead byte so that the length check and the view below cover the
        // whole character.
        m_in.seek(at);
        need(n, "a Char");
        std::string_view s(reinterpret_cast<const char*>(m_in.here()), n);
        // Catches what the lead byte can't show: bad continuation bytes, overlong forms,
        // surrogates and values above 0x10ffff.
        if (!isValidUtf8(s)) failAt(at, "a Char is not valid UTF-8");
        m_in.skip(n);
        // The mask strips the length bits from the lead byte. For E2 82 AC, n is 3 and the mask
        // 0x0f, so cp starts at 2, becomes 0x82 after the second byte and 0x20AC after the third.
        uint32_t cp = n == 1 ? lead : lead & (0x7f >> n);
        for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<uint8_t>(s[i]) & 0x3f);
        return cp;
    }

    Value primitive(PrimitiveType t) {
        size_t at = pos();
        if (t == PrimitiveType::Char) return Value::primitive(t, utf8Char());
        // A Decimal is text in the stream, so its Value holds a location: the arena offset in the
        // high 32 bits and the length in the low 32. Four characters stored at offset 16 become 16
        // << 32 | 4. The text is copied even in borrow mode.
        if (t == PrimitiveType::Decimal) {
            std::string_view text = lps("a Decimal");
            charge(text.size());
            uint64_t offset = m_graph.arena().size();
            m_graph.arena().append(text);
            return Value::primitive(t, offset << 32 | text.size());
        }
        uint64_t bits = raw(primitiveSize(t));
        // Only 0 and 1 are accepted, so later code can treat the stored bits as a bool directly.
        if (t == PrimitiveType::Boolean && bits > 1) failAt(at, "a Boolean holds " + std::to_string(bits));
        return Value::primitive(t, bits);
    }

    // Shared by the top level and readSlots to decide what may go to readObject. A kind added here
    // needs its own case there, or the default branch will parse it as a class.
    static bool definesObject(uint8_t t) {
        switch (static_cast<RecordType>(t)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: return true;
            default: return false;
        }
    }

    static std::string recordName(uint8_t t) {
        // Indexed by the numeric record kind, so the order must match RecordType.
        static const char* names[] = {"SerializedStreamHeader",
                                      "ClassWithId",
                                      "SystemClassWithMembers",
                                      "ClassWithMembers",
                                      "SystemClassWithMembersAndTypes",
                                      "ClassWithMembersAndTypes",
                                      "BinaryObjectString",
                                      "BinaryArray",
                                      "MemberPrimitiveTyped",
                                      "MemberReference",
                                      "ObjectNull",
                                      "MessageEnd",
                                      "BinaryLibrary",
                                      "ObjectNullMultiple256",
                                      "ObjectNullMultiple",
                                      "ArraySinglePrimitive",
                                      "ArraySingleObject",
                                      "ArraySingleString"};
        if (t < std::size(names)) return names[t];
        return "unknown (kind " + std::to_string(t) + ")";
    }

    // --- records ---
    void readHeader() {
        // Comes before any read: for an oversized input the constructor has returned early,
        // without reserving or borrowing.
        if (m_size > m_limits.maxInputBytes)
            fail("the stream is " + std::to_string(m_size) + " bytes, more than the limit of " +
                 std::to_string(m_limits.maxInputBytes));
        if (m_size == 0) fail("the stream is empty");
        uint8_t t = u8();
        if (t != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
            failAt(0, "the stream does not start with a header record");
        int32_t root = i32();
        i32();  // header id: used by remoting only
        size_t at = pos();
        int32_t major = i32(), minor = i32();
        if (major != 1 || minor != 0)
            failAt(at, "format version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
        // Only noted here. Whether an object with this id exists is known once the stream has been
        // read, so finish() checks it.
        m_graph.setRoot(root);
    }

    void readLibrary() {
        size_t at = pos();
        int32_t id = i32();
        std::string_view name = lps("a library name");
        // A linear search on each definition; maxLibraries bounds its cost.
        for (const Library& l : m_graph.libraries())
            if (l.id == id) failAt(at, "library id " + std::to_string(id) + " is defined twice");
        if (m_graph.libraries().size() >= m_limits.maxLibraries)
            failAt(at, "more than " + std::to_string(m_limits.maxLibraries) + " libraries");
        charge(sizeof(Library) + name.size());
        m_graph.addLibrary(id, std::string(name));
    }

    void checkObjectCount() {
        if (m_graph.objects().size() >= m_limits.maxObjects)
            fail("more than " + std::to_string(m_limits.maxObjects) + " objects");
    }

    // Reads the record of kind `t` (its kind byte at `at` already consumed) and adds its object.
    int32_t readObject(RecordType t, uint32_t depth, size_t at) {
        checkObjectCount();
        switch (t) {
            case RecordType::BinaryObjectString: {
                int32_t id = i32();
                std::string_view text = lps("a string");
                // Borrowed text stays in the input, so only the bookkeeping is charged. A copied
                // string also pays for its bytes.
                if (m_borrow) {
                    charge(sizeof(Object) + 8);
                    m_graph.addBorrowedString(id, offsetOf(text), static_cast<uint32_t>(text.size()));
                } else {
                    charge(sizeof(Object) + 8 + text.size());
                    m_graph.addString(id, text);
                }
                return id;
            }
            case RecordType::ArraySinglePrimitive: {
                int32_t id = i32();
                uint32_t length = count("an array length", m_limits.maxArrayLength);
                PrimitiveType p = primitiveType("an array's element type");
                readPrimitiveArray(id, p, length);
                return id;
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                int32_t id = i32();
                uint32_t length = count("an array length", m_limits.maxArrayLength);
                // These two kinds carry no type information in the stream, so the element type is
                // made up from the record kind alone.
                TypeInfo type;
                type.binary = t == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
                readValueArray(id, std::move(type), length, depth);
                return id;
            }
            case RecordType::BinaryArray: return readBinaryArray(depth);
            default: return readClass(t, depth, at);
        }
    }

    int32_t readBinaryArray(uint32_t depth) {
        int32_t id = i32();
        size_t at = pos();
        uint8_t shape = u8();
        if (shape > 5) failAt(at, "array shape " + std::to_string(shape) + " is unknown");
        at = pos();
        int32_t rank = i32();
        // With the rank fixed at 1, exactly one length and at most one lower bound follow, which
        // is what the reads below expect.
        if (rank != 1) failAt(at, "arrays of rank " + std::to_string(rank) + " are not supported");
        uint32_t length = count("an array length", m_limits.maxArrayLength);
        if (shape >= 3) {  // the *Offset shapes carry lower bounds
            at = pos();
            if (i32() != 0) failAt(at, "arrays with a lower bound other than 0 are not supported");
        }
        TypeInfo type = typeInfo(readBinaryType());
        charge(sizeof(TypeInfo) + type.className.size());
        // Only Primitive elements are stored packed. A PrimitiveArray element type means an array
        // of arrays, whose elements are records of their own and so go through readSlots.
        if (type.binary == BinaryType::Primitive) readPrimitiveArray(id, type.primitive, length);
        else readValueArray(id, std::move(type), length, depth);
        return id;
    }

    BinaryType readBinaryType() {
        size_t at = pos();
        uint8_t b = u8();
        if (!isKnownBinaryType(b)) failAt(at, "member type " + std::to_string(b) + " is unknown");
        return static_cast<BinaryType>(b);
    }

    // The additional information that follows a binary type.
    TypeInfo typeInfo(BinaryType binary) {
        TypeInfo t;
        t.binary = binary;
        switch (binary) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: t.primitive = primitiveType("a member's primitive type"); break;
            case BinaryType::SystemClass: t.className = lps("a class name"); break;
            case BinaryType::Class:
                t.className = lps("a class name");
                t.libraryId = i32();
                break;
            default: break;
        }
        return t;
    }

    void readPrimitiveArray(int32_t id, PrimitiveType p, uint32_t length) {
        if (p == PrimitiveType::Decimal) fail("arrays of Decimal are not supported");
        if (p == PrimitiveType::Char) {
            // One to four bytes each in the stream, four in memory.
            if (length > left())
                fail("an array of " + std::to_string(length) + " Chars cannot fit in the " + std::to_string(left()) +
                     " bytes left");
            charge(sizeof(Object) + 8 + size_t{length} * 4);
            std::string packed;
            packed.reserve(size_t{length} * 4);
            for (uint32_t i = 0; i < length; ++i) {
                uint32_t cp = utf8Char();
                // Stores each code point as four bytes, lowest first: 0x20AC becomes AC 20 00 00.
                // This form doesn't exist in the input, so Char arrays are copied in borrow mode
                // too.
                for (int b = 0; b < 4; ++b) packed.push_back(static_cast<char>(cp >> (8 * b)));
            }
            m_graph.addPrimitiveArray(id, p, packed);
            return;
        }
        size_t size = primitiveSize(p);
        size_t bytes = size_t{length} * size;
        // Must precede the view below, which would otherwise reach past the end of the input.
        if (bytes > left())
            fail("an array of " + std::to_string(length) + " " + primitiveName(p) + " values needs " +
                 std::to_string(bytes) + " bytes but only " + std::to_string(left()) + " are left");
        std::string_view packed(reinterpret_cast<const char*>(m_in.here()), bytes);
        if (p == PrimitiveType::Boolean) {
            // The cursor has not moved yet, so pos() + i is the offset of the bad element.
            for (size_t i = 0; i < bytes; ++i)
                if (static_cast<uint8_t>(packed[i]) > 1)
                    failAt(pos() + i, "a Boolean holds " + std::to_string(static_cast<uint8_t>(packed[i])));
        }
        if (m_borrow) {
            charge(sizeof(Object) + 8);
            m_graph.addBorrowedPrimitiveArray(id, p, offsetOf(packed), static_cast<uint32_t>(bytes));
        } else {
            charge(sizeof(Object) + 8 + bytes);
            m_graph.addPrimitiveArray(id, p, packed);
        }
        // Left until the data is stored, because the view, the Boolean error offset and the size
        // check all count from the array's start.
        m_in.skip(bytes);
    }

    void readValueArray(int32_t id, TypeInfo type, uint32_t length, uint32_t depth) {
        charge(sizeof(Object) + 8 + size_t{length} * sizeof(Value));
        auto& values = m_graph.valueArena();
        size_t first = values.size();
        // Takes the whole slot range before any element is read, which keeps it contiguous. If an
        // array of 3 starts at slot 10, it owns 10 to 12 and a class nested in it starts at 13.
        values.resize(first + length);
        // Registered before its elements so that objects stay in stream order.
        m_graph.objectList().push_back(Object{id, ObjectKind::Array, false, false,
                                              m_graph.addElementType(std::move(type)), static_cast<uint32_t>(first),
                                              length});
        readSlots(first, length, depth, nullptr);
    }

    // ClassInfo and, for the typed kinds, MemberTypeInfo; returns the layout index.
    int32_t readClass(RecordType t, uint32_t depth, size_t at) {
        int32_t id = i32();
        uint32_t layoutIndex;
        // A ClassWithId record brings no member list and reuses the layout of an earlier class
        // record.
        if (t == RecordType::ClassWithId) {
            size_t refAt = pos();
            int32_t metadataId = i32();
            auto it = m_metadata.find(metadataId);
            if (it == m_metadata.end())
                failAt(refAt, "a class record refers to object " + std::to_string(metadataId) +
                                  ", which defines no class before it");
            layoutIndex = it->second;
        } else {
            layoutIndex = readLayout(t);
            // Catches a second class definition under the same id, which would make later lookups
            // by that id ambiguous. Duplicates among other objects surface in finish().
            if (m_metadata.count(id)) failAt(at, "object id " + std::to_string(id) + " is used twice");
            // Registered before the members are read, so a nested object of the same class can
            // already refer to this layout. Objects read from ClassWithId are not entered, so
            // their ids can't serve as a metadata id.
            m_metadata.emplace(id, layoutIndex);
        }
        size_t memberCount = m_graph.layouts()[layoutIndex].members.size();
        charge(sizeof(Object) + 8 + memberCount * sizeof(Value));
        auto& values = m_graph.valueArena();
        size_t first = values.size();
        values.resize(first + memberCount);
        // `depth > 0` is true for a class record that stood in another object's slot and false at
        // the top level.
        m_graph.objectList().push_back(Object{id, ObjectKind::Class, depth > 0, false, layoutIndex,
                                              static_cast<uint32_t>(first), static_cast<uint32_t>(memberCount)});
        // Passes the index, not a reference to the layout, since nested class records can add
        // layouts and move the existing ones.
        readSlots(first, memberCount, depth, &layoutIndex);
        // What goes back is the object's own id, for the parent's slot.
        return id;
    }

    uint32_t readLayout(RecordType t) {
        if (m_graph.layouts().size() >= m_limits.maxLayouts)
            fail("more than " + std::to_string(m_limits.maxLayouts) + " class records");
        ClassLayout layout;
        layout.system = t == RecordType::SystemClassWithMembers || t == RecordType::SystemClassWithMembersAndTypes;
        layout.hasTypes = t == RecordType::SystemClassWithMembersAndTypes || t == RecordType::ClassWithMembersAndTypes;
        layout.name = lps("a class name");
        // Each member name takes at least one byte, so the count cannot exceed what is left.
        uint32_t members = count("a member count", std::min<uint64_t>(m_limits.maxMembers, left()));
        // Paid before the resize. Member names are charged one by one below, as their lengths
        // become known.
        charge(sizeof(ClassLayout) + layout.name.size() + size_t{members} * sizeof(Member));
        layout.members.resize(members);
        size_t namesAt = pos();
        for (uint32_t i = 0; i < members; ++i) {
            std::string_view name = lps("a member name");
            charge(name.size());
            layout.members[i].name = name;
        }
        // Members are matched by name, so a name may occur only once (sorted: no quadratic search).
        std::vector<std::string_view> names(layout.members.size());
        // These views point into the strings held by layout.members, so that vector must not be
        // resized while they are in use.
        for (size_t i = 0; i < names.size(); ++i) names[i] = layout.members[i].name;
        std::sort(names.begin(), names.end());
        for (size_t i = 1; i < names.size(); ++i)
            if (names[i] == names[i - 1])
                failAt(namesAt,
                       "member \"" + std::string(names[i]) + "\" appears twice in class \"" + layout.name + "\"");
        if (layout.hasTypes) {
            std::vector<BinaryType> binaries(members);
            // The stream lists the type bytes of all members first and their additional
            // information afterwards, in member order. Merging the two loops would read the wrong
            // bytes.
            for (uint32_t i = 0; i < members; ++i) binaries[i] = readBinaryType();
            for (uint32_t i = 0; i < members; ++i) {
                layout.members[i].type = typeInfo(binaries[i]);
                charge(layout.members[i].type.className.size());
            }
        }
        // Only non-system classes end with a library id, and that library must already have been
        // read.
        if (!layout.system) {
            size_t at = pos();
            layout.libraryId = i32();
            if (!hasLibrary(layout.libraryId))
                failAt(at, "class \"" + layout.name + "\" names library " + std::to_string(layout.libraryId) +
                               ", which is not defined before it");
        }
        return m_graph.addLayout(std::move(layout));
    }

    bool hasLibrary(int32_t id) const {
        for (const Library& l : m_graph.libraries())
            if (l.id == id) return true;
        return false;
    }

    // Fills value slots [first, first + n) of the arena. With a layout, members typed Primitive
    // are read raw; everything else is a record.
    void readSlots(size_t first, size_t n, uint32_t depth, const uint32_t* layoutIndex) {
        size_t i = 0;
        while (i < n) {
            if (layoutIndex) {
                // The layout is looked up anew on each pass, because a nested class record may
                // have grown the list. This reference is used only until primitive() returns,
                // which adds no layouts.
                const TypeInfo& type = m_graph.layouts()[*layoutIndex].members[i].type;
                if (m_graph.layouts()[*layoutIndex].hasTypes && type.binary == BinaryType::Primitive) {
                    Value v = primitive(type.primitive);
                    m_graph.valueArena()[first + i++] = v;
                    continue;
                }
            }
            size_t at = pos();
            uint8_t t = u8();
            switch (static_cast<RecordType>(t)) {
                // Fills no slot, so `i` stays and the loop reads another record for the same
                // member.
                case RecordType::BinaryLibrary: readLibrary(); break;
                case RecordType::ObjectNull: m_graph.valueArena()[first + i++] = Value::null(); break;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    size_t runAt = pos();
                    uint32_t run = t == static_cast<uint8_t>(RecordType::ObjectNullMultiple256)
                                       ? u8()
                                       : count("a null count", m_limits.maxArrayLength);
                    if (run == 0) failAt(runAt, "a null run of length 0");
                    // With 5 slots and 2 filled, a run of 3 fits and a run of 4 fails. Without
                    // this check the run would write into slots of other objects.
                    if (run > n - i)
                        failAt(runAt, "a null run of " + std::to_string(run) + " overruns the " +
                                          std::to_string(n - i) + " slots left");
                    for (uint32_t k = 0; k < run; ++k, ++i) {
                        // A run may start at a member that takes a record and reach one that
                        // doesn't: for a String followed by an Int32, a run of 2 fails on the
                        // second.
                        if (layoutIndex && m_graph.layouts()[*layoutIndex].hasTypes &&
                            m_graph.layouts()[*layoutIndex].members[i].type.binary == BinaryType::Primitive)
                            failAt(at, "a null run covers the primitive member \"" +
                                           m_graph.layouts()[*layoutIndex].members[i].name + "\"");
                        m_graph.valueArena()[first + i] = Value::null();
                    }
                    break;
                }
                // The target may come later in the stream, so the id is stored unchecked and
                // resolved in finish().
                case RecordType::MemberReference: m_graph.valueArena()[first + i++] = Value::reference(i32()); break;
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType p = primitiveType("a typed primitive");
                    Value v = primitive(p);
                    m_graph.valueArena()[first + i++] = v;
                    break;
                }
                default:
                    if (!definesObject(t)) failAt(at, "a " + recordName(t) + " record cannot stand for a value");
                    // Bounds the recursion between readObject and readSlots. With maxDepth 2, a
                    // top-level object (depth 0) can hold two further levels and a third fails.
                    if (depth + 1 > m_limits.maxDepth)
                        failAt(at, "objects nest deeper than " + std::to_string(m_limits.maxDepth) + " levels");
                    int32_t id = readObject(static_cast<RecordType>(t), depth + 1, at);
                    // Indexes the arena only after the nested object is complete, since reading it
                    // may have moved the arena's storage.
                    m_graph.valueArena()[first + i++] = Value::reference(id);
                    break;
            }
        }
    }

    // Ids unique, every reference resolved, and (unless allowed) no reference cycles.
    void finish() {
        int32_t duplicate = 0;
        if (!m_graph.seal(&duplicate)) fail("object id " + std::to_string(duplicate) + " is used twice");
        if (!m_graph.root()) fail("the root object " + std::to_string(m_graph.rootId()) + " is not in the stream");
        if (!m_limits.allowCycles) {
            checkAcyclic();  // resolves every reference on the way
            return;
        }
        // With cycles allowed no graph walk is needed; a flat pass over the arena finds references
        // that lead nowhere.
        for (const Value& v : m_graph.valueArena())
            if (v.isReference() && !m_graph.find(v.ref)) dangling(v.ref);
    }

    [[noreturn]] void dangling(int32_t id) {
        fail("a reference to object " + std::to_string(id) + ", which is not in the stream");
    }

    // Depth-first walk with its own stack, since a chain of references can run far longer than
    // maxDepth, which limits only nested records. Meeting an object still on the path means a
    // cycle. One already done is merely shared and isn't walked again, so the cost stays linear in
    // objects and values.
    void checkAcyclic() {
        auto objects = m_graph.objects();
        std::vector<uint8_t> state(objects.size(), 0);     // 0 unseen, 1 on the path, 2 done
        std::vector<std::pair<uint32_t, uint32_t>> stack;  // (object index, next value)
        // Relies on find() returning a pointer into the same storage that objects() spans.
        auto indexOf = [&](const Object* o) { return static_cast<uint32_t>(o - objects.data()); };
        for (uint32_t start = 0; start < objects.size(); ++start) {
            if (state[start] || objects[start].kind == ObjectKind::String) continue;  // strings lead nowhere
            stack.push_back({start, 0});
            state[start] = 1;
            while (!stack.empty()) {
                // References into the stack's top entry. They dangle after a push or pop, so
                // `next` is advanced before the push below and neither is touched afterwards in
                // that pass.
                auto& [index, next] = stack.back();
                auto values = m_graph.values(objects[index]);
                if (next >= values.size()) {
                    state[index] = 2;
                    stack.pop_back();
                    continue;
                }
                const Value& v = values[next++];
                if (!v.isReference()) continue;
                const Object* target = m_graph.find(v.ref);
                if (!target) dangling(v.ref);
                uint32_t t = indexOf(target);
                // For A -> B -> A, A is still 1 when B's reference reaches it. If A refers to both
                // B and C, and B to C as well, C is 2 at the second visit and passes.
                if (state[t] == 1) fail("object " + std::to_string(target->id) + " refers back to itself");
                if (state[t] == 0 && target->kind == ObjectKind::String) {
                    state[t] = 2;
                } else if (state[t] == 0) {
                    state[t] = 1;
                    stack.push_back({t, 0});
                }
            }
        }
    }

    const unsigned char* m_data;
    size_t m_size;
    ByteCursor m_in;
    const ReadLimits& m_limits;
    bool m_borrow;
    size_t m_budget = 0;
    // Bytes charged so far; only charge() changes it, and it stays at or below m_budget.
    size_t m_used = 0;
    Graph m_graph;
    std::unordered_map<int32_t, uint32_t> m_metadata;  // object id of a full class record -> layout
};

}  // namespace

// Empty on success, otherwise the offset followed by the message.
std::string ReadResult::describe() const {
    if (ok()) return {};
    return "at byte " + std::to_string(errorOffset) + ": " + error;
}

namespace {

// The graph is assigned only if run() finishes. After a failure the result keeps its default
// graph, and the partly built one dies with the reader.
ReadResult read(std::string_view bytes, const ReadLimits& limits, bool borrow) {
    ReadResult result;
    Reader reader(bytes, limits, borrow);
    try {
        result.graph = reader.run();
        result.bytesRead = reader.position();
    } catch (const ReadFailure& f) {
        result.error = f.message;
        result.errorOffset = f.offset;
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        result.errorOffset = reader.position();
    }
    return result;
}

}  // namespace

ReadResult readNrbf(std::string_view bytes, const ReadLimits& limits) { return read(bytes, limits, false); }

// Strings and primitive arrays, except Char arrays, stay in `bytes`, so the caller must keep that
// memory alive and unchanged while using the graph.
ReadResult readNrbfView(std::string_view bytes, const ReadLimits& limits) { return read(bytes, limits, true); }

// Accepts empty text. Otherwise it takes only complete characters in their shortest form, up to
// 0x10ffff and without surrogates.
bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Most strings are short ASCII keys: one pass that ORs the bytes settles those without the
    // per-character loop.
    {
        const auto* q = p;
        uint64_t high = 0;
        for (; end - q >= 8; q += 8) {
            uint64_t word;
            std::memcpy(&word, q, 8);
            high |= word;
        }
        // The last 0 to 7 bytes land in the lowest byte of `high`, which the mask below covers as
        // well.
        for (; q < end; ++q) high |= *q;
        if ((high & 0x8080808080808080ull) == 0) return true;
    }
    while (p < end) {
        // Eight ASCII bytes at a time: most keys are plain ASCII.
        if (end - p >= 8) {
            uint64_t word;
            // memcpy allows the load at any alignment.
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t n;
        uint32_t cp, min;
        if ((c >> 5) == 6) {
            n = 2;
            cp = c & 0x1f;
            min = 0x80;
        } else if ((c >> 4) == 14) {
            n = 3;
            cp = c & 0x0f;
            min = 0x800;
        } else if ((c >> 3) == 30) {
            n = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else return false;
        // Must come before the loop, which would otherwise read past the end on a character cut
        // short.
        if (static_cast<size_t>(end - p) < n) return false;
        for (size_t i = 1; i < n; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 gives the
        // surrogate 0xd800, and F4 90 80 80 gives 0x110000, above the highest code point.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        p += n;
    }
    return true;
}

}  // namespace engine::nrbf
