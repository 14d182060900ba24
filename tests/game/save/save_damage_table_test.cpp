// Every single-bit flip and every truncation of a finished journey's save, of its JSON copy and
// of their integrity record, read back as the game reads its save at start. None may be
// believed as a different game: each is read unchanged, recovered from the other file, or
// refused with the damaged file named (set aside by the save manager).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/save/save_check.h"
#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

namespace fs = std::filesystem;

namespace {

// The save the recorded journey leaves at its end (progress 100, every plant, every trigger).
SerializedGame finishedGame() {
    SaveReadResult r = readSaveFile(testing_support::testDataDir() / "saves" / "finished.save");
    if (!r.ok()) throw std::runtime_error(r.error);
    return *r.game;
}

// A new file each time: truncating one in place makes ext4 flush it, which costs milliseconds.
void put(const fs::path& p, const std::string& bytes) {
    fs::remove(p);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Tally {
    size_t unchanged = 0;    // the binary, as written
    size_t fromCopy = 0;     // the copy stood in for the damaged binary
    size_t refused = 0;      // nothing believed, the damaged file named
    size_t damageNamed = 0;  // of the above and unchanged ones, how many named a damaged file
    size_t believedOther = 0;
};

}  // namespace

TEST(SaveDamageTable, NoFlippedBitOrTruncationOfAFinishedSaveIsBelievedAsAnotherGame) {
    const SerializedGame game = finishedGame();
    ASSERT_EQ(game.progress, 100);
    ASSERT_EQ(checkSavedGame(game), "");
    testing_support::TempDir dir;
    ASSERT_TRUE(writeSaveFiles(dir.path(), game).ok());
    ASSERT_EQ(save_test::slurp(dir.path() / kSaveFileName),
              save_test::slurp(testing_support::testDataDir() / "saves" / "finished.save"))
        << "the fixture is in the encoder's own form";
    {
        StoredSave intact = readStoredSave(dir.path());
        ASSERT_EQ(intact.source, SaveSource::Binary) << intact.summary;
        ASSERT_TRUE(intact.damaged.empty()) << intact.summary;
    }

    for (const char* name : {kSaveFileName, kJsonCopyFileName, kIntegrityFileName}) {
        const fs::path path = dir.path() / name;
        const std::string original = save_test::slurp(path);
        std::vector<std::string> variants;
        for (size_t i = 0; i < original.size(); ++i)
            for (int bit = 0; bit < 8; ++bit) {
                std::string v = original;
                v[i] = static_cast<char>(v[i] ^ (1 << bit));
                variants.push_back(std::move(v));
            }
        const size_t flips = variants.size();
        for (size_t n = 0; n < original.size(); ++n) variants.push_back(original.substr(0, n));

        Tally t;
        for (size_t k = 0; k < variants.size(); ++k) {
            put(path, variants[k]);
            StoredSave s = readStoredSave(dir.path());
            if (s.game && !(*s.game == game)) {
                ++t.believedOther;
                ADD_FAILURE() << name << (k < flips ? " flip " : " truncation ") << k << " believed: " << s.summary;
                continue;
            }
            if (!s.damaged.empty()) ++t.damageNamed;
            if (!s.game) {
                ++t.refused;
                EXPECT_FALSE(s.damaged.empty()) << name << " variant " << k << ": refused without naming a file";
                EXPECT_NE(s.summary, "");
            } else if (s.source == SaveSource::Copy) {
                ++t.fromCopy;
            } else {
                ++t.unchanged;
            }
            // The damaged file is the one named, and only it.
            for (const StoredSave::Damage& d : s.damaged) EXPECT_EQ(d.file, name) << s.summary;
        }
        put(path, original);
        std::printf(
            "%s (%zu bytes): %zu flips, %zu truncations: %zu read unchanged, %zu recovered from the copy, "
            "%zu refused; %zu named a damaged file; %zu believed as another game\n",
            name, original.size(), flips, variants.size() - flips, t.unchanged, t.fromCopy, t.refused, t.damageNamed,
            t.believedOther);
        EXPECT_EQ(t.believedOther, 0u);
        if (std::string(name) == kSaveFileName) {
            // The copy is intact and vouched for: every damaged binary is recovered from it.
            EXPECT_EQ(t.fromCopy, variants.size());
        } else if (std::string(name) == kJsonCopyFileName) {
            EXPECT_EQ(t.unchanged, variants.size());
            EXPECT_EQ(t.damageNamed, variants.size()) << "every damaged copy is named, to be set aside";
        } else {
            // A damaged integrity record vouches for nothing: the two files agree, so the binary.
            EXPECT_EQ(t.unchanged, variants.size());
        }
    }
}

// The integrity record refuses what it did not write, and a flipped bit in the record itself.
TEST(SaveDamageTable, TheIntegrityRecordReadsBackWhatItWroteAndNothingElse) {
    IntegrityRecord r;
    r.entries.push_back({kSaveFileName, 3, 10, std::string(64, 'a')});
    r.entries.push_back({kJsonCopyFileName, 2, 20, std::string(64, 'b')});
    std::string why;
    std::optional<IntegrityRecord> back = parseIntegrity(formatIntegrity(r), why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->entries, r.entries);
    EXPECT_EQ(back->newestGeneration(), 3u);
    const std::string text = formatIntegrity(r);
    struct Case {
        const char* name;
        std::string text;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"no end line", text.substr(0, text.find("end "))},
        {"a digit changed",
         [&] {
             std::string t = text;
             t[t.find(" 10 ") + 1] = '9';
             return t;
         }()},
        {"another header", "something else\n" + text.substr(text.find('\n') + 1)},
    };
    for (const Case& c : cases) EXPECT_FALSE(parseIntegrity(c.text, why)) << c.name;
}
