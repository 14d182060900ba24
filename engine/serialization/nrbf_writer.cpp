/*
 * Walks a graph from its root and turns what it reaches into one complete stream. An object met
 * for the first time is either nested at that spot or queued for the top level, and run() empties
 * the queue first in, first out. m_state keeps an object from being written twice, while the
 * layout and library tables decide whether metadata goes out in full or by id. Objects that
 * nothing reachable refers to are left out.
 */
#include "engine/serialization/nrbf_writer.h"

#include <deque>
#include <optional>
#include <vector>

#include "engine/serialization/nrbf_reader.h"
#include "engine/serialization/nrbf_stream_writer.h"

namespace engine::nrbf {
namespace {

// State for a single stream. The tables are sized once from the graph and indexed by position, so
// the graph must not change while run() works.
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
        m_out.header(m_graph.rootId());
        m_state[indexOf(root)] = kQueued;
        writeObject(*root);
        // Writing an object can queue more, so the loop ends once no newly met object is left.
        while (!m_queue.empty()) {
            const Object* next = m_queue.front();
            m_queue.pop_front();
            writeObject(*next);
        }
        m_out.end();
    }

private:
    // State 0 means not met yet. Either of these values makes a further use a plain reference.
    static constexpr uint8_t kQueued = 1, kWritten = 2;
    // Taken from the reader's default limits, so that default reading accepts the nesting written
    // here.
    static constexpr uint32_t kMaxDepth = ReadLimits{}.maxDepth;

    // Works by pointer distance, so o must point into the graph's own object array.
    uint32_t indexOf(const Object* o) const { return static_cast<uint32_t>(o - m_graph.objects().data()); }

    void library(int32_t id) {
        // The last library matched has already been written, so the search can be skipped.
        if (m_lastLibrary == id) return;  // classes of one library tend to come together
        const auto& libs = m_graph.libraries();
        for (size_t i = 0; i < libs.size(); ++i) {
            if (libs[i].id != id) continue;
            if (!m_libraryWritten[i]) {
                m_libraryWritten[i] = true;
                m_out.library(id, libs[i].name);
            }
            m_lastLibrary = id;
            return;
        }
        throw WriteError("library " + std::to_string(id) + " is not in the graph");
    }

    void writeObject(const Object& o) {
        // Marked before the contents go out, so a cycle leading back here becomes a reference
        // instead of endless recursion.
        m_state[indexOf(&o)] = kWritten;
        switch (o.kind) {
            case ObjectKind::String: m_out.string(o.id, m_graph.text(o)); break;
            case ObjectKind::Array: writeArray(o); break;
            case ObjectKind::Class: writeClass(o); break;
        }
    }

    void writeClass(const Object& o) {
        const ClassLayout& layout = m_graph.layout(o);
        // Must come before the class record, which holds just the library's id.
        if (!layout.system) library(layout.libraryId);
        // The first object of a layout carries the metadata and lends its id to the rest. If
        // objects 5 and 9 share a layout, 5 gets the full record and 9 a short one naming 5.
        if (m_layoutWritten[o.type]) {
            m_out.classWithId(o.id, m_layoutOwner[o.type]);
        } else {
            m_layoutWritten[o.type] = true;
            m_layoutOwner[o.type] = o.id;
            m_out.classRecord(o.id, layout);
        }
        auto values = m_graph.values(o);
        for (size_t i = 0; i < values.size(); ++i) {
            const Member& m = layout.members[i];
            // A bare value has no type byte, so one of the wrong width would shift everything
            // after it for the reader; hence the check. Members of other types, and those of
            // untyped layouts, go out as records.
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

    void primitive(const Value& v) {
        if (v.type == PrimitiveType::Decimal) m_out.decimal(m_graph.decimalText(v));
        else m_out.primitive(v);
    }

    void writeArray(const Object& o) {
        const TypeInfo& type = m_graph.elementType(o);
        auto length = static_cast<int32_t>(m_graph.arrayLength(o));
        if (type.binary == BinaryType::Primitive) {
            // Char elements vary in width as UTF-8, so the header goes out with no packed data and
            // the elements follow one by one.
            if (type.primitive == PrimitiveType::Char) {
                m_out.arraySinglePrimitive(o.id, type.primitive, length, {});
                for (int32_t i = 0; i < length; ++i) m_out.primitive(m_graph.element(o, static_cast<size_t>(i)));
            } else {
                m_out.arraySinglePrimitive(o.id, type.primitive, length, m_graph.packedElements(o));
            }
            return;
        }
        if (type.binary == BinaryType::String) m_out.arraySingleString(o.id, length);
        else if (type.binary == BinaryType::Object) m_out.arraySingleObject(o.id, length);
        else m_out.binaryArray(o.id, type, length);
        auto values = m_graph.values(o);
        for (size_t i = 0; i < values.size();) {
            // Neighbouring nulls share one record: A, null, null, null, B gives A, a run of 3,
            // then B. Class members do not pass here and get one null record each.
            if (values[i].isNull()) {
                size_t run = 1;
                while (i + run < values.size() && values[i + run].isNull()) ++run;
                m_out.nulls(static_cast<uint32_t>(run));
                i += run;
                continue;
            }
            valueRecord(values[i++]);
        }
    }

    void valueRecord(const Value& v) {
        switch (v.kind) {
            case Value::Kind::Null: m_out.null(); return;
            case Value::Kind::Primitive:
                if (v.type == PrimitiveType::Decimal) {
                    m_out.typedDecimal(m_graph.decimalText(v));
                    return;
                }
                m_out.typedPrimitive(v);
                return;
            case Value::Kind::Reference: break;
        }
        const Object* target = m_graph.find(v.ref);
        if (!target) throw WriteError("a reference to object " + std::to_string(v.ref) + ", which is not in the graph");
        // Stays valid through the nested write below, since m_state is never resized.
        uint8_t& state = m_state[indexOf(target)];
        // Nested in place, unless that would nest deeper than a reader accepts; then the object
        // goes to the top level like any other, which the format allows for value types too.
        if (state == 0 && (target->kind == ObjectKind::String || target->inlineValue) && m_depth < kMaxDepth) {
            // Back to its old value after the call, so queued objects start again at depth 0. With
            // a limit of 32, an object at depth 32 sends its strings and inline values to the
            // queue.
            ++m_depth;
            writeObject(*target);
            --m_depth;
            return;
        }
        if (state == 0) {
            // Marked on queueing rather than on writing, so a second reference met before its turn
            // does not queue it again.
            state = kQueued;
            m_queue.push_back(target);
        }
        m_out.reference(v.ref);
    }

    const Graph& m_graph;
    StreamWriter m_out;
    std::vector<uint8_t> m_state;
    std::vector<int32_t> m_layoutOwner;
    std::vector<bool> m_layoutWritten;
    std::vector<bool> m_libraryWritten;
    std::deque<const Object*> m_queue;
    uint32_t m_depth = 0;  // objects nested around the one being written
    std::optional<int32_t> m_lastLibrary;
};

}  // namespace

// If a WriteError is thrown, out keeps the bytes appended so far.
void writeNrbf(const Graph& graph, std::string& out) { Writer(graph, out).run(); }

std::string writeNrbf(const Graph& graph) {
    std::string out;
    writeNrbf(graph, out);
    return out;
}

}  // namespace engine::nrbf
