// Damaged and crafted save files: each must be refused with a clear error, without a crash and
// without allocating more than a few times the file's size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/save/save_codec.h"
#include "tests/game/save/allocation_meter.h"
#include "tests/game/save/save_test_util.h"

using namespace game;

using save_test::AllocationMeter;

namespace {

// A decode may hold at most this much heap at once: a few times the file, plus a small constant
// for the fixed tables of any read.
size_t allocationBound(size_t fileSize) { return 8 * fileSize + (64u << 10); }

// The base file: our encoding of a small record. Ids follow the reference serializer: root 1,
// library 2, the vector -3, dictionaries -4, -7, -10 with their lists 5/6, 8/9, 11/12, the
// lists' arrays 13 to 18 and the key strings from 19 ("lotus" 19, "moss" 20).
std::string baseFile() {
    SerializedGame g;
    g.progress = 7;
    g.plantUnlocked = engine::OrderedMap<std::string, bool>{{"lotus", true}, {"moss", false}};
    g.plantHinted = engine::OrderedMap<std::string, bool>{};
    g.isTriggered = engine::OrderedMap<std::string, bool>{};
    return encodeSaveGame(g);
}

std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}
// Concatenation by appending (GCC 12 warns falsely on some chains of std::string operator+).
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
}
std::string rec(int kind, int32_t id) { return cat({std::string(1, static_cast<char>(kind)), le32(id)}); }

// Replaces `from` (which must occur exactly `times` times) by `to`.
std::string patched(std::string bytes, const std::string& from, const std::string& to, int times = 1) {
    int found = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++found;
    }
    if (found != times)
        throw std::logic_error("pattern found " + std::to_string(found) + " times: the base file changed");
    return bytes;
}

// Inserts records just before the end record.
std::string beforeEnd(std::string bytes, const std::string& records) {
    bytes.insert(bytes.size() - 1, records);
    return bytes;
}

const std::string kKeysArray = cat({rec(17, 13), le32(2)});         // ArraySingleString, id 13, length 2
const std::string kKeysList = cat({rec(9, 13), le32(2), le32(0)});  // _items -> 13, _size 2, _version 0
const std::string kLotus = cat({rec(6, 19), "\x05lotus"});
const std::string kMoss = cat({rec(6, 20), "\x04moss"});

struct Case {
    const char* name;
    std::string bytes;
    const char* error;
};

std::vector<Case> hostileCases() {
    const std::string base = baseFile();
    std::vector<Case> cases = {
        {"string length 2^31-1", patched(base, kLotus, cat({rec(6, 19), "\xff\xff\xff\xff\x07lotus"})),
         "string of 2147483647 bytes"},
        {"array length 2^31-1", patched(base, kKeysArray, cat({rec(17, 13), le32(0x7fffffff)})), "exceeds the limit"},
        {"Boolean array length 2^31-1",
         patched(base, cat({rec(15, 14), le32(2)}), cat({rec(15, 14), le32(0x7fffffff)})), "exceeds the limit"},
        {"array of 2^24-1 slots filled by null runs",
         patched(base, kKeysArray, cat({rec(17, 13), le32((1 << 24) - 1)})), "expands to more than"},
        {"negative array length", patched(base, kKeysArray, cat({rec(17, 13), le32(-1)})), "negative"},
        {"negative list size", patched(base, kKeysList, cat({rec(9, 13), le32(-1), le32(0)})), "claims -1 entries"},
        {"list size beyond its array", patched(base, kKeysList, cat({rec(9, 13), le32(3), le32(0)})),
         "claims 3 entries but holds 2"},
        {"negative member count",
         patched(base, cat({"\x0eSerializedGame", le32(12)}), cat({"\x0eSerializedGame", le32(-12)})), "negative"},
        {"an id used twice", patched(base, kMoss, cat({rec(6, 19), "\x04moss"})), "object id 19 is used twice"},
        {"a list whose items are itself", patched(base, kKeysList, cat({rec(9, 5), le32(2), le32(0)})),
         "refers back to itself"},
        {"a dangling reference", patched(base, kKeysList, cat({rec(9, 99), le32(2), le32(0)})),
         "object 99, which is not in the stream"},
        {"a class by reference to nothing", patched(base, cat({rec(1, -7), le32(-4)}), cat({rec(1, -7), le32(-40)})),
         "defines no class"},
        {"root of the wrong class", patched(base, "\x0eSerializedGame", "\x0eSerializedGamf"),
         "the root object is a SerializedGamf, not a SerializedGame"},
        {"root is a string",
         patched(base, cat({std::string(1, '\0'), le32(1), le32(-1)}), cat({std::string(1, '\0'), le32(19), le32(-1)})),
         "the root object is a string"},
        // A save of another build: the refusal names the library found and the one expected.
        {"classes of another library", patched(base, "?Seedling,", "?Seedlinh,"),
         "the root object is a SerializedGame of library \"Seedlinh, Version=0.0.0.0, Culture=neutral, "
         "PublicKeyToken=null\", not of \"Seedling, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null\""},
        {"a member missing", patched(base, "\x08progress", "\x08progresz"), "no member \"progress\""},
        {"a member of the wrong type",
         patched(base, std::string("\x00\x04\x00\x04\x04\x04\x00\x00\x00\x00\x00\x00\x08", 13),
                 std::string("\x00\x04\x00\x04\x04\x04\x00\x00\x00\x00\x00\x00\x0b", 13)),
         "\"progress\" of SerializedGame is not an Int32"},
        {"a vector of another class", patched(base, "\x10SerializedVector", "\x10SerializedVectoz", 2),
         "class \"SerializedVectoz\", which a save does not use"},
        {"a null key", patched(base, kLotus, "\x0a"), "entry 0 of a key list is not a string"},
        {"an object of a foreign class", beforeEnd(base, cat({rec(2, 500), "\x0bSystem.Evil", le32(0)})),
         "class \"System.Evil\", which a save does not use"},
        {"an unknown record kind", beforeEnd(base, "\x2a"), "unknown (kind 42)"},
        // The Boolean array of plantUnlocked: id 14, length 2, element type Boolean (1), then true.
        {"a Boolean holding 2",
         patched(base, cat({rec(15, 14), le32(2), "\x01\x01"}), cat({rec(15, 14), le32(2), "\x01\x02"})),
         "Boolean holds 2"},
        {"a key that is not UTF-8", patched(base, kLotus, cat({rec(6, 19), "\x05lo\xc3\x28s"})), "not valid UTF-8"},
        {"bytes after the end record", cat({base, "xx"}), "2 bytes follow the end record"},
    };
    // Nesting: a chain of arrays each holding the next, far deeper than any save.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += cat({rec(16, 1000 + i), le32(1)});
    deep += "\x0a";
    cases.push_back({"nesting 1000 deep", beforeEnd(base, deep), "nest deeper than"});
    // One big string shared by 3,000 keys: 15 KB of references that would copy into 12 MB.
    std::string shared = cat({rec(17, 13), le32(3000), rec(6, 19), "\xa0\x1f", std::string(4000, 's')});
    for (int i = 1; i < 3000; ++i) shared += rec(9, 19);
    std::string amplified = base;
    size_t from = amplified.find(kKeysArray), to = amplified.find(rec(15, 14));
    amplified.replace(from, to - from, shared);
    cases.push_back({"one string shared by 3000 keys",
                     patched(amplified, kKeysList, cat({rec(9, 13), le32(3000), le32(0)})), "expand far beyond"});
    return cases;
}

}  // namespace

