#include "engine/serialization/nrbf_writer.h"

#include <deque>
#include <vector>

namespace engine::nrbf {
namespace {

class Writer {
public:
    Writer(const Graph& graph, std::string& out)
        : m_graph(graph),
          m_out(out),
          m_state(graph.objects().size(), 0),
          m_layoutOwner(graph.layouts().size(), 0),
          m_layoutWritten(graph.layouts().size(), false),
          m_libraryWritten(graph.libraries().size(), false) {}

    void run() {
        const Object* root = m_graph.root();
        if (!root) throw WriteError("the graph has no root object");
        byte(RecordType::SerializedStreamHeader);
        i32(m_graph.rootId());
        i32(-1);  // header id
        i32(1);
        i32(0);
        m_state[indexOf(root)] = kQueued;
        writeObject(*root);
        while (!m_queue.empty()) {
            const Object* next = m_queue.front();
            m_queue.pop_front();
            writeObject(*next);
        }
        byte(RecordType::MessageEnd);
    }

private:
    static constexpr uint8_t kQueued = 1, kWritten = 2;

    uint32_t indexOf(const Object* o) const { return static_cast<uint32_t>(o - m_graph.objects().data()); }

    void byte(RecordType t) { m_out.push_back(static_cast<char>(t)); }
    void u8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void raw(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) m_out.push_back(static_cast<char>(v >> (8 * i)));
    }
    void i32(int32_t v) { raw(static_cast<uint32_t>(v), 4); }
    void lps(std::string_view s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = n & 0x7f;
            n >>= 7;
            u8(n ? (b | 0x80) : b);
        } while (n);
        m_out.append(s);
    }

    void primitive(const Value& v) {
        if (v.type == PrimitiveType::Char) {
            uint32_t cp = static_cast<uint32_t>(v.bits);
            if (cp < 0x80) u8(cp);
            else if (cp < 0x800) { u8(0xc0 | (cp >> 6)); u8(0x80 | (cp & 0x3f)); }
            else if (cp < 0x10000) { u8(0xe0 | (cp >> 12)); u8(0x80 | ((cp >> 6) & 0x3f)); u8(0x80 | (cp & 0x3f)); }
            else { u8(0xf0 | (cp >> 18)); u8(0x80 | ((cp >> 12) & 0x3f)); u8(0x80 | ((cp >> 6) & 0x3f)); u8(0x80 | (cp & 0x3f)); }
        } else if (v.type == PrimitiveType::Decimal) {
            lps(m_graph.decimalText(v));
        } else {
            size_t n = primitiveSize(v.type);
            if (!n) throw WriteError(std::string("a value of type ") + primitiveName(v.type) + " cannot be written");
            raw(v.bits, n);
        }
    }

    void library(int32_t id) {
        const auto& libs = m_graph.libraries();
        for (size_t i = 0; i < libs.size(); ++i) {
            if (libs[i].id != id) continue;
            if (m_libraryWritten[i]) return;
            m_libraryWritten[i] = true;
            byte(RecordType::BinaryLibrary);
            i32(id);
            lps(libs[i].name);
            return;
        }
        throw WriteError("library " + std::to_string(id) + " is not in the graph");
    }

