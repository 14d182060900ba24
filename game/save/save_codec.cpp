/*
 * Converts the SerializedGame record to and from a binary object stream and a JSON text, and moves
 * both through files. Encoding numbers and measures the record's objects first, then writes them
 * in that same order. Decoding first tries EncoderFormReader, which accepts just the byte form the
 * encoder produces, and otherwise builds a graph that Decoder walks by member name. Encoder and
 * fast reader share layouts() and one id numbering, so a change of order in one has to be made in
 * the other. Format faults travel as SaveFormatError; readSaveFile and writeSaveFile turn
 * exceptions into error text.
 */
#include "game/save/save_codec.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/serialization/nrbf_reader.h"
#include "engine/serialization/nrbf_stream_writer.h"

#ifndef SEEDLING_LIBRARY_NAME
// A build may define its own name. It is written into each save and compared on reading up to the
// first comma, so builds with different names refuse each other's saves, and the name itself must
// hold no comma.
#define SEEDLING_LIBRARY_NAME "Seedling"
#endif

namespace nrbf = engine::nrbf;

namespace {

// The class names built from this are compared character by character with those in a save, so
// changing any part of it makes existing saves unreadable.
constexpr const char* kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kStringType = std::string("System.String, ") + kMscorlib;
const std::string kBooleanType = std::string("System.Boolean, ") + kMscorlib;
// Namespace strings are initialised in order of declaration, so the two element types must stay
// above the names that embed them. The number after the backquote counts type arguments: two here,
// one for the lists below.
const std::string kDictionaryClass = "SerializedDictionary`2[[" + kStringType + "],[" + kBooleanType + "]]";
const std::string kStringListClass = "System.Collections.Generic.List`1[[" + kStringType + "]]";
const std::string kBooleanListClass = "System.Collections.Generic.List`1[[" + kBooleanType + "]]";
constexpr const char* kGameClass = "SerializedGame";
constexpr const char* kVectorClass = "SerializedVector";

// The three maps of the record, in field order, with their member names.
using Dictionary = SerializedDictionary<std::string, bool>;
// Index i here belongs to index i of dictionaries(). Reordering one without the other would, for
// example, store the hints under "plantUnlocked".
constexpr std::array<const char*, 3> kDictionaryFields = {"plantUnlocked", "plantHinted", "isTriggered"};
std::array<const Dictionary*, 3> dictionaries(const SerializedGame& g) {
    return {&g.plantUnlocked, &g.plantHinted, &g.isTriggered};
}
std::array<Dictionary*, 3> dictionaries(SerializedGame& g) { return {&g.plantUnlocked, &g.plantHinted, &g.isTriggered}; }

// Being noreturn, it lets a value-returning function such as jsonInt32 end on a failure, and lets
// code after a failed null check dereference without an else branch.
[[noreturn]] void fail(const std::string& what) { throw SaveFormatError(what); }

// --- encoding ---

nrbf::TypeInfo primitiveType(nrbf::PrimitiveType p) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::Primitive;
    t.primitive = p;
    return t;
}
// A class outside the system library is tied to a library id, and the encoder writes that library
// record before the first class that refers to it.
nrbf::TypeInfo classType(std::string name, int32_t library) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::Class;
    t.className = std::move(name);
    t.libraryId = library;
    return t;
}
nrbf::TypeInfo systemClassType(std::string name) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::SystemClass;
    t.className = std::move(name);
    return t;
}

// The stream gives values without names, in the order of this list. The write calls in
// encodeSaveGame and the reads in EncoderFormReader::read must follow it member by member; Decoder
// looks members up by name and does not depend on the order.
nrbf::ClassLayout gameLayout(int32_t library) {
    using P = nrbf::PrimitiveType;
    nrbf::ClassLayout l;
    l.name = kGameClass;
    l.libraryId = library;
    l.members = {
        {"progress", primitiveType(P::Int32)},
        {"playerPosition", classType(kVectorClass, library)},
        {"isPlayerUnderground", primitiveType(P::Boolean)},
        {"plantUnlocked", classType(kDictionaryClass, library)},
        {"plantHinted", classType(kDictionaryClass, library)},
        {"isTriggered", classType(kDictionaryClass, library)},
        {"isTutorialHidden", primitiveType(P::Boolean)},
        {"musicParam", primitiveType(P::Single)},
        {"isGameFinished", primitiveType(P::Boolean)},
        {"serializationTime", primitiveType(P::Single)},
        {"version", primitiveType(P::Int32)},
        {"isValid", primitiveType(P::Boolean)},
    };
    return l;
}

// The three floats follow the class record in x, y, z order, both when written and when read by
// the fast path.
nrbf::ClassLayout vectorLayout(int32_t library) {
    nrbf::ClassLayout l;
    l.name = kVectorClass;
    l.libraryId = library;
    for (const char* n : {"x", "y", "z"}) l.members.push_back({n, primitiveType(nrbf::PrimitiveType::Single)});
    return l;
}

nrbf::ClassLayout dictionaryLayout(int32_t library) {
    nrbf::ClassLayout l;
    l.name = kDictionaryClass;
    l.libraryId = library;
    // The dictionary itself comes from the game's library, but its two lists are system classes,
    // so their member types carry a name and no library id.
    l.members = {{"Keys", systemClassType(kStringListClass)}, {"Values", systemClassType(kBooleanListClass)}};
    return l;
}

// Both lists have the same three members and differ in the item array: strings have an array type
// of their own, while Booleans use the primitive array type and must name the element type as
// well.
nrbf::ClassLayout listLayout(bool strings) {
    nrbf::ClassLayout l;
    l.name = strings ? kStringListClass : kBooleanListClass;
    l.system = true;
    nrbf::TypeInfo items;
    items.binary = strings ? nrbf::BinaryType::StringArray : nrbf::BinaryType::PrimitiveArray;
    if (!strings) items.primitive = nrbf::PrimitiveType::Boolean;
    l.members = {{"_items", items},
                 {"_size", primitiveType(nrbf::PrimitiveType::Int32)},
                 {"_version", primitiveType(nrbf::PrimitiveType::Int32)}};
    return l;
}

