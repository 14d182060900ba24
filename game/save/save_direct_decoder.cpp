// decodeSaveGame: the shortcut for files in the encoder's own form, and the general reader for
// everything else.

#include "game/save/save_codec.h"

#include "engine/serialization/byte_cursor.h"
#include "engine/serialization/nrbf_stream_writer.h"
#include "game/save/save_layout.h"

namespace game {

using namespace save_layout;

namespace {

// Almost every save is one encodeSaveGame() wrote. Such a file is read straight into the record,
// without the intermediate graph: its class records must equal the encoder's byte for byte, its
// ids must be the encoder's numbering, and every value is checked as the general reader checks it
// (lengths against the bytes left, UTF-8, Booleans 0 or 1, list sizes within their arrays, the
// end record last). Anything else, valid or not, is left to the general reader, which decides
// and names the fault; so a file this path takes decodes as the general reader would decode it.
// Holding no graph, it bounds the record at half the general decode's memory.
class EncoderFormReader {
public:
    explicit EncoderFormReader(std::string_view bytes) : m_in(bytes), m_budget(bytes.size() * 4) {}

    bool read(SerializedGame& g) {
        const Form& f = form();
        if (!run(f.prefix)) return false;
        if (!i32(g.progress) || !run(f.vector) || !single(g.playerPosition.x) || !single(g.playerPosition.y) ||
            !single(g.playerPosition.z) || !boolean(g.isPlayerUnderground))
            return false;
        // Ids in the encoder's order: root 1, library 2, vector -3, then per map its dictionary and lists.
        struct Ids {
            int32_t keys = 0, values = 0, keysArray = 0, valuesArray = 0;
            int32_t keysSize = 0, valuesSize = 0;
        };
        std::array<Ids, 3> ids;
        int32_t next = 4;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i == 0 ? !run(f.dictionary) : !(byte(1) && is32(-next) && is32(-4))) return false;
            ++next;
            if (!listMember(ids[i].keys, next) || !listMember(ids[i].values, next)) return false;
        }
        // A record without lists (a new game) is a few hundred bytes: the general reader serves.
        if (next == 7) return false;
        if (!boolean(g.isTutorialHidden) || !single(g.musicParam) || !boolean(g.isGameFinished) ||
            !single(g.serializationTime) || !i32(g.version) || !boolean(g.isValid))
            return false;
        for (Ids& d : ids) {
            if (d.keys) d.keysArray = next++;
            if (d.values) d.valuesArray = next++;
        }
        int32_t firstStringList = 0, firstBooleanList = 0;
        for (Ids& d : ids) {
            if (d.keys && !list(d.keys, f.stringList, firstStringList, d.keysArray, d.keysSize)) return false;
            if (d.values && !list(d.values, f.booleanList, firstBooleanList, d.valuesArray, d.valuesSize)) return false;
        }
        auto maps = dictionaries(g);
        for (size_t i = 0; i < ids.size(); ++i) {
            const Ids& d = ids[i];
            if (d.keys && !keys(d.keysArray, d.keysSize, next, maps[i]->Keys.emplace())) return false;
            if (d.values && !values(d.valuesArray, d.valuesSize, maps[i]->Values.emplace())) return false;
        }
        return byte(static_cast<uint8_t>(nrbf::RecordType::MessageEnd)) && m_in.atEnd();
    }

private:
    // The fixed records, written once by the same writer the encoder uses; ids of the list
    // records vary, so those are compared around their id.
    struct Form {
        std::string prefix, vector, dictionary, stringList, booleanList;
    };
    static const Form& form() {
        static const Form f = [] {
            const Layouts& l = layouts();
            Form f;
            nrbf::StreamWriter prefix(f.prefix);
            prefix.header(1);
            prefix.library(Layouts::kLibrary, saveLibraryDisplayName());
            prefix.classRecord(1, l.game);
            nrbf::StreamWriter(f.vector).classRecord(-3, l.vector);
            nrbf::StreamWriter(f.dictionary).classRecord(-4, l.dictionary);
            nrbf::StreamWriter(f.stringList).classRecord(0, l.stringList);
            nrbf::StreamWriter(f.booleanList).classRecord(0, l.booleanList);
            return f;
        }();
        return f;
    }

    bool run(std::string_view s) { return m_in.expect(s); }
    bool byte(uint8_t b) { return m_in.expect(b); }
    bool i32(int32_t& v) { return m_in.i32(v); }
    bool is32(int32_t expected) { return m_in.expectInt32(expected); }
    bool single(float& f) { return m_in.single(f); }
    bool boolean(bool& b) {
        uint8_t v;
        if (!m_in.u8(v) || v > 1) return false;
        b = v != 0;
        return true;
    }
    // A dictionary's list member: null, or a reference to the next id.
    bool listMember(int32_t& id, int32_t& next) {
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
            if (!byte(static_cast<uint8_t>(record[0])) || !is32(id) || !run(std::string_view(record).substr(5)))
                return false;
            first = id;
        }
        int32_t version;
        return byte(static_cast<uint8_t>(nrbf::RecordType::MemberReference)) && is32(array) && i32(size) && size >= 0 &&
               i32(version);
    }
    bool charge(size_t bytes) {
        if (bytes > m_budget - m_used) return false;
        m_used += bytes;
        return true;
    }
    // The key strings, ids counting on from `next`; the list holds the first `size`.
    bool keys(int32_t id, int32_t size, int32_t& next, std::vector<std::string>& out) {
        int32_t length;
        if (!byte(static_cast<uint8_t>(nrbf::RecordType::ArraySingleString)) || !is32(id) || !i32(length)) return false;
        // A string record takes at least 6 bytes; the general reader's object limit holds too.
        if (length < 0 || static_cast<size_t>(length) > m_in.left() / 6 || size > length || length > kMaxObjects - next)
            return false;
        if (!charge(static_cast<size_t>(size) * sizeof(std::string))) return false;
        out.reserve(static_cast<size_t>(size));
        for (int32_t k = 0; k < length; ++k) {
            if (!byte(static_cast<uint8_t>(nrbf::RecordType::BinaryObjectString)) || !is32(next++)) return false;
            std::string_view text;
            if (!lps(text)) return false;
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
        if (length < 0 || static_cast<size_t>(length) > m_in.left() || size > length) return false;
        const unsigned char* p = m_in.here();
        for (int32_t k = 0; k < length; ++k)
            if (p[k] > 1) return false;
        out.assign(p, p + size);
        return m_in.skip(static_cast<size_t>(length));
    }
    bool lps(std::string_view& text) { return m_in.lengthPrefixed(text) == nrbf::ByteCursor::Text::Ok; }

    static constexpr int32_t kMaxObjects = int32_t{1} << 20;  // ReadLimits::maxObjects

    nrbf::ByteCursor m_in;
    size_t m_budget;  // 4 bytes per input byte: half the general decode's bound
    size_t m_used = 0;
};

}  // namespace

SerializedGame decodeSaveGame(std::string_view bytes) {
    if (bytes.size() <= kMaxSaveFileBytes) {
        SerializedGame g;
        if (EncoderFormReader(bytes).read(g)) return g;
    }
    return decodeSaveGameThroughGraph(bytes);
}

}  // namespace game
