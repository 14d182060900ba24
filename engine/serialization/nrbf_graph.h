#pragma once
// The object graph of an MS-NRBF stream (the .NET Remoting Binary Format): classes with named
// members, strings, single-dimension arrays and the references between them. The reader fills
// one from bytes, the writer turns one back into bytes.
//
// Storage is flat on purpose: strings and primitive array payloads live in one byte arena and
// member values and array elements in one value arena, so the memory a graph takes stays a small
// multiple of the stream it came from (a decoder of untrusted files has to be able to say that).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::nrbf {

// Record kinds of the stream (RecordTypeEnumeration).
enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// How a member or array element is typed (BinaryTypeEnumeration).
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// PrimitiveTypeEnumeration. Null and String are only valid in member-type information.
enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// Size in bytes of a fixed-size primitive in the stream; 0 for Char (UTF-8, 1 to 4 bytes),
// Decimal (a length-prefixed string) and the kinds that are not values.
size_t primitiveSize(PrimitiveType type);
bool isValuePrimitive(PrimitiveType type);
const char* primitiveName(PrimitiveType type);

// A member value or array element: null, a primitive, or a reference to an object by id.
// Objects written inline (a nested value type, a string at its first use) are references too.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };

    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::None;
    int32_t ref = 0;    // object id, for Kind::Reference
    uint64_t bits = 0;  // the primitive's little-endian payload; Char: the code point;
                        // Decimal: arena offset << 32 | length of its text

    static Value null() { return {}; }
    static Value reference(int32_t id) { return {Kind::Reference, PrimitiveType::None, id, 0}; }
    static Value primitive(PrimitiveType type, uint64_t bits) { return {Kind::Primitive, type, 0, bits}; }
    static Value boolean(bool v) { return primitive(PrimitiveType::Boolean, v ? 1 : 0); }
    static Value int32(int32_t v) { return primitive(PrimitiveType::Int32, static_cast<uint32_t>(v)); }
    static Value single(float v);
    static Value float64(double v);

    bool isNull() const { return kind == Kind::Null; }
    bool isReference() const { return kind == Kind::Reference; }
    bool is(PrimitiveType t) const { return kind == Kind::Primitive && type == t; }
    // Typed views; only meaningful when is(that type).
    bool asBool() const { return bits != 0; }
    int32_t asInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
    int64_t asInt64() const { return static_cast<int64_t>(bits); }
    float asSingle() const;
    double asDouble() const;
};

// The declared type of a class member or of an array's elements (BinaryTypeEnumeration plus its
// additional information).
struct TypeInfo {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    int32_t libraryId = 0;                          // Class
    bool operator==(const TypeInfo&) const = default;
};

struct Member {
    std::string name;
    TypeInfo type;
};

// Class metadata, shared by every object of the class in the stream.
struct ClassLayout {
    std::string name;
    bool system = false;    // from the system library (no library record)
    int32_t libraryId = 0;  // when not system
    bool hasTypes = true;   // written with member-type information
    std::vector<Member> members;
};

enum class ObjectKind : uint8_t { Class, String, Array };

struct Object {
    int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    bool inlineValue = false;  // a value type: written nested where it is used, never shared
    bool borrowed = false;     // String/primitive Array: bytes in the borrowed source, not the arena
    uint32_t type = 0;         // Class: layout index; Array: element type index
    uint32_t first = 0;        // Class/object Array: first value; String/primitive Array: arena offset
    uint32_t count = 0;        // values, elements, or arena bytes
};

struct Library {
    int32_t id = 0;
    std::string name;
};

class Graph {
public:
    // --- building (the reader and the encoders use these) ---
    void addLibrary(int32_t id, std::string name);
    uint32_t addLayout(ClassLayout layout);
    uint32_t addElementType(TypeInfo type);
    // The member values follow the layout's member order.
    void addClass(int32_t id, uint32_t layout, std::span<const Value> values, bool inlineValue = false);
    void addString(int32_t id, std::string_view text);
    // Elements are values (string, object and class-typed arrays).
    void addArray(int32_t id, TypeInfo elementType, std::span<const Value> elements);
    // Elements are packed little-endian primitives of `type` (Char: UTF-32 code points).
    void addPrimitiveArray(int32_t id, PrimitiveType type, std::string_view packed);
    // Zero-copy forms for a reader: the bytes stay in `source` (see borrow()) at [offset, offset + size).
    void borrow(std::string_view source) { m_source = source; }
    void addBorrowedString(int32_t id, uint32_t offset, uint32_t size);
    void addBorrowedPrimitiveArray(int32_t id, PrimitiveType type, uint32_t offset, uint32_t size);
    void setRoot(int32_t id) { m_root = id; }
    // Builds the id index that find() uses. Returns false, and names the id in `duplicate`,
    // when two objects share an id.
    bool seal(int32_t* duplicate = nullptr);

    // Raw arenas, for the reader's allocation-free appends.
    std::string& arena() { return m_arena; }
    std::vector<Value>& valueArena() { return m_values; }
    std::vector<Object>& objectList() { return m_objects; }
    void reserve(size_t objects, size_t values, size_t arenaBytes);

    // --- reading ---
    int32_t rootId() const { return m_root; }
    const Object* root() const { return find(m_root); }
    const Object* find(int32_t id) const;  // needs seal()
    std::span<const Object> objects() const { return m_objects; }
    const std::vector<Library>& libraries() const { return m_libraries; }
    std::string_view libraryName(int32_t id) const;  // empty when unknown
    const std::vector<ClassLayout>& layouts() const { return m_layouts; }

    const ClassLayout& layout(const Object& o) const { return m_layouts[o.type]; }
    const TypeInfo& elementType(const Object& o) const { return m_elementTypes[o.type]; }
    std::string_view className(const Object& o) const;  // class objects; empty otherwise
    // Library display name of a class object ("" for system classes).
    std::string_view classLibrary(const Object& o) const;
    std::string_view text(const Object& o) const;                       // string objects
    std::span<const Value> values(const Object& o) const;               // class members / object-array elements
    const Value* member(const Object& o, std::string_view name) const;  // by name; nullptr if none
    size_t arrayLength(const Object& o) const;
    bool isPrimitiveArray(const Object& o) const;
    Value element(const Object& o, size_t i) const;  // any array
    // The packed little-endian elements of a primitive array (Char: UTF-32).
    std::string_view packedElements(const Object& o) const;
    // The target of a reference value, or nullptr for null, a primitive or a dangling id.
    const Object* deref(const Value& v) const { return v.isReference() ? find(v.ref) : nullptr; }
    std::string_view decimalText(const Value& v) const;
    // Heap bytes the graph holds, roughly: what a caller adds to its own allocations when it
    // bounds the memory of a whole decode.
    size_t memoryBytes() const;

private:
    std::string_view bytesOf(const Object& o) const {
        return (o.borrowed ? m_source : std::string_view(m_arena)).substr(o.first, o.count);
    }

    int32_t m_root = 0;
    std::vector<Object> m_objects;
    std::vector<Value> m_values;
    std::string m_arena;
    std::string_view m_source;  // borrowed input; must outlive the graph when used
    std::vector<ClassLayout> m_layouts;
    std::vector<TypeInfo> m_elementTypes;
    std::vector<Library> m_libraries;
    // Id -> object index. Standard writers number objects from one counter, so the ids of a
    // stream are nearly dense: then a table indexed by id - m_denseBase, else sorted pairs.
    std::vector<uint32_t> m_dense;
    int64_t m_denseBase = 0;
    std::vector<std::pair<int32_t, uint32_t>> m_index;
};

}  // namespace engine::nrbf