// The record's classes as the encoder writes them (library id 2).
struct Layouts {
    // The library takes 2 from the same counter as the objects, which is why the vector after root
    // 1 is numbered 3.
    static constexpr int32_t kLibrary = 2;
    nrbf::ClassLayout game = gameLayout(kLibrary), vector = vectorLayout(kLibrary),
                      dictionary = dictionaryLayout(kLibrary), stringList = listLayout(true),
                      booleanList = listLayout(false);
};
const Layouts& layouts() {
    // Built once, on the first call, and shared by the encoder and the fast reader, so both work
    // from identical class descriptions.
    static const Layouts l;
    return l;
}

// Counts are signed 32-bit fields in the stream. encodeSaveGame passes each list size through here
// before it writes, so its later plain casts cannot cut a value short.
int32_t checkedCount(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) fail("a list has more entries than a save can hold");
    return static_cast<int32_t>(n);
}

// The 7-bit encoded length before a string: one byte per 7 bits.
size_t lengthPrefixSize(size_t n) {
    // Starts at one because even length 0 takes a byte. 127 still fits in one byte, while 128 and
    // 300 take two.
    size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}
// Low seven bits go first, with the top bit marking that more follow: 300 becomes AC 02. It must
// write exactly lengthPrefixSize(n) bytes, as the encoder has reserved just that much room.
char* putLengthPrefix(char* p, size_t n) {
    while (n >= 0x80) {
        *p++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
}
// Writes the low byte first whatever the byte order of the machine, so -3 becomes FD FF FF FF. The
// shifts work on the unsigned copy to keep sign bits out of it.
char* putInt32(char* p, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) *p++ = static_cast<char>(u >> (8 * i));
    return p;
}

// --- decoding ---

// Follows the record's graph with the expectations of its classes; every fault names the field.
class Decoder {
public:
    // The whole decode, graph and record together, stays within 8 bytes per input byte plus a
    // small constant, so strings shared by many keys cannot multiply a small file.
    Decoder(const nrbf::Graph& graph, size_t inputSize) : m_graph(graph) {
        // What the graph already holds is taken off the allowance. A 1000-byte file is allowed
        // 8000 + 32768 = 40768 bytes; if its graph takes 30000, the lists may use 10768. A graph
        // above the limit leaves zero, since the unsigned subtraction would otherwise wrap to a
        // huge budget.
        size_t limit = inputSize * 8 + (32u << 10);
        size_t held = graph.memoryBytes();
        m_budget = held < limit ? limit - held : 0;
    }

    SerializedGame run() {
        // The root is dereferenced unchecked, so a Decoder must be built only from a graph whose
        // reading succeeded.
        const nrbf::Object& root = *m_graph.root();
        if (root.kind != nrbf::ObjectKind::Class || m_graph.className(root) != kGameClass || !isGameLibrary(root))
            fail("the root object is " + describe(root) + ", not a SerializedGame");
        // This has to come before the members are followed: classTarget compares class names only
        // and relies on the library of each object having been settled here.
        checkClasses();
        SerializedGame g;
        g.progress = int32Member(root, "progress");
        const nrbf::Object& position = classMember(root, "playerPosition", kVectorClass);
        g.playerPosition = {singleMember(position, "x"), singleMember(position, "y"), singleMember(position, "z")};
        g.isPlayerUnderground = boolMember(root, "isPlayerUnderground");
        // The pointers lead into the local record, so each assignment in the loop fills the
        // matching field of g directly.
        auto maps = dictionaries(g);
        for (size_t i = 0; i < maps.size(); ++i) *maps[i] = dictionary(root, kDictionaryFields[i]);
        g.isTutorialHidden = boolMember(root, "isTutorialHidden");
        g.musicParam = singleMember(root, "musicParam");
        g.isGameFinished = boolMember(root, "isGameFinished");
        g.serializationTime = singleMember(root, "serializationTime");
        g.version = int32Member(root, "version");
        g.isValid = boolMember(root, "isValid");
        return g;
    }

private:
    bool isGameLibrary(const nrbf::Object& o) const {
        const auto& layout = m_graph.layout(o);
        // A system class belongs to no named library, so it is turned away before its library id
        // is looked up.
        if (layout.system) return false;
        std::string_view name = m_graph.libraryName(layout.libraryId);
        // Only the part before the first comma counts, so a save written under another version of
        // the same library still matches. A name without a comma is compared whole.
        return name.substr(0, name.find(',')) == SEEDLING_LIBRARY_NAME;
    }

    std::string describe(const nrbf::Object& o) const {
        switch (o.kind) {
        case nrbf::ObjectKind::String: return "a string";
        case nrbf::ObjectKind::Array: return "an array";
        default: return "a " + std::string(m_graph.className(o));
        }
    }

    // Nothing but the classes of the record may appear, wherever they are in the stream.
    void checkClasses() const {
        for (const nrbf::Object& o : m_graph.objects()) {
            if (o.kind != nrbf::ObjectKind::Class) continue;
            std::string_view name = m_graph.className(o);
            bool ours = name == kGameClass || name == kVectorClass || name == kDictionaryClass;
            bool system = name == kStringListClass || name == kBooleanListClass;
            // A name of the record's own classes must come from the game's library; any other name
            // passes only if it is one of the two lists and marked as a system class. A foreign
            // name fails both tests and lands in the error.
            if (ours ? !isGameLibrary(o) : !(system && m_graph.layout(o).system))
                fail("the stream holds an object of class \"" + std::string(name) + "\", which a save does not use");
        }
    }

    const nrbf::Value& member(const nrbf::Object& o, const char* name) const {
        // Only names that are asked for get looked up, so an additional member in a known class is
        // ignored here, whereas fromJson refuses unknown members.
        const nrbf::Value* v = m_graph.member(o, name);
        if (!v) fail(std::string(m_graph.className(o)) + " has no member \"" + name + "\"");
        return *v;
    }

