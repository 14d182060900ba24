/*
 * Keeps an object graph in flat arrays and answers lookups on it. The add methods append a payload
 * to the byte or value arena, plus an Object holding its start and length; the borrowed forms
 * record a range of the source instead. seal() then maps ids to object indexes, and find() relies
 * on that map, so an object added later is not found until seal() runs again. The accessors use an
 * object's kind and type to decide whether its range means bytes or values.
 */
#include "engine/serialization/nrbf_graph.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine::nrbf {

size_t primitiveSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 0;
    }
}

// Char and Decimal are values without a fixed stream size, so the size test alone would reject
// them.
bool isValuePrimitive(PrimitiveType type) {
    return primitiveSize(type) != 0 || type == PrimitiveType::Char || type == PrimitiveType::Decimal;
}

const char* primitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
        default: return "unknown";
    }
}

// Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000, and asSingle() reverses
// that exactly.
Value Value::single(float v) { return primitive(PrimitiveType::Single, std::bit_cast<uint32_t>(v)); }
Value Value::float64(double v) { return primitive(PrimitiveType::Double, std::bit_cast<uint64_t>(v)); }
float Value::asSingle() const { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }
double Value::asDouble() const { return std::bit_cast<double>(bits); }

void Graph::addLibrary(int32_t id, std::string name) { m_libraries.push_back({id, std::move(name)}); }

// The returned index is what addClass() takes as `layout`. It stays valid because layouts are only
// appended, but a reference from layout() may dangle after the next append.
uint32_t Graph::addLayout(ClassLayout layout) {
    m_layouts.push_back(std::move(layout));
    return static_cast<uint32_t>(m_layouts.size() - 1);
}

uint32_t Graph::addElementType(TypeInfo type) {
    // Arrays of one kind repeat: share an entry among the first few types. Beyond those a
    // crafted stream could make the search quadratic, so later types are simply appended.
    for (size_t i = 0; i < m_elementTypes.size() && i < 32; ++i)
        if (m_elementTypes[i] == type) return static_cast<uint32_t>(i);
    // Equal types can therefore end up under different indexes: compare the types themselves, not
    // the indexes.
    m_elementTypes.push_back(std::move(type));
    return static_cast<uint32_t>(m_elementTypes.size() - 1);
}

// The start index is taken before the insert, so it marks this object's first value. `values` must
// not point into this graph's own value arena, since a vector cannot insert a range of itself.
void Graph::addClass(int32_t id, uint32_t layout, std::span<const Value> values, bool inlineValue) {
    Object o{id,
             ObjectKind::Class,
             inlineValue,
             false,
             layout,
             static_cast<uint32_t>(m_values.size()),
             static_cast<uint32_t>(values.size())};
    m_values.insert(m_values.end(), values.begin(), values.end());
    m_objects.push_back(o);
}

void Graph::addString(int32_t id, std::string_view text) {
    Object o{id,
             ObjectKind::String,
             false,
             false,
             0,
             static_cast<uint32_t>(m_arena.size()),
             static_cast<uint32_t>(text.size())};
    m_arena.append(text);
    m_objects.push_back(o);
}

// The element type must not be Primitive: isPrimitiveArray() goes by that type alone, and the
// value index stored here would then be read as a byte offset.
void Graph::addArray(int32_t id, TypeInfo elementType, std::span<const Value> elements) {
    Object o{id,
             ObjectKind::Array,
             false,
             false,
             addElementType(std::move(elementType)),
             static_cast<uint32_t>(m_values.size()),
             static_cast<uint32_t>(elements.size())};
    m_values.insert(m_values.end(), elements.begin(), elements.end());
    m_objects.push_back(o);
}

// The count holds bytes, not elements: three Int32 give 12, which arrayLength() divides by 4.
void Graph::addPrimitiveArray(int32_t id, PrimitiveType type, std::string_view packed) {
    TypeInfo t;
    t.binary = BinaryType::Primitive;
    t.primitive = type;
    Object o{id,
             ObjectKind::Array,
             false,
             false,
             addElementType(std::move(t)),
             static_cast<uint32_t>(m_arena.size()),
             static_cast<uint32_t>(packed.size())};
    m_arena.append(packed);
    m_objects.push_back(o);
}

