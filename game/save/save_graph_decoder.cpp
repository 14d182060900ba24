// decodeSaveGameThroughGraph: any MS-NRBF form of the record, read by the general stream reader
// into a graph and mapped onto the record with the expectations of its classes.

#include "game/save/save_codec.h"

#include "engine/serialization/nrbf_reader.h"
#include "game/save/save_layout.h"

namespace game {

using namespace save_layout;

namespace {

// Follows the record's graph with the expectations of its classes; every fault names the field.
class Decoder {
public:
    // The whole decode, graph and record together, stays within 8 bytes per input byte plus a
    // small constant, so strings shared by many keys cannot multiply a small file.
    Decoder(const nrbf::Graph& graph, size_t inputSize) : m_graph(graph) {
        // For a file of 1,000 bytes the limit is 8,000 + 32,768 = 40,768; a graph holding 30,000
        // of that leaves 10,768 for the lists. A graph already over the limit leaves 0, and then
        // the first charge above zero fails.
        size_t limit = inputSize * 8 + (32u << 10);
        size_t held = graph.memoryBytes();
        m_budget = held < limit ? limit - held : 0;
    }

    // The order matters: the root's class and library come first, so a foreign file is refused by
    // name, then checkClasses() vets every object, and only then are members read. Members are
    // found by name, so their order in the stream has no effect on the result.
    SerializedGame run() {
        const nrbf::Object& root = *m_graph.root();
        if (root.kind != nrbf::ObjectKind::Class || m_graph.className(root) != kGameClass)
            fail("the root object is " + describe(root) + ", not a SerializedGame");
        // The same class name from another build or program is not our record.
        if (!isGameLibrary(root)) fail("the root object is a SerializedGame " + foreignLibrary(root));
        checkClasses();
        SerializedGame g;
        g.progress = int32Member(root, "progress");
        const nrbf::Object& position = classMember(root, "playerPosition", kVectorClass);
        g.playerPosition = {singleMember(position, "x"), singleMember(position, "y"), singleMember(position, "z")};
        g.isPlayerUnderground = boolMember(root, "isPlayerUnderground");
        auto maps = dictionaries(g);
        // dictionaries() and kDictionaryFields must list the three maps in the same order, since
        // the index alone pairs a map with its field name.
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
        if (layout.system) return false;
        std::string_view name = m_graph.libraryName(layout.libraryId);
        return name.substr(0, name.find(',')) == saveLibraryName();
    }

    // "of library \"X\", not of \"<ours>\"", for a class of ours found in another library.
    std::string foreignLibrary(const nrbf::Object& o) const {
        const auto& layout = m_graph.layout(o);
        std::string found = layout.system ? "the system library"
                                          : "library \"" + std::string(m_graph.libraryName(layout.libraryId)) + "\"";
        return "of " + found + ", not of \"" + saveLibraryDisplayName() + "\"";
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
        // This walks the whole object table, not just what the root reaches. classTarget() later
        // compares class names alone and relies on the libraries having been checked here.
        for (const nrbf::Object& o : m_graph.objects()) {
            if (o.kind != nrbf::ObjectKind::Class) continue;
            std::string_view name = m_graph.className(o);
            bool ours = name == kGameClass || name == kVectorClass || name == kDictionaryClass;
            bool system = name == kStringListClass || name == kBooleanListClass;
            if (ours && !isGameLibrary(o))
                fail("the stream holds an object of class \"" + std::string(name) + "\" " + foreignLibrary(o));
            // A list class passes only when it comes from the system library; the same name under
            // any other library is refused here.
            if (!ours && !(system && m_graph.layout(o).system))
                fail("the stream holds an object of class \"" + std::string(name) + "\", which a save does not use");
        }
    }

    const nrbf::Value& member(const nrbf::Object& o, const char* name) const {
        // A null pointer means the class has no such member. A member that is present but holds
        // null is returned as a value, and the callers judge it.
        const nrbf::Value* v = m_graph.member(o, name);
        if (!v) fail(std::string(m_graph.className(o)) + " has no member \"" + name + "\"");
        return *v;
    }

    [[noreturn]] void wrongType(const nrbf::Object& o, const char* name, const char* expected) const {
        fail("member \"" + std::string(name) + "\" of " + std::string(m_graph.className(o)) + " is not " + expected);
    }

    int32_t int32Member(const nrbf::Object& o, const char* name) const {
        const nrbf::Value& v = member(o, name);
        // The type must match exactly and nothing is converted: a member stored as an Int64 is
        // refused even if its number would fit.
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
        // Null is settled before the reference is followed. With `nullable` false the result is
        // never nullptr, because wrongType() does not return; classMember() depends on that when
        // it dereferences.
        const nrbf::Value& v = member(o, name);
        if (v.isNull() && nullable) return nullptr;
        const nrbf::Object* target = m_graph.deref(v);
        if (!target || target->kind != nrbf::ObjectKind::Class || m_graph.className(*target) != cls)
            wrongType(o, name, ("a " + cls).c_str());
        return target;
    }
    const nrbf::Object& classMember(const nrbf::Object& o, const char* name, const std::string& cls) const {
        return *classTarget(o, name, cls, false);
    }