    [[noreturn]] void wrongType(const nrbf::Object& o, const char* name, const char* expected) const {
        fail("member \"" + std::string(name) + "\" of " + std::string(m_graph.className(o)) + " is not " + expected);
    }

    int32_t int32Member(const nrbf::Object& o, const char* name) const {
        const nrbf::Value& v = member(o, name);
        // The stored type must match exactly. There is no conversion from other number types, and
        // the same holds for the Boolean and Single readers below.
        if (!v.is(nrbf::PrimitiveType::Int32)) wrongType(o, name, "an Int32");
        return v.asInt32();
    }
    bool boolMember(const nrbf::Object& o, const char* name) const {
        const nrbf::Value& v = member(o, name);
        if (!v.is(nrbf::PrimitiveType::Boolean)) wrongType(o, name, "a Boolean");
        return v.asBool();
    }
    float singleMember(const nrbf::Object& o, const char* name) const {
        const nrbf::Value& v = member(o, name);
        if (!v.is(nrbf::PrimitiveType::Single)) wrongType(o, name, "a Single");
        return v.asSingle();
    }

    // The object a member refers to, which must be of class `cls`; nullptr when null and allowed.
    const nrbf::Object* classTarget(const nrbf::Object& o, const char* name, const std::string& cls,
                                    bool nullable) const {
        const nrbf::Value& v = member(o, name);
        // Null is an ordinary answer only for the lists of a dictionary. The vector and the
        // dictionaries are asked for with nullable false and must lead to an object.
        if (v.isNull() && nullable) return nullptr;
        const nrbf::Object* target = m_graph.deref(v);
        if (!target || target->kind != nrbf::ObjectKind::Class || m_graph.className(*target) != cls)
            wrongType(o, name, ("a " + cls).c_str());
        return target;
    }
    const nrbf::Object& classMember(const nrbf::Object& o, const char* name, const std::string& cls) const {
        // With nullable false, classTarget either returns an object or throws, so the pointer can
        // be dereferenced without a check.
        return *classTarget(o, name, cls, false);
    }

    void charge(size_t bytes) {
        // Compares with what is left instead of adding first, because the sum could overflow.
        // m_used never passes m_budget, so the subtraction cannot wrap: with 10768 allowed and
        // 10000 used, 768 more bytes pass and 769 fail.
        if (bytes > m_budget - m_used) fail("the lists of the save expand far beyond the size of the file");
        m_used += bytes;
    }

    // A List<T>: the first _size entries of _items; _version is ignored.
    const nrbf::Object& listItems(const nrbf::Object& list, size_t& size) const {
        // The array may be longer than the list, as spare capacity is stored too: _size 5 with an
        // array of 8 means the first five entries. A negative size or one beyond the array is
        // refused, so callers can index up to size without further checks.
        int32_t n = int32Member(list, "_size");
        const nrbf::Value& items = member(list, "_items");
        const nrbf::Object* array = m_graph.deref(items);
        if (!array || array->kind != nrbf::ObjectKind::Array) wrongType(list, "_items", "an array");
        if (n < 0 || static_cast<size_t>(n) > m_graph.arrayLength(*array))
            fail("a list claims " + std::to_string(n) + " entries but holds " +
                 std::to_string(m_graph.arrayLength(*array)));
        size = static_cast<size_t>(n);
        return *array;
    }

    std::vector<std::string> stringList(const nrbf::Object& list) {
        size_t size = 0;
        const nrbf::Object& array = listItems(list, size);
        // An array declared with element type Object can also hold strings, so it is let through
        // and each entry is checked for itself in the loop.
        auto type = m_graph.elementType(array).binary;
        if (type != nrbf::BinaryType::String && type != nrbf::BinaryType::Object)
            wrongType(list, "_items", "a string array");
        // The string objects are paid for before reserve, so a large claimed size is refused
        // before memory is taken for it.
        charge(size * sizeof(std::string));
        std::vector<std::string> out;
        out.reserve(size);
        auto values = m_graph.values(array);
        for (size_t i = 0; i < size; ++i) {
            const nrbf::Object* s = m_graph.deref(values[i]);
            if (!s || s->kind != nrbf::ObjectKind::String) fail("entry " + std::to_string(i) + " of a key list is not a string");
            std::string_view text = m_graph.text(*s);
            // Several entries may refer to one string object in the graph, but each gets its own
            // copy here, so the text is charged once per entry and not once per object.
            charge(text.size());
            out.emplace_back(text);
        }
        return out;
    }

    std::vector<bool> boolList(const nrbf::Object& list) {
        size_t size = 0;
        const nrbf::Object& array = listItems(list, size);
        std::vector<bool> out;
        if (m_graph.isPrimitiveArray(array)) {
            if (m_graph.elementType(array).primitive != nrbf::PrimitiveType::Boolean)
                wrongType(list, "_items", "a Boolean array");
            std::string_view packed = m_graph.packedElements(array);
            out.reserve(size);
            // Packed Booleans take one byte each, and any byte other than 0 reads as true. The
            // size was checked against the array length in listItems.
            for (size_t i = 0; i < size; ++i) out.push_back(packed[i] != 0);
            return out;
        }
        // An object array of boxed Booleans is another form of the same list.
        if (m_graph.elementType(array).binary != nrbf::BinaryType::Object) wrongType(list, "_items", "a Boolean array");
        auto values = m_graph.values(array);
        out.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            if (!values[i].is(nrbf::PrimitiveType::Boolean))
                fail("entry " + std::to_string(i) + " of a value list is not a Boolean");
            out.push_back(values[i].asBool());
        }
        return out;
    }

    Dictionary dictionary(const nrbf::Object& root, const char* name) {
        // The dictionary object is required, but either list inside it may be null. A null list
        // leaves its optional unset, which stays distinct from a list with no entries and is
        // encoded as null again. The lengths of keys and values are not compared here.
        const nrbf::Object& d = classMember(root, name, kDictionaryClass);
        Dictionary out;
        if (const nrbf::Object* keys = classTarget(d, "Keys", kStringListClass, true)) out.Keys = stringList(*keys);
        if (const nrbf::Object* values = classTarget(d, "Values", kBooleanListClass, true)) out.Values = boolList(*values);
        return out;
    }

    const nrbf::Graph& m_graph;
    size_t m_budget = 0;
    size_t m_used = 0;
};