// Nothing is read here. The range is applied to the source when the text is asked for, so the
// source must be set and cover it by then.
void Graph::addBorrowedString(int32_t id, uint32_t offset, uint32_t size) {
    m_objects.push_back(Object{id, ObjectKind::String, false, true, 0, offset, size});
}

void Graph::addBorrowedPrimitiveArray(int32_t id, PrimitiveType type, uint32_t offset, uint32_t size) {
    TypeInfo t;
    t.binary = BinaryType::Primitive;
    t.primitive = type;
    m_objects.push_back(Object{id, ObjectKind::Array, false, true, addElementType(std::move(t)), offset, size});
}

void Graph::reserve(size_t objects, size_t values, size_t arenaBytes) {
    m_objects.reserve(objects);
    m_values.reserve(values);
    m_arena.reserve(arenaBytes);
}

// May be run again after more objects are added, since it rebuilds from nothing. After a false
// return the index can be incomplete, so lookups should wait for a true one.
bool Graph::seal(int32_t* duplicate) {
    m_index.clear();
    m_dense.clear();
    if (m_objects.empty()) return true;
    // 64 bits, because the distance between two int32 ids can reach 2^32 - 1.
    int64_t lo = m_objects[0].id, hi = lo;
    for (const Object& o : m_objects) {
        lo = std::min<int64_t>(lo, o.id);
        hi = std::max<int64_t>(hi, o.id);
    }
    constexpr uint32_t kFree = UINT32_MAX;
    // Bounds the table by the object count, whatever the ids are. With 100 objects the span may be
    // 264, so ids 1 to 265 still get a table of 265 slots, while a single id of 1000000 among them
    // switches to sorted pairs.
    if (static_cast<uint64_t>(hi - lo) <= 2 * m_objects.size() + 64) {
        m_denseBase = lo;
        m_dense.assign(static_cast<size_t>(hi - lo + 1), kFree);
        for (size_t i = 0; i < m_objects.size(); ++i) {
            uint32_t& slot = m_dense[static_cast<size_t>(m_objects[i].id - lo)];
            if (slot != kFree) {
                if (duplicate) *duplicate = m_objects[i].id;
                return false;
            }
            slot = static_cast<uint32_t>(i);
        }
        return true;
    }
    m_index.reserve(m_objects.size());
    for (size_t i = 0; i < m_objects.size(); ++i) m_index.emplace_back(m_objects[i].id, static_cast<uint32_t>(i));
    // Pairs sort by id first, which puts equal ids side by side, so comparing neighbours finds
    // every duplicate.
    std::sort(m_index.begin(), m_index.end());
    for (size_t i = 1; i < m_index.size(); ++i) {
        if (m_index[i].first == m_index[i - 1].first) {
            if (duplicate) *duplicate = m_index[i].first;
            return false;
        }
    }
    return true;
}

const Object* Graph::find(int32_t id) const {
    // seal() fills one of the two indexes at most, so a non-empty table means the pairs are
    // unused. Before seal() both are empty and the result is nullptr.
    if (!m_dense.empty()) {
        int64_t at = int64_t{id} - m_denseBase;
        if (at < 0 || at >= static_cast<int64_t>(m_dense.size()) || m_dense[static_cast<size_t>(at)] == UINT32_MAX)
            return nullptr;
        return &m_objects[m_dense[static_cast<size_t>(at)]];
    }
    // Index 0 is the smallest possible second half, so the search cannot step over the pair with
    // this id.
    auto it = std::lower_bound(m_index.begin(), m_index.end(), std::pair<int32_t, uint32_t>{id, 0});
    if (it == m_index.end() || it->first != id) return nullptr;
    return &m_objects[it->second];
}

std::string_view Graph::libraryName(int32_t id) const {
    for (const Library& l : m_libraries)
        if (l.id == id) return l.name;
    return {};
}

std::string_view Graph::className(const Object& o) const {
    return o.kind == ObjectKind::Class ? std::string_view(m_layouts[o.type].name) : std::string_view();
}

std::string_view Graph::classLibrary(const Object& o) const {
    if (o.kind != ObjectKind::Class) return {};
    const ClassLayout& l = m_layouts[o.type];
    return l.system ? std::string_view() : libraryName(l.libraryId);
}