    void charge(size_t bytes) {
        // m_used never exceeds m_budget, so the subtraction cannot wrap, whereas adding `bytes` to
        // m_used first could overflow. With a budget of 10,000 and 9,000 used, a charge of 1,200
        // fails against the 1,000 left.
        if (bytes > m_budget - m_used) fail("the lists of the save expand far beyond the size of the file");
        m_used += bytes;
    }

    // A List<T>: the first _size entries of _items; _version is ignored.
    const nrbf::Object& listItems(const nrbf::Object& list, size_t& size) const {
        int32_t n = int32Member(list, "_size");
        const nrbf::Value& items = member(list, "_items");
        const nrbf::Object* array = m_graph.deref(items);
        if (!array || array->kind != nrbf::ObjectKind::Array) wrongType(list, "_items", "an array");
        // An array longer than _size is normal, being a list's spare capacity: _size 3 over 4
        // items reads the first 3, while _size 5 over 4 items fails. Callers may therefore index
        // up to `size` without checking again.
        if (n < 0 || static_cast<size_t>(n) > m_graph.arrayLength(*array))
            fail("a list claims " + std::to_string(n) + " entries but holds " +
                 std::to_string(m_graph.arrayLength(*array)));
        size = static_cast<size_t>(n);
        return *array;
    }

    std::vector<std::string> stringList(const nrbf::Object& list) {
        size_t size = 0;
        const nrbf::Object& array = listItems(list, size);
        auto type = m_graph.elementType(array).binary;
        // An Object array is accepted too, because each entry used is checked to be a string
        // below.
        if (type != nrbf::BinaryType::String && type != nrbf::BinaryType::Object)
            wrongType(list, "_items", "a string array");
        // The charge comes before the reserve, so an oversized list is refused before its memory
        // is taken. The stream format can write a long run of nulls in a few bytes, so an array's
        // length says little about the file's size.
        charge(size * sizeof(std::string));
        std::vector<std::string> out;
        out.reserve(size);
        auto values = m_graph.values(array);
        for (size_t i = 0; i < size; ++i) {
            const nrbf::Object* s = m_graph.deref(values[i]);
            if (!s || s->kind != nrbf::ObjectKind::String)
                fail("entry " + std::to_string(i) + " of a key list is not a string");
            std::string_view text = m_graph.text(*s);
            // Each entry pays for its own copy, even when many refer to one string object. In a
            // file of 2,000 bytes the limit is 48,768, so a shared string of 1,000 bytes is
            // refused at the 49th copy at the latest.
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
            // Packed elements take one byte each in the file, so this list cannot outgrow its
            // input and is not charged. The index stays in range because listItems() has held
            // `size` to the array's length.
            std::string_view packed = m_graph.packedElements(array);
            out.reserve(size);
            for (size_t i = 0; i < size; ++i) out.push_back(packed[i] != 0);
            return out;
        }
        // An object array of boxed Booleans is another form of the same list.
        if (m_graph.elementType(array).binary != nrbf::BinaryType::Object) wrongType(list, "_items", "a Boolean array");
        auto values = m_graph.values(array);
        out.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            // A null entry fails here as well; it is not read as false.
            if (!values[i].is(nrbf::PrimitiveType::Boolean))
                fail("entry " + std::to_string(i) + " of a value list is not a Boolean");
            out.push_back(values[i].asBool());
        }
        return out;
    }

    // The dictionary itself must be present, but either list may be null, which leaves its
    // optional empty and so distinct from a list with no entries. The two lengths are not compared
    // here.
    Dictionary dictionary(const nrbf::Object& root, const char* name) {
        const nrbf::Object& d = classMember(root, name, kDictionaryClass);
        Dictionary out;
        if (const nrbf::Object* keys = classTarget(d, "Keys", kStringListClass, true)) out.Keys = stringList(*keys);
        if (const nrbf::Object* values = classTarget(d, "Values", kBooleanListClass, true))
            out.Values = boolList(*values);
        return out;
    }

    // Held by reference, so the graph must outlive the Decoder.
    const nrbf::Graph& m_graph;
    size_t m_budget = 0;
    size_t m_used = 0;
};

}  // namespace

SerializedGame decodeSaveGameThroughGraph(std::string_view bytes) {
    // These limits are well above what the record needs, which is five classes with at most twelve
    // members in one, and they stop an unrelated or damaged stream early.
    nrbf::ReadLimits limits;
    limits.maxInputBytes = kMaxSaveFileBytes;
    limits.maxDepth = 16;
    limits.maxMembers = 64;
    limits.maxLayouts = 64;
    limits.maxLibraries = 16;
    nrbf::ReadResult r = nrbf::readNrbfView(bytes, limits);  // `bytes` outlives the decode
    if (!r.ok()) fail("damaged save data " + r.describe());
    // The graph exists only when r.ok() held. The record returned owns copies of its strings, so
    // it needs neither the graph nor `bytes` afterwards.
    return Decoder(*r.graph, bytes.size()).run();
}

}  // namespace game