// --- the encoder's own form, read directly ---

// Almost every save is one encodeSaveGame() wrote. Such a file is read straight into the record,
// without the intermediate graph: its class records must equal the encoder's byte for byte, its
// ids must be the encoder's numbering, and every value is checked as the general reader checks it
// (lengths against the bytes left, UTF-8, Booleans 0 or 1, list sizes within their arrays, the
// end record last). Anything else, valid or not, is left to the general reader, which decides
// and names the fault; so a file this path takes decodes as the general reader would decode it.
// Holding no graph, it bounds the record at half the general decode's memory.
class EncoderFormReader {
public:
    explicit EncoderFormReader(std::string_view bytes)
        : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_end(m_p + bytes.size()),
          m_budget(bytes.size() * 4) {}

    // Tests run in stream order, and each success moves the read position on. After false the
    // record may be half filled, so the caller has to throw it away; decodeSaveGame does this by
    // decoding afresh.
    bool read(SerializedGame& g) {
        const Form& f = form();
        // One comparison covers the header, the library record and the root's class description,
        // since all of these are the same in every save this build writes.
        if (!run(f.prefix)) return false;
        if (!i32(g.progress) || !run(f.vector) || !single(g.playerPosition.x) || !single(g.playerPosition.y) ||
            !single(g.playerPosition.z) || !boolean(g.isPlayerUnderground))
            return false;
        // Ids in the encoder's order: root 1, library 2, vector -3, then per map its dictionary and lists.
        struct Ids {
            // Zero stands for a list that is null. Real list and array ids start above 4, so the
            // two cannot be confused.
            int32_t keys = 0, values = 0, keysArray = 0, valuesArray = 0;
            int32_t keysSize = 0, valuesSize = 0;
        };
        std::array<Ids, 3> ids;
        // Counts as the encoder does. With all lists present the dictionaries get -4, -7 and -10,
        // the lists 5, 6, 8, 9, 11 and 12, and the counter ends at 13. With no lists it ends at 7.
        int32_t next = 4;
        for (size_t i = 0; i < ids.size(); ++i) {
            // The first dictionary carries its full class record with id -4 built in. The later
            // ones are short records that give their own id and then point back to -4 for the
            // class.
            if (i == 0 ? !run(f.dictionary) : !(byte(1) && is32(-next) && is32(-4))) return false;
            ++next;
            if (!listMember(ids[i].keys, next) || !listMember(ids[i].values, next)) return false;
        }
        // A record without lists (a new game) is a few hundred bytes: the general reader serves.
        if (next == 7) return false;
        if (!boolean(g.isTutorialHidden) || !single(g.musicParam) || !boolean(g.isGameFinished) ||
            !single(g.serializationTime) || !i32(g.version) || !boolean(g.isValid))
            return false;
        // Arrays are numbered only after every list has its id, so this needs a pass of its own.
        // With all lists present they take 13 to 18, and the first key string gets 19.
        for (Ids& d : ids) {
            if (d.keys) d.keysArray = next++;
            if (d.values) d.valuesArray = next++;
        }
        // Zero means that the class of that kind of list has not been described yet. The two kinds
        // are tracked apart because each has its own class record.
        int32_t firstStringList = 0, firstBooleanList = 0;
        for (Ids& d : ids) {
            if (d.keys && !list(d.keys, f.stringList, firstStringList, d.keysArray, d.keysSize)) return false;
            if (d.values && !list(d.values, f.booleanList, firstBooleanList, d.valuesArray, d.valuesSize)) return false;
        }
        auto maps = dictionaries(g);
        for (size_t i = 0; i < ids.size(); ++i) {
            const Ids& d = ids[i];
            // emplace makes the list present even when it holds no entries, so an empty list does
            // not turn into a null one. The string ids run on through next from one map to the
            // following one.
            if (d.keys && !keys(d.keysArray, d.keysSize, next, maps[i]->Keys.emplace())) return false;
            if (d.values && !values(d.valuesArray, d.valuesSize, maps[i]->Values.emplace())) return false;
        }
        // Bytes after the end record also count as a mismatch, and the general reader then decides
        // about them.
        return byte(static_cast<uint8_t>(nrbf::RecordType::MessageEnd)) && m_p == m_end;
    }

private:
    // The fixed records, written once by the same writer the encoder uses; ids of the list
    // records vary, so those are compared around their id.
    struct Form {
        std::string prefix, vector, dictionary, stringList, booleanList;
    };
    // Built on first use and kept, so later reads only compare. Taking the bytes from the real
    // writer keeps them equal to the encoder's output when a layout changes.
    static const Form& form() {
        static const Form f = [] {
            const Layouts& l = layouts();
            Form f;
            nrbf::StreamWriter prefix(f.prefix);
            prefix.header(1);
            prefix.library(Layouts::kLibrary, saveLibraryDisplayName());
            prefix.classRecord(1, l.game);
            // The vector and the first dictionary have the same ids in every save, so these can be
            // part of the fixed bytes. The list records get 0 as a filler that list() leaves out
            // of the comparison.
            nrbf::StreamWriter(f.vector).classRecord(-3, l.vector);
            nrbf::StreamWriter(f.dictionary).classRecord(-4, l.dictionary);
            nrbf::StreamWriter(f.stringList).classRecord(0, l.stringList);
            nrbf::StreamWriter(f.booleanList).classRecord(0, l.booleanList);
            return f;
        }();
        return f;
    }

    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    bool run(std::string_view s) {
        // The length is tested before memcmp so the comparison cannot run past the input. A
        // mismatch leaves the position where it was.
        if (left() < s.size() || std::memcmp(m_p, s.data(), s.size()) != 0) return false;
        m_p += s.size();
        return true;
    }
    bool byte(uint8_t b) {
        // Nothing is consumed on a mismatch, which lets listMember try the null record first and
        // then the reference record on the same byte.
        if (m_p == m_end || *m_p != b) return false;
        ++m_p;
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        // Puts the bytes together low byte first on any machine: 2C 01 00 00 gives 300. Each byte
        // is widened to unsigned before the shift, as shifting a promoted int by 24 could reach
        // its sign bit.
        v = uint32_t{m_p[0]} | uint32_t{m_p[1]} << 8 | uint32_t{m_p[2]} << 16 | uint32_t{m_p[3]} << 24;
        m_p += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool is32(int32_t expected) {
        int32_t v;
        // The four bytes are consumed even when the value differs. That does no harm, because each
        // caller then gives up the whole fast read.
        return i32(v) && v == expected;
    }
    bool single(float& f) {
        uint32_t u;
        if (!u32(u)) return false;
        // Takes over the stored bits without a numeric conversion and without a range test, so
        // infinities and NaN are accepted.
        f = std::bit_cast<float>(u);
        return true;
    }
    bool boolean(bool& b) {
        // Only 0 and 1 pass. Other bytes end the fast path, although Decoder would take any
        // nonzero packed byte as true.
        if (m_p == m_end || *m_p > 1) return false;
        b = *m_p++ != 0;
        return true;
    }
    // A dictionary's list member: null, or a reference to the next id.
    bool listMember(int32_t& id, int32_t& next) {
        // A null member uses up no id: id stays 0 and next is unchanged. A reference must name
        // exactly the next number, so with next at 5 the list gets 5 and the counter moves to 6.
        if (byte(static_cast<uint8_t>(nrbf::RecordType::ObjectNull))) return true;
        if (!byte(static_cast<uint8_t>(nrbf::RecordType::MemberReference)) || !is32(next)) return false;
        id = next++;
        return true;
    }
    // A list record: its class in full the first time (compared around its id), by reference after.
    bool list(int32_t id, const std::string& record, int32_t& first, int32_t array, int32_t& size) {
        if (first) {
            if (!byte(static_cast<uint8_t>(nrbf::RecordType::ClassWithId)) || !is32(id) || !is32(first)) return false;
        } else {
            // Byte 0 of the prepared record is its type and bytes 1 to 4 are the filler id, so the
            // comparison checks the type, reads the real id, and resumes at offset 5.
            if (!byte(static_cast<uint8_t>(record[0])) || !is32(id) ||
                !run(std::string_view(record).substr(5)))
                return false;
            first = id;
        }
        int32_t version;
        // The references and numbers follow in the member order of listLayout. The version value
        // must be there but may be anything, while a negative size is refused before it is later
        // cast to an unsigned count.
        return byte(static_cast<uint8_t>(nrbf::RecordType::MemberReference)) && is32(array) && i32(size) &&
               size >= 0 && i32(version);
    }
    bool charge(size_t bytes) {
        if (bytes > m_budget - m_used) return false;
        m_used += bytes;
        return true;
    }
    // The key strings, ids counting on from `next`; the list holds the first `size`.
    bool keys(int32_t id, int32_t size, int32_t& next, std::vector<std::string>& out) {
        // This count comes from the file, so it is tested before anything is allocated. One type
        // byte, four id bytes and a length byte make the minimum of 6, so 600 bytes left allow at
        // most 100 strings. The object limit is tested by subtracting next, because adding it to
        // the count could overflow.
        int32_t length;
        if (!byte(static_cast<uint8_t>(nrbf::RecordType::ArraySingleString)) || !is32(id) || !i32(length)) return false;
        // A string record takes at least 6 bytes; the general reader's object limit holds too.
        if (length < 0 || static_cast<size_t>(length) > left() / 6 || size > length ||
            length > kMaxObjects - next)
            return false;
        // Charged before reserve, so the budget also bounds the allocation.
        if (!charge(static_cast<size_t>(size) * sizeof(std::string))) return false;
        out.reserve(static_cast<size_t>(size));
        // Runs over the whole array and not just the list's part, since spare entries also take up
        // bytes and ids that must be passed before the next record begins.
        for (int32_t k = 0; k < length; ++k) {
            if (!byte(static_cast<uint8_t>(nrbf::RecordType::BinaryObjectString)) || !is32(next++)) return false;
            std::string_view text;
            if (!lps(text)) return false;
            // Entries past the list's size have been checked as strings but are neither charged
            // nor kept.
            if (k < size) {
                if (!charge(text.size())) return false;
                out.emplace_back(text);
            }
        }
        return true;
    }
    bool values(int32_t id, int32_t size, std::vector<bool>& out) {
        int32_t length;
        if (!byte(static_cast<uint8_t>(nrbf::RecordType::ArraySinglePrimitive)) || !is32(id) || !i32(length) ||
            !byte(static_cast<uint8_t>(nrbf::PrimitiveType::Boolean)))
            return false;
        // Each Boolean takes one byte, so the count may not exceed the bytes left. This is what
        // allows the loop below to index from m_p without a test per byte.
        if (length < 0 || static_cast<size_t>(length) > left() || size > length) return false;
        for (int32_t k = 0; k < length; ++k)
            if (m_p[k] > 1) return false;
        // Only the list's own entries are copied, while the position moves past the whole array,
        // spare entries included.
        out.assign(m_p, m_p + size);
        m_p += length;
        return true;
    }
    // A length-prefixed UTF-8 string (7-bit length, at most 5 bytes and 31 bits).
    bool lps(std::string_view& text) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            if (m_p == m_end) return false;
            uint8_t b = *m_p++;
            // Four bytes have given 28 bits, so a fifth may add only three more to stay within 31.
            // The mask also refuses its continuation bit, so the loop cannot reach a sixth byte.
            if (i == 4 && (b & 0xf8) != 0) return false;
            // Each byte adds seven bits, lowest first: AC 02 gives 44 + (2 << 7) = 300.
            length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (length > left()) return false;
        // The view points into the input and is valid only as long as that is; keys() copies the
        // text into the record.
        text = std::string_view(reinterpret_cast<const char*>(m_p), length);
        if (!nrbf::isValidUtf8(text)) return false;
        m_p += length;
        return true;
    }