std::string_view Graph::text(const Object& o) const {
    if (o.kind != ObjectKind::String) return {};
    return bytesOf(o);
}

// A string or primitive array has a byte offset in `first`, which would pick unrelated values
// here. The span points into the value arena and is good until that grows.
std::span<const Value> Graph::values(const Object& o) const {
    if (o.kind == ObjectKind::String || isPrimitiveArray(o)) return {};
    return std::span<const Value>(m_values).subspan(o.first, o.count);
}

const Value* Graph::member(const Object& o, std::string_view name) const {
    if (o.kind != ObjectKind::Class) return nullptr;
    const ClassLayout& l = m_layouts[o.type];
    // Stopping at the shorter of layout and object keeps an object with too few values from
    // returning its neighbour's.
    for (size_t i = 0; i < l.members.size() && i < o.count; ++i)
        if (l.members[i].name == name) return &m_values[o.first + i];
    return nullptr;
}

bool Graph::isPrimitiveArray(const Object& o) const {
    return o.kind == ObjectKind::Array && m_elementTypes[o.type].binary == BinaryType::Primitive;
}

size_t Graph::arrayLength(const Object& o) const {
    if (o.kind != ObjectKind::Array) return 0;
    if (!isPrimitiveArray(o)) return o.count;
    PrimitiveType t = m_elementTypes[o.type].primitive;
    // Packed chars take 4 bytes as UTF-32, though primitiveSize() gives 0 for their variable size
    // in the stream.
    size_t size = t == PrimitiveType::Char ? 4 : primitiveSize(t);
    // Bytes that do not fill an element are dropped: 10 bytes of Int32 make 2 elements. A type
    // without a size, such as Decimal, gives 0 instead of a division by zero.
    return size ? o.count / size : 0;
}

Value Graph::element(const Object& o, size_t i) const {
    if (o.kind != ObjectKind::Array || i >= arrayLength(o)) return {};
    if (!isPrimitiveArray(o)) return m_values[o.first + i];
    PrimitiveType t = m_elementTypes[o.type].primitive;
    size_t size = t == PrimitiveType::Char ? 4 : primitiveSize(t);
    uint64_t bits = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytesOf(o).data()) + i * size;
    // Assembled byte by byte, so host byte order and alignment do not matter: 01 02 as Int16 gives
    // 0x0201. The sign is not extended, so an Int16 of -1 has bits 0xFFFF.
    for (size_t b = 0; b < size; ++b) bits |= static_cast<uint64_t>(p[b]) << (8 * b);
    return Value::primitive(t, bits);
}

std::string_view Graph::packedElements(const Object& o) const {
    if (!isPrimitiveArray(o)) return {};
    return bytesOf(o);
}

// Counts capacity rather than size, as that is what the vectors hold on to. The borrowed source is
// left out because the graph does not own it.
size_t Graph::memoryBytes() const {
    size_t bytes = m_objects.capacity() * sizeof(Object) + m_values.capacity() * sizeof(Value) + m_arena.capacity() +
                   m_index.capacity() * sizeof(m_index[0]) + m_dense.capacity() * sizeof(uint32_t) +
                   m_elementTypes.capacity() * sizeof(TypeInfo) + m_libraries.capacity() * sizeof(Library);
    for (const Library& l : m_libraries) bytes += l.name.capacity();
    for (const TypeInfo& t : m_elementTypes) bytes += t.className.capacity();
    bytes += m_layouts.capacity() * sizeof(ClassLayout);
    for (const ClassLayout& l : m_layouts) {
        bytes += l.name.capacity() + l.members.capacity() * sizeof(Member);
        for (const Member& m : l.members) bytes += m.name.capacity() + m.type.className.capacity();
    }
    return bytes;
}

std::string_view Graph::decimalText(const Value& v) const {
    if (!v.is(PrimitiveType::Decimal)) return {};
    // Bits 0x0000001000000005 mean 5 bytes from offset 16. Decimal text is taken from the arena
    // even when the graph's strings are borrowed.
    size_t offset = v.bits >> 32, size = v.bits & 0xffffffffu;
    if (offset + size > m_arena.size()) return {};
    return std::string_view(m_arena).substr(offset, size);
}

}  // namespace engine::nrbf