    void typeInfo(const TypeInfo& t) {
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

    void writeObject(const Object& o) {
        m_state[indexOf(&o)] = kWritten;
        switch (o.kind) {
        case ObjectKind::String:
            byte(RecordType::BinaryObjectString);
            i32(o.id);
            lps(m_graph.text(o));
            break;
        case ObjectKind::Array: writeArray(o); break;
        case ObjectKind::Class: writeClass(o); break;
        }
    }

    void writeClass(const Object& o) {
        const ClassLayout& layout = m_graph.layout(o);
        if (!layout.system) library(layout.libraryId);
        if (m_layoutWritten[o.type]) {
            byte(RecordType::ClassWithId);
            i32(o.id);
            i32(m_layoutOwner[o.type]);
        } else {
            m_layoutWritten[o.type] = true;
            m_layoutOwner[o.type] = o.id;
            RecordType t = layout.system ? (layout.hasTypes ? RecordType::SystemClassWithMembersAndTypes
                                                            : RecordType::SystemClassWithMembers)
                                         : (layout.hasTypes ? RecordType::ClassWithMembersAndTypes
                                                            : RecordType::ClassWithMembers);
            byte(t);
            i32(o.id);
            lps(layout.name);
            i32(static_cast<int32_t>(layout.members.size()));
            for (const Member& m : layout.members) lps(m.name);
            if (layout.hasTypes) {
                for (const Member& m : layout.members) u8(static_cast<uint8_t>(m.type.binary));
                for (const Member& m : layout.members) typeInfo(m.type);
            }
            if (!layout.system) i32(layout.libraryId);
        }
        auto values = m_graph.values(o);
        for (size_t i = 0; i < values.size(); ++i) {
            const Member& m = layout.members[i];
            if (layout.hasTypes && m.type.binary == BinaryType::Primitive) {
                if (!values[i].is(m.type.primitive))
                    throw WriteError("member \"" + m.name + "\" of \"" + layout.name + "\" needs a " +
                                     primitiveName(m.type.primitive));
                primitive(values[i]);
            } else {
                valueRecord(values[i]);
            }
        }
    }

    void writeArray(const Object& o) {
        const TypeInfo& type = m_graph.elementType(o);
        size_t length = m_graph.arrayLength(o);
        if (type.binary == BinaryType::Primitive) {
            byte(RecordType::ArraySinglePrimitive);
            i32(o.id);
            i32(static_cast<int32_t>(length));
            u8(static_cast<uint8_t>(type.primitive));
            if (type.primitive == PrimitiveType::Char) {
                for (size_t i = 0; i < length; ++i) primitive(m_graph.element(o, i));
            } else {
                m_out.append(m_graph.packedElements(o));  // already little-endian
            }
            return;
        }
        if (type.binary == BinaryType::String || type.binary == BinaryType::Object) {
            byte(type.binary == BinaryType::String ? RecordType::ArraySingleString : RecordType::ArraySingleObject);
            i32(o.id);
            i32(static_cast<int32_t>(length));
        } else {
            byte(RecordType::BinaryArray);
            i32(o.id);
            u8(0);  // single
            i32(1);
            i32(static_cast<int32_t>(length));
            u8(static_cast<uint8_t>(type.binary));
            typeInfo(type);
        }
        auto values = m_graph.values(o);
        for (size_t i = 0; i < values.size();) {
            if (values[i].isNull()) {
                size_t run = 1;
                while (i + run < values.size() && values[i + run].isNull()) ++run;
                if (run == 1) {
                    byte(RecordType::ObjectNull);
                } else if (run < 256) {
                    byte(RecordType::ObjectNullMultiple256);
                    u8(static_cast<uint8_t>(run));
                } else {
                    byte(RecordType::ObjectNullMultiple);
                    i32(static_cast<int32_t>(run));
                }
                i += run;
                continue;
            }
            valueRecord(values[i++]);
        }
    }

    void valueRecord(const Value& v) {
        switch (v.kind) {
        case Value::Kind::Null: byte(RecordType::ObjectNull); return;
        case Value::Kind::Primitive:
            byte(RecordType::MemberPrimitiveTyped);
            u8(static_cast<uint8_t>(v.type));
            primitive(v);
            return;
        case Value::Kind::Reference: break;
        }
        const Object* target = m_graph.find(v.ref);
        if (!target) throw WriteError("a reference to object " + std::to_string(v.ref) + ", which is not in the graph");
        uint8_t& state = m_state[indexOf(target)];
        if (state == 0 && (target->kind == ObjectKind::String || target->inlineValue)) {
            writeObject(*target);
            return;
        }
        if (state == 0) {
            state = kQueued;
            m_queue.push_back(target);
        }
        byte(RecordType::MemberReference);
        i32(v.ref);
    }

    const Graph& m_graph;
    std::string& m_out;
    std::vector<uint8_t> m_state;
    std::vector<int32_t> m_layoutOwner;
    std::vector<bool> m_layoutWritten;
    std::vector<bool> m_libraryWritten;
    std::deque<const Object*> m_queue;
};

}  // namespace

void writeNrbf(const Graph& graph, std::string& out) { Writer(graph, out).run(); }

std::string writeNrbf(const Graph& graph) {
    std::string out;
    writeNrbf(graph, out);
    return out;
}

}  // namespace engine::nrbf
