// Every single-bit flip and every truncation of a finished journey's save, of its JSON copy and
// of their integrity record, read back as the game reads its save at start. None may be
// believed as a different game: each is read unchanged, recovered from the other file, or
// refused with the damaged file named. Then the same damage through the game itself, from its
// start to its quit save: the damaged file set aside whole, and the game played written back.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "game/core/save_status.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"
#include "game/save/game_trigger.h"
#include "game/save/plant_manager.h"
#include "game/save/save_check.h"
#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/ui/save_notice.h"
#include "game/world/player_movement.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;

namespace {

// The save the recorded journey leaves at its end (progress 100, every plant, every trigger).
SerializedGame finishedGame() {
    engine::Result<SerializedGame> r = readSaveFile(testing_support::testDataDir() / "saves" / "finished.save");
    if (!r.ok()) throw std::runtime_error(r.error());
    return *r;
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

// A world change that marks itself when fired, standing in for the world's own hazards: the
// marks of the finished game then have triggers to go back to and come back in the quit save.
class DamageTableTrigger : public GameTrigger {
public:
    void trigger() override { TriggersManager::Instance()->trigger(this); }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kGameCaseStride = 25;  // a sanitized game costs several times more
#else
constexpr size_t kGameCaseStride = 5;
#endif

// Every single-bit flip of `original` (the flips first, byte by byte), then every truncation.
std::vector<std::string> damagedVariants(const std::string& original) {
    std::vector<std::string> variants;
    for (size_t i = 0; i < original.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string v = original;
            v[i] = static_cast<char>(v[i] ^ (1 << bit));
            variants.push_back(std::move(v));
        }
    for (size_t n = 0; n < original.size(); ++n) variants.push_back(original.substr(0, n));
    return variants;
}

}  // namespace

TEST(SaveDamageTable, NoFlippedBitOrTruncationOfAFinishedSaveIsBelievedAsAnotherGame) {
    const SerializedGame game = finishedGame();
    ASSERT_EQ(game.progress, 100);
    ASSERT_TRUE(checkSavedGame(game));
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
        const std::vector<std::string> variants = damagedVariants(original);
        const size_t flips = original.size() * 8;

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

namespace {

// The world of the finished journey, as its running game knows it: its triggers, the plants
// they grow and the version it writes.
SaveWorld worldOf(const SerializedGame& game) {
    SaveWorld w;
    w.triggers.emplace(game.isTriggered.Keys->begin(), game.isTriggered.Keys->end());
    w.plants.emplace(game.plantUnlocked.Keys->begin(), game.plantUnlocked.Keys->end());
    w.version = game.version;
    return w;
}

// Whether `damaged`, read alone, holds what the world can tell is not its game's: a trigger or
// plant it does not have, or a value the game never writes.
bool worldCanTell(const SerializedGame& damaged, const SaveWorld& world) {
    auto foreign = [](const SerializedDictionary<std::string, bool>& d, const std::set<std::string>& known,
                      bool onlyTrue) {
        if (!d.Keys || !d.Values) return false;
        for (size_t i = 0; i < d.Keys->size(); ++i)
            if (!known.contains((*d.Keys)[i]) || (onlyTrue && i < d.Values->size() && !(*d.Values)[i])) return true;
        return false;
    };
    return damaged.musicParam != 0 || damaged.serializationTime != 0 || damaged.isValid ||
           damaged.version != *world.version || foreign(damaged.isTriggered, *world.triggers, false) ||
           foreign(damaged.plantUnlocked, *world.plants, true) || foreign(damaged.plantHinted, *world.plants, true);
}

}  // namespace

// The same damage to a save from before the integrity record: the range checks, the other file
// and what the running game knows of its world are all there is. A damaged file in which the
// world can tell the damage is never loaded. Where nothing tells which file is right, the one
// loaded may be the damaged one, but then the player is told, and the other file, intact, is named
// to be set aside, never written over. For the finished save, and for the same game at 40 %, where
// a flipped bit can also raise the progress of either file.
TEST(SaveDamageTable, WithoutAnIntegrityRecordTheIntactFileIsNeverLost) {
    const SerializedGame finished = finishedGame();
    SerializedGame midway = finished;
    midway.progress = 40;
    const SaveWorld world = worldOf(finished);
    ASSERT_FALSE(worldCanTell(finished, world));
    for (const SerializedGame& game : {finished, midway}) {
        testing_support::TempDir dir;
        ASSERT_TRUE(writeSaveFiles(dir.path(), game).ok());
        fs::remove(dir.path() / kIntegrityFileName);
        for (const char* name : {kSaveFileName, kJsonCopyFileName}) {
            const fs::path path = dir.path() / name;
            const std::string original = save_test::slurp(path);
            const std::vector<std::string> variants = damagedVariants(original);
            size_t same = 0, toldSame = 0, toldOther = 0, refused = 0, intactSetAside = 0;
            for (size_t k = 0; k < variants.size(); ++k) {
                put(path, variants[k]);
                StoredSave s = readStoredSave(dir.path(), world);
                const std::string where = std::string(name) + " variant " + std::to_string(k) + ": " + s.summary;
                const bool believedOther = s.game && !(*s.game == game);
                bool intactNamed = false;
                for (const StoredSave::Damage& d : s.damaged) intactNamed |= d.file != name;
                if (!s.game) ++refused;
                else if (believedOther) ++toldOther;
                else if (s.uncertain) ++toldSame;
                else ++same;
                intactSetAside += intactNamed;
                if (believedOther) {
                    EXPECT_TRUE(s.uncertain) << where << ": another game believed and the player not told";
                    EXPECT_TRUE(intactNamed) << where << ": the intact file would be written over";
                    SerializedGame alone;
                    try {
                        alone =
                            name == std::string(kSaveFileName) ? decodeSaveGame(variants[k]) : fromJson(variants[k]);
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << where << ": loaded, but does not decode alone: " << e.what();
                    }
                    EXPECT_FALSE(worldCanTell(alone, world)) << where << ": the world could tell the damage";
                } else {
                    EXPECT_FALSE(intactNamed) << where;
                }
            }
            put(path, original);
            std::printf(
                "no integrity record, progress %d, %s damaged: %zu cases: %zu read as saved, %zu recovered but the "
                "player told, %zu believed as another game and the player told, %zu refused; the intact file set "
                "aside %zu times\n",
                game.progress, name, variants.size(), same, toldSame, toldOther, refused, intactSetAside);
            EXPECT_EQ(refused, 0u) << "the other file is intact";
        }
    }
}

// The same through the game, with the notice on screen, for an older save (no integrity record).
// A name its world does not have: the copy is loaded, the binary kept aside with one line, and
// the player need not be told (it is the game played). The seed elsewhere and nothing to tell
// which file is right: the binary is loaded, the copy kept aside as it was, and the player told
// on screen in the display language. Nothing intact: a new game begins, and the player is told.
TEST(SaveDamageTable, AnOlderSaveWhoseDamageCannotBeToldApartIsSaidOnScreen) {
    const SerializedGame game = finishedGame();
    SerializedGame moved = game;
    moved.playerPosition.x += 1;
    const std::string bin = encodeSaveGame(game), copy = toJson(game);
    std::string renamed = bin;
    ASSERT_NE(renamed.find("Spider"), std::string::npos);
    renamed[renamed.find("Spider") + 5] ^= 1;  // "Spides"
    struct Case {
        const char* what;
        std::string bin, copy;
        int progress;
        const char* notice;                 // null: none
        std::vector<const char*> setAside;  // the files kept aside, as they were
    };
    const Case cases[] = {
        {"a trigger renamed by a flipped bit", renamed, copy, 100, nullptr, {kSaveFileName}},
        {"the seed moved", encodeSaveGame(moved), copy, 100, kUncertainLoadNotice, {kJsonCopyFileName}},
        {"neither decodes", "not a save", "{no", 0, kDamagedLoadNotice, {kSaveFileName, kJsonCopyFileName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        put(dir.path() / kSaveFileName, c.bin);
        put(dir.path() / kJsonCopyFileName, c.copy);
        engine::LogCapture logs;
        engine::RuntimeDef def;
        def.dataDirectory = dir.path();
        def.assetRoot = testing_support::realAssetRoot();
        engine::Runtime rt(def);
        SaveNotice* notice = installSaveNotice(rt);
        Translator* translator = Translator::Instance();
        rt.createObject("Loader")->addComponent<TranslationLoader>()->AfterDownload(
            engine::readFile(def.assetRoot / "resources" / "translation.csv").value_or(""));
        translator->SetDisplayLanguage(Translator::kChineseIndex);
        for (const auto& [trigger, mark] : game.isTriggered.getDictionary())
            rt.createObject(trigger)->addComponent<DamageTableTrigger>();
        rt.createObject("Seed")->addComponent<PlayerMovement>();
        rt.createObject("SaveLoad")->addComponent<SaveLoadManager>();
        rt.run(2);  // the start loads the stored game; the notice's frame follows

        EXPECT_EQ(PlantManager::Instance()->currentProgress(), c.progress);
        size_t lines = 0;
        for (const engine::LogLine& l : logs.lines()) lines += l.level == engine::LogLevel::Error;
        EXPECT_EQ(lines, 1u) << "one line says what was loaded and what was kept aside";
        for (const char* name : c.setAside) {
            const fs::path aside = dir.path() / (std::string(name) + ".damaged");
            ASSERT_TRUE(fs::exists(aside)) << name;
            EXPECT_EQ(save_test::slurp(aside), name == std::string(kSaveFileName) ? c.bin : c.copy) << name;
        }
        if (c.notice) {
            EXPECT_TRUE(notice->showing());
            EXPECT_EQ(notice->notice(), c.notice);
            EXPECT_EQ(notice->label->text, translator->Translate(c.notice));
            EXPECT_NE(notice->label->text, c.notice) << "in the display language";
        } else {
            EXPECT_FALSE(notice->showing()) << notice->notice();
        }
    }
}

// The integrity record refuses what it did not write, and a flipped bit in the record itself.
TEST(SaveDamageTable, TheIntegrityRecordReadsBackWhatItWroteAndNothingElse) {
    IntegrityRecord r;
    r.entries.push_back({kSaveFileName, 3, 10, std::string(64, 'a')});
    r.entries.push_back({kJsonCopyFileName, 2, 20, std::string(64, 'b')});
    engine::Result<IntegrityRecord> back = parseIntegrity(formatIntegrity(r));
    ASSERT_TRUE(back) << back.error();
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
    for (const Case& c : cases) {
        engine::Result<IntegrityRecord> refused = parseIntegrity(c.text);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().rfind(std::string(kIntegrityFileName) + ": ", 0), 0u)
            << c.name << ": " << refused.error();
    }
}

// The same damage met by the game: it starts on the damaged files, then quits. Each damaged
// file is set aside as it was with one line, the game it loads is the one played, and the quit
// save writes exactly that game back: nothing good is replaced by anything else. A game per case
// costs about 5 ms, so the suite takes every 5th case (every 25th under the sanitizers; neither
// shares a factor with 8, so every bit position is met); SEEDLING_EVERY_DAMAGE=1 takes them all. A small tmpfs holds
// the data directory (a save's fsyncs on a disk would take minutes); without the right to mount,
// a 31st of those runs on the disk.
TEST(SaveDamageTable, TheGameSetsEachDamagedFileAsideAndItsQuitSaveWritesThePlayedGameBack) {
    const SerializedGame game = finishedGame();
    testing_support::TempDir dir;
    const bool mounted = ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=8m") == 0;
    struct Unmount {
        const fs::path& dir;
        bool mounted;
        ~Unmount() {
            if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
        }
    } unmount{dir.path(), mounted};
    // Thousands of damage lines are counted below, not printed.
    struct Quiet {
        Quiet() { engine::log::setEcho(false); }
        ~Quiet() { engine::log::setEcho(true); }
    } quiet;
    const char* every = std::getenv("SEEDLING_EVERY_DAMAGE");
    const size_t stride = (every && std::string(every) == "1" ? 1 : kGameCaseStride) * (mounted ? 1 : 31);
    ASSERT_TRUE(writeSaveFiles(dir.path(), game).ok());
    std::vector<std::pair<std::string, std::string>> intact;
    for (const char* name : {kSaveFileName, kJsonCopyFileName, kIntegrityFileName})
        intact.emplace_back(name, save_test::slurp(dir.path() / name));

    for (const auto& [name, original] : intact) {
        const fs::path path = dir.path() / name;
        const std::vector<std::string> variants = damagedVariants(original);
        size_t played = 0, setAside = 0, cases = 0;
        for (size_t k = 0; k < variants.size(); k += stride) {
            ++cases;
            // The intact group, then the damage, and nothing else in the directory.
            for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
            for (const auto& [n, bytes] : intact) put(dir.path() / n, bytes);
            put(path, variants[k]);
            engine::LogCapture logs;
            {
                engine::RuntimeDef def;
                def.dataDirectory = dir.path();
                engine::Runtime rt(def);
                engine::AudioSystemDef silent;
                silent.banks.clear();  // the sounds take longer to make than the whole case
                rt.addSystem<engine::AudioSystem>(rt, silent);
                for (const auto& [trigger, mark] : game.isTriggered.getDictionary())
                    rt.createObject(trigger)->addComponent<DamageTableTrigger>();
                rt.createObject("Seed")->addComponent<PlayerMovement>();
                auto* manager = rt.createObject("SaveLoad")->addComponent<SaveLoadManager>();
                rt.run(1);  // the start: the stored game is loaded
                if (PlantManager::Instance()->currentProgress() == game.progress) ++played;
                rt.quit();
                rt.run(1);  // the quit step saves
                manager->flushSaves();
            }
            const std::string where =
                std::string(name) + (k < original.size() * 8 ? " flip " : " truncation ") + std::to_string(k);
            const fs::path aside = dir.path() / (std::string(name) + ".damaged");
            size_t lines = 0;
            for (const engine::LogLine& l : logs.lines())
                if (l.level == engine::LogLevel::Error && l.text.find(name) != std::string::npos) ++lines;
            if (fs::exists(aside)) {
                ++setAside;
                EXPECT_EQ(save_test::slurp(aside), variants[k]) << where << ": not kept as it was";
                EXPECT_EQ(lines, 1u) << where;
            } else {
                EXPECT_EQ(std::string(name), kIntegrityFileName) << where << ": the damaged save was not set aside";
            }
            StoredSave after = readStoredSave(dir.path());
            EXPECT_TRUE(after.damaged.empty()) << where << ": " << after.summary;
            EXPECT_EQ(after.source, SaveSource::Binary) << where << ": " << after.summary;
            EXPECT_TRUE(after.game && *after.game == game) << where << ": another game was written";
            EXPECT_EQ(save_test::slurp(dir.path() / kSaveFileName), intact[0].second) << where;
            EXPECT_EQ(save_test::slurp(dir.path() / kJsonCopyFileName), intact[1].second) << where;
            if (HasFailure()) return;  // one case explained is worth more than thousands listed
        }
        std::printf("%s: %zu of %zu cases through the game: %zu played on as saved, %zu set aside with one line\n",
                    name.c_str(), cases, variants.size(), played, setAside);
        EXPECT_EQ(played, cases);
    }
}