    // Must not exceed the reader's own limit, which decodeSaveGameThroughGraph leaves at its
    // default; otherwise files would pass here that the general reader refuses.
    static constexpr int32_t kMaxObjects = int32_t{1} << 20;  // ReadLimits::maxObjects

    // Must stay declared before m_end: members are initialised in order of declaration, and the
    // constructor computes m_end from this pointer.
    const unsigned char* m_p;
    const unsigned char* m_end;
    size_t m_budget;  // 4 bytes per input byte: half the general decode's bound
    size_t m_used = 0;
};

// --- JSON ---

nlohmann::ordered_json floatJson(float f) {
    // JSON has no infinity or NaN, so they become null. jsonFloat accepts only numbers, so a text
    // with such a null cannot be read back.
    if (!std::isfinite(f)) return nullptr;
    // The shortest text that reads back as this float, held as the double of that text, so the
    // JSON shows "0.1" and not the double nearest to 0.1f.
    char buf[32];
    // 0.1f widened directly would be 0.10000000149011612. Going through the text "0.1" gives the
    // double that prints as 0.1 again. Any finite float fits in the buffer.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, end, d);
    (void)ec;
    return d;
}

nlohmann::ordered_json listJson(const Dictionary& d) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Both arrays are created even when the list is null, so the JSON does not tell a null list
    // from an empty one.
    out["Keys"] = nlohmann::ordered_json::array();
    out["Values"] = nlohmann::ordered_json::array();
    if (d.Keys)
        for (const auto& k : *d.Keys) out["Keys"].push_back(k);
    if (d.Values)
        for (bool v : *d.Values) out["Values"].push_back(v);
    return out;
}

