// encodeSaveGame: the record as an MS-NRBF stream in the reference serializer's own form.

#include "game/save/save_codec.h"

#include <cstring>
#include <limits>

#include "engine/serialization/byte_cursor.h"
#include "engine/serialization/nrbf_stream_writer.h"
#include "game/save/save_layout.h"

namespace game {

using namespace save_layout;

namespace {

int32_t checkedCount(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        fail("a list has more entries than a save can hold");
    return static_cast<int32_t>(n);
}

}  // namespace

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
        int32_t dict = 0, keys = 0, values = 0, keysArray = 0, valuesArray = 0;
    };
    std::array<Ids, 3> ids;
    int32_t next = 4;  // 1 root, 2 library, -3 vector
    for (size_t i = 0; i < maps.size(); ++i) {
        ids[i].dict = -next++;
        if (maps[i]->Keys) ids[i].keys = next++;
        if (maps[i]->Values) ids[i].values = next++;
    }
    size_t bytes = 1024;
    std::array<size_t, 3> keyBytes{};  // exact size of each map's key string records
    for (size_t i = 0; i < maps.size(); ++i) {
        if (maps[i]->Keys) {
            ids[i].keysArray = next++;
            checkedCount(maps[i]->Keys->size());
            for (const auto& k : *maps[i]->Keys) {
                if (!nrbf::isValidUtf8(k))
                    fail("a key of " + std::string(kDictionaryFields[i]) + " is not valid UTF-8");
                if (k.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                    fail("a key of " + std::string(kDictionaryFields[i]) + " is longer than a save can hold");
                keyBytes[i] += 5 + nrbf::lengthPrefixSize(k.size()) + k.size();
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
    w.int32(game.progress);
    w.classRecord(-3, kVector);
    w.single(game.playerPosition.x);
    w.single(game.playerPosition.y);
    w.single(game.playerPosition.z);
    w.boolean(game.isPlayerUnderground);
    for (size_t i = 0; i < maps.size(); ++i) {
        if (i == 0) w.classRecord(ids[i].dict, kDictionary);
        else w.classWithId(ids[i].dict, ids[0].dict);
        if (ids[i].keys) w.reference(ids[i].keys);
        else w.null();
        if (ids[i].values) w.reference(ids[i].values);
        else w.null();
    }
    w.boolean(game.isTutorialHidden);
    w.single(game.musicParam);
    w.boolean(game.isGameFinished);
    w.single(game.serializationTime);
    w.int32(game.version);
    w.boolean(game.isValid);

    // The lists, each class record in full the first time and by reference after.
    int32_t firstStringList = 0, firstBooleanList = 0;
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
            size_t at = out.size();
            out.resize(at + keyBytes[i]);
            char* p = out.data() + at;
            for (const auto& k : *maps[i]->Keys) {
                *p++ = static_cast<char>(nrbf::RecordType::BinaryObjectString);
                p = nrbf::putInt32(p, next++);
                p = nrbf::putLengthPrefix(p, k.size());
                std::memcpy(p, k.data(), k.size());
                p += k.size();
            }
        }
        if (maps[i]->Values) {
            const std::vector<bool>& values = *maps[i]->Values;
            w.arraySinglePrimitive(ids[i].valuesArray, nrbf::PrimitiveType::Boolean,
                                   static_cast<int32_t>(values.size()), {});
            size_t at = out.size();
            out.resize(at + values.size());
            char* p = out.data() + at;
            for (bool v : values) *p++ = v ? 1 : 0;
        }
    }
    w.end();
    return out;
}

}  // namespace game