TEST(HostileSave, TheBaseFileIsValid) {
    SerializedGame g = decodeSaveGame(baseFile());
    EXPECT_EQ(g.progress, 7);
    EXPECT_EQ(g.plantUnlocked.Keys, (std::vector<std::string>{"lotus", "moss"}));
}

TEST(HostileSave, EachCraftedFileIsRefusedWithAClearErrorAndBoundedMemory) {
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        size_t peak = 0;
        {
            AllocationMeter meter;
            try {
                decodeSaveGame(c.bytes);
            } catch (const SaveFormatError& e) {
                error = e.what();
            }
            peak = meter.peakBytes();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << (error.empty() ? "accepted" : error);
        EXPECT_LE(peak, allocationBound(c.bytes.size())) << c.bytes.size() << "-byte file";
    }
}

TEST(HostileSave, EveryTruncationOfAValidFileIsAnError) {
    for (const char* file : {"filled.save", "shared_strings.save"}) {
        std::string bytes = save_test::slurp(save_test::fixture(file));
        ASSERT_NO_THROW(decodeSaveGame(bytes));
        for (size_t n = 0; n < bytes.size(); ++n) {
            AllocationMeter meter;
            EXPECT_THROW(decodeSaveGame(std::string_view(bytes).substr(0, n)), SaveFormatError)
                << file << " cut at " << n;
            EXPECT_LE(meter.peakBytes(), allocationBound(bytes.size()));
        }
    }
}

TEST(HostileSave, ValidFilesDecodeWithinTheSameMemoryBound) {
    SerializedGame big;
    for (auto* d : {&big.plantUnlocked, &big.plantHinted, &big.isTriggered}) {
        engine::OrderedMap<std::string, bool> m;
        for (int i = 0; i < 1000; ++i) m.set(cat({"k", std::to_string(i)}), i % 2 == 0);  // short keys: the worst ratio
        *d = m;
    }
    std::vector<std::string> files = {encodeSaveGame(big), encodeSaveGame(SerializedGame{})};
    for (const char* f : {"filled.save", "chinese.save", "spare_capacity.save"})
        files.push_back(save_test::slurp(save_test::fixture(f)));
    for (const std::string& bytes : files) {
        AllocationMeter meter;
        SerializedGame g = decodeSaveGame(bytes);
        EXPECT_GT(meter.totalBytes(), 0u);  // the meter sees the decoder's allocations
        EXPECT_LE(meter.peakBytes(), allocationBound(bytes.size())) << bytes.size() << "-byte file";
    }
}