using Json = nlohmann::ordered_json;

const Json& field(const Json& object, const char* name, const char* where) {
    // A member whose value is null counts as present. jsonDictionary depends on this to tell a
    // null list from an absent member.
    auto it = object.find(name);
    if (it == object.end()) fail(std::string(where) + " has no member \"" + name + "\"");
    return *it;
}

void onlyMembers(const Json& object, std::initializer_list<const char*> names, const char* where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        // Members are matched by exact name, so a misspelt one is reported and not silently
        // dropped. Whether the known members are present is left to field().
        for (const char* n : names) known = known || it.key() == n;
        if (!known) fail(std::string(where) + " has an unknown member \"" + it.key() + "\"");
    }
}

int32_t jsonInt32(const Json& object, const char* name) {
    const Json& v = field(object, name, "the record");
    // The JSON library keeps parsed non-negative integers as unsigned and negative ones as signed,
    // so each kind has its own range test. 2147483648 fails the second one, and 5.0 is a
    // floating-point number and matches neither; both reach the failure at the end.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        int64_t i = v.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(i);
    } else if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<int32_t>(v.get<uint64_t>());
    }
    fail("\"" + std::string(name) + "\" is not a 32-bit integer");
}

float jsonFloat(const Json& object, const char* name, const char* where) {
    const Json& v = field(object, name, where);
    // Whole numbers are accepted too, so 5 reads the same as 5.0.
    if (!v.is_number()) fail("\"" + std::string(name) + "\" is not a number");
    double d = v.get<double>();
    // Rounds to nearest: values a little past the largest float still give it, the rest give inf.
    auto f = static_cast<float>(d);
    // 1e39, for example, becomes infinity as a float and is refused here, so the record gets
    // finite values only.
    if (!std::isfinite(f)) fail("\"" + std::string(name) + "\" is out of range for a 32-bit float");
    return f;
}

bool jsonBool(const Json& object, const char* name) {
    const Json& v = field(object, name, "the record");
    if (!v.is_boolean()) fail("\"" + std::string(name) + "\" is not true or false");
    return v.get<bool>();
}

Dictionary jsonDictionary(const Json& object, const char* name) {
    const Json& d = field(object, name, "the record");
    if (!d.is_object()) fail("\"" + std::string(name) + "\" is not an object");
    onlyMembers(d, {"Keys", "Values"}, name);
    Dictionary out;
    // Both members have to be present, but either may be null, which leaves that list unset as in
    // the binary form.
    const Json& keys = field(d, "Keys", name);
    const Json& values = field(d, "Values", name);
    if (!keys.is_null()) {
        if (!keys.is_array()) fail("\"" + std::string(name) + ".Keys\" is not an array");
        // Set before the loop, so that [] gives a present list with no entries.
        out.Keys.emplace();
        for (const Json& k : keys) {
            if (!k.is_string()) fail("\"" + std::string(name) + ".Keys\" holds something other than a string");
            out.Keys->push_back(k.get<std::string>());
        }
    }
    if (!values.is_null()) {
        if (!values.is_array()) fail("\"" + std::string(name) + ".Values\" is not an array");
        out.Values.emplace();
        for (const Json& v : values) {
            if (!v.is_boolean()) fail("\"" + std::string(name) + ".Values\" holds something other than true or false");
            out.Values->push_back(v.get<bool>());
        }
    }
    return out;
}

}  // namespace

// Used by the encoder and by the fast reader's prepared prefix, so the two agree. The general
// reader looks only at the part before the comma, so saves with a different version part are still
// read, by the slower way.
std::string saveLibraryDisplayName() {
    return std::string(SEEDLING_LIBRARY_NAME) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

// Ids and sizes are settled in a first pass and the bytes written in a second, and both must visit
// the maps in the same order. Keys and counts are checked in the first pass, so a record that
// cannot be saved throws before any output exists.
std::string encodeSaveGame(const SerializedGame& game) {
    // Written record by record in the reference serializer's own order and numbering: one id
    // counter in order of first encounter, negative for value types; the root with the vector and
    // the dictionaries nested in it, then the lists, then their arrays with the key strings.
    const Layouts& l = layouts();
    const int32_t kLibrary = Layouts::kLibrary;
    const nrbf::ClassLayout &kGame = l.game, &kVector = l.vector, &kDictionary = l.dictionary,
                            &kStringList = l.stringList, &kBooleanList = l.booleanList;
    auto maps = dictionaries(game);
    struct Ids {
        // Zero marks a null list, and the writing pass then puts a null record in its place.
        int32_t dict = 0, keys = 0, values = 0, keysArray = 0, valuesArray = 0;
    };
    std::array<Ids, 3> ids;
    int32_t next = 4;  // 1 root, 2 library, -3 vector
    for (size_t i = 0; i < maps.size(); ++i) {
        // The counter goes up by one and only the sign is changed: the first dictionary gets -4
        // and the next object 5. If the first map has no keys, its values get 5 and the second
        // dictionary -6.
        ids[i].dict = -next++;
        if (maps[i]->Keys) ids[i].keys = next++;
        if (maps[i]->Values) ids[i].values = next++;
    }
    // An allowance for the fixed records. It only sets the first reservation, and the string still
    // grows if they need more.
    size_t bytes = 1024;
    std::array<size_t, 3> keyBytes{};  // exact size of each map's key string records
    for (size_t i = 0; i < maps.size(); ++i) {
        if (maps[i]->Keys) {
            ids[i].keysArray = next++;
            // Called for its check alone; the sizes are cast without a test further down.
            checkedCount(maps[i]->Keys->size());
            for (const auto& k : *maps[i]->Keys) {
                if (!nrbf::isValidUtf8(k)) fail("a key of " + std::string(kDictionaryFields[i]) + " is not valid UTF-8");
                if (k.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                    fail("a key of " + std::string(kDictionaryFields[i]) + " is longer than a save can hold");
                // Type byte and id make 5, so the key "oak" takes 5 + 1 + 3 = 9 bytes. The sum has
                // to be exact, because the writing loop fills this room through a raw pointer with
                // no bounds check.
                keyBytes[i] += 5 + lengthPrefixSize(k.size()) + k.size();
            }
            bytes += keyBytes[i];
        }
        if (maps[i]->Values) {
            ids[i].valuesArray = next++;
            bytes += checkedCount(maps[i]->Values->size());
        }
    }

    std::string out;
    out.reserve(bytes);
    nrbf::StreamWriter w(out);
    w.header(1);
    w.library(kLibrary, saveLibraryDisplayName());
    w.classRecord(1, kGame);
    // From here on values follow without names, so the calls must keep the member order of
    // gameLayout, with the vector's three floats directly after its class record.
    w.int32(game.progress);
    w.classRecord(-3, kVector);
    w.single(game.playerPosition.x);
    w.single(game.playerPosition.y);
    w.single(game.playerPosition.z);
    w.boolean(game.isPlayerUnderground);
    for (size_t i = 0; i < maps.size(); ++i) {
        // The class is described in full once. The other two dictionaries refer back to the first
        // one's id for it.
        if (i == 0) w.classRecord(ids[i].dict, kDictionary);
        else w.classWithId(ids[i].dict, ids[0].dict);
        if (ids[i].keys) w.reference(ids[i].keys);
        else w.null();
        if (ids[i].values) w.reference(ids[i].values);
        else w.null();
    }
    // The remaining plain members come before any list, as the lists are only referenced above and
    // have their own records after the root.
    w.boolean(game.isTutorialHidden);
    w.single(game.musicParam);
    w.boolean(game.isGameFinished);
    w.single(game.serializationTime);
    w.int32(game.version);
    w.boolean(game.isValid);

    // The lists, each class record in full the first time and by reference after.
    int32_t firstStringList = 0, firstBooleanList = 0;
    // The first call for each kind stores its id in first, and later calls name that id in place
    // of the class description. The array written afterwards has exactly size entries, with no
    // spare capacity.
    auto list = [&](int32_t id, const nrbf::ClassLayout& layout, int32_t& first, int32_t array, size_t size) {
        if (first) w.classWithId(id, first);
        else w.classRecord(first = id, layout);
        w.reference(array);
        w.int32(static_cast<int32_t>(size));
        w.int32(0);  // _version
    };
    for (size_t i = 0; i < maps.size(); ++i) {
        if (ids[i].keys) list(ids[i].keys, kStringList, firstStringList, ids[i].keysArray, maps[i]->Keys->size());
        if (ids[i].values)
            list(ids[i].values, kBooleanList, firstBooleanList, ids[i].valuesArray, maps[i]->Values->size());
    }
    // The bulk of the file, the key strings and the Boolean arrays, goes straight into the buffer,
    // sized once: a record call per key costs more than the bytes it writes.
    for (size_t i = 0; i < maps.size(); ++i) {
        if (maps[i]->Keys) {
            w.arraySingleString(ids[i].keysArray, static_cast<int32_t>(maps[i]->Keys->size()));
            // Taken after the array's head is written, so the strings start right behind it.
            size_t at = out.size();
            out.resize(at + keyBytes[i]);
            // The pointer is fetched after resize, which may move the buffer.
            char* p = out.data() + at;
            for (const auto& k : *maps[i]->Keys) {
                *p++ = static_cast<char>(nrbf::RecordType::BinaryObjectString);
                // String ids continue where the first pass stopped and run through the maps in
                // order, as the fast reader expects.
                p = putInt32(p, next++);
                p = putLengthPrefix(p, k.size());
                std::memcpy(p, k.data(), k.size());
                p += k.size();
            }
        }
        if (maps[i]->Values) {
            const std::vector<bool>& values = *maps[i]->Values;
            // Given no contents, the call supplies the record's head with the full length, and the
            // value bytes are appended below.
            w.arraySinglePrimitive(ids[i].valuesArray, nrbf::PrimitiveType::Boolean,
                                   static_cast<int32_t>(values.size()), {});
            size_t at = out.size();
            out.resize(at + values.size());
            char* p = out.data() + at;
            // The elements are packed and have no bytes to copy from, so each is written out as a
            // single 0 or 1.
            for (bool v : values) *p++ = v ? 1 : 0;
        }
    }
    w.end();
    return out;
}

SerializedGame decodeSaveGame(std::string_view bytes) {
    // A larger input skips the fast path and goes to the general reader, whose input limit then
    // reports it.
    if (bytes.size() <= kMaxSaveFileBytes) {
        SerializedGame g;
        if (EncoderFormReader(bytes).read(g)) return g;
    }
    return decodeSaveGameThroughGraph(bytes);
}

SerializedGame decodeSaveGameThroughGraph(std::string_view bytes) {
    // The encoder's form uses five classes, one library and at most twelve members per class, so
    // these bounds leave room for other layouts while keeping hostile or damaged counts small.
    nrbf::ReadLimits limits;
    limits.maxInputBytes = kMaxSaveFileBytes;
    limits.maxDepth = 16;
    limits.maxMembers = 64;
    limits.maxLayouts = 64;
    limits.maxLibraries = 16;
    nrbf::ReadResult r = nrbf::readNrbfView(bytes, limits);  // `bytes` outlives the decode
    if (!r.ok()) fail("damaged save data " + r.describe());
    // The record receives copies of the strings, so it stays valid after the graph and the input
    // are gone.
    return Decoder(*r.graph, bytes.size()).run();
}

std::string toJson(const SerializedGame& g) {
    // The ordered JSON type keeps members in the order they are added, so the text follows the
    // order of the record.
    Json j = Json::object();
    j["progress"] = g.progress;
    j["playerPosition"] = {{"x", floatJson(g.playerPosition.x)},
                           {"y", floatJson(g.playerPosition.y)},
                           {"z", floatJson(g.playerPosition.z)}};
    j["isPlayerUnderground"] = g.isPlayerUnderground;
    auto maps = dictionaries(g);
    for (size_t i = 0; i < maps.size(); ++i) j[kDictionaryFields[i]] = listJson(*maps[i]);
    j["isTutorialHidden"] = g.isTutorialHidden;
    j["musicParam"] = floatJson(g.musicParam);
    j["isGameFinished"] = g.isGameFinished;
    j["serializationTime"] = floatJson(g.serializationTime);
    j["version"] = g.version;
    j["isValid"] = g.isValid;
    // A key that is not valid UTF-8 gets replacement characters here, where the default handler
    // would throw. encodeSaveGame refuses such a key instead.
    return j.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

SerializedGame fromJson(std::string_view text) {
    std::string error;
    auto parsed = engine::parseJson(text, "", error);
    if (!parsed) fail("not valid JSON (" + error + ")");
    Json j = std::move(*parsed);
    if (!j.is_object()) fail("the JSON is not an object");
    // Unknown members are refused first, and the reads below then require every listed one, so the
    // text must hold exactly this set.
    onlyMembers(j,
                {"progress", "playerPosition", "isPlayerUnderground", "plantUnlocked", "plantHinted", "isTriggered",
                 "isTutorialHidden", "musicParam", "isGameFinished", "serializationTime", "version", "isValid"},
                "the record");
    SerializedGame g;
    g.progress = jsonInt32(j, "progress");
    const Json& p = field(j, "playerPosition", "the record");
    if (!p.is_object()) fail("\"playerPosition\" is not an object");
    onlyMembers(p, {"x", "y", "z"}, "playerPosition");
    g.playerPosition = {jsonFloat(p, "x", "playerPosition"), jsonFloat(p, "y", "playerPosition"),
                        jsonFloat(p, "z", "playerPosition")};
    g.isPlayerUnderground = jsonBool(j, "isPlayerUnderground");
    auto maps = dictionaries(g);
    // Fills the maps in g through the pointers, using the same member names as the binary form.
    for (size_t i = 0; i < maps.size(); ++i) *maps[i] = jsonDictionary(j, kDictionaryFields[i]);
    g.isTutorialHidden = jsonBool(j, "isTutorialHidden");
    g.musicParam = jsonFloat(j, "musicParam", "the record");
    g.isGameFinished = jsonBool(j, "isGameFinished");
    g.serializationTime = jsonFloat(j, "serializationTime", "the record");
    g.version = jsonInt32(j, "version");
    g.isValid = jsonBool(j, "isValid");
    return g;
}

SaveReadResult readSaveFile(const std::filesystem::path& path) {
    SaveReadResult r;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // Lets the caller tell an absent save from one that is there but cannot be read; error is
        // set in both cases.
        r.missing = true;
        r.error = path.string() + " does not exist";
        return r;
    }
    auto size = std::filesystem::file_size(path, ec);
    // This early test can name the actual size. If the size cannot be determined, reading goes on,
    // and the same limit is passed to the read, which also covers a file that has grown in the
    // meantime.
    if (!ec && size > kMaxSaveFileBytes) {
        r.error = path.string() + " is " + std::to_string(size) + " bytes, too large for a save file";
        return r;
    }
    engine::FileRead bytes = engine::readFileChecked(path, kMaxSaveFileBytes);
    if (!bytes) {
        r.error = bytes.failure == engine::ReadFailure::NotRegular ? bytes.error : "cannot read " + path.string();
        return r;
    }
    try {
        // The game is assigned only when decoding succeeds. On an exception r.game stays as it was
        // and error gets the reason.
        r.game = decodeSaveGame(*bytes.bytes);
    } catch (const std::exception& e) {
        r.error = path.string() + ": " + e.what();
    }
    return r;
}

std::string writeSaveFile(const std::filesystem::path& path, const SerializedGame& game) {
    std::string bytes;
    try {
        // The whole save is encoded in memory before the file is touched, so a record that fails
        // to encode leaves an existing save as it was.
        bytes = encodeSaveGame(game);
    } catch (const std::exception& e) {
        return "cannot save " + path.string() + ": " + e.what();
    }
    return engine::writeFileAtomic(path, bytes);
}

std::string writeJsonCopy(const std::filesystem::path& path, const SerializedGame& game) {
    return engine::writeFileAtomic(path, toJson(game));
}

std::string writeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game) {
    // An empty string means success. The binary save goes first and its failure stops the JSON
    // copy; if only the copy fails, its error is returned although the new save is already in
    // place.
    if (std::string e = writeSaveFile(dir / kSaveFileName, game); !e.empty()) return e;
    return writeJsonCopy(dir / kJsonCopyFileName, game);
}
