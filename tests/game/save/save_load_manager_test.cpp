// The save/load manager: the progress rule, the start step, the pause and quit steps, the keys,
// and what a damaged or unwritable save costs (nothing that could be kept).

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/content/component_registry.h"
#include "engine/core/file_io.h"
#include "engine/core/input.h"
#include "game/save/plant_manager.h"
#include "game/save/save_integrity.h"
#include "game/save/save_load_manager.h"
#include "game/save/saved_data.h"
#include "game/save/triggers_manager.h"
#include "game/world/player_movement.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;
using engine::Key;

namespace {

// A seed whose Save fails, as a faulty component's would.
class ThrowingSeed : public PlayerMovement {
public:
    // Throws without touching the record, so the failure comes while the save is being gathered
    // and not while a file is being written.
    void Save(SerializedGame&) override { throw std::runtime_error("seed cannot be saved"); }
};

// The default x of 1 can be set by a test so that a loaded seed position is told apart from one
// that was never loaded. The one unlocked plant, lotus, serves the same purpose for the plant map.
// The other two maps are assigned even though they are empty, so the record is complete and can be
// converted.
SerializedGame recordWithProgress(int progress, float x = 1) {
    SerializedGame g;
    g.progress = progress;
    g.playerPosition = {x, 2, 0};
    engine::OrderedMap<std::string, bool> plants;
    plants.set("lotus", true);
    g.plantUnlocked = plants;
    g.plantHinted = engine::OrderedMap<std::string, bool>{};
    g.isTriggered = engine::OrderedMap<std::string, bool>{};
    return g;
}

// Builds a seed, the two registries and the save manager on a fresh runtime, but runs no frame. A
// test can therefore put files into dir() first and then call start() to have the manager find
// them. The raw pointers own nothing; they point at what lives with the runtime.
struct Game {
    // `dataDir` empty: the runtime's fresh temp dir.
    explicit Game(bool throwingSeed = false) {
        engine::SceneObject* seedObject = rt->createObject("Seed");
        if (throwingSeed) seedObject->addComponent<ThrowingSeed>();
        else seedObject->addComponent<PlayerMovement>();
        // Looked up by the base type, so the same field serves a plain seed and a throwing one.
        seed = seedObject->getComponent<PlayerMovement>();
        plants = PlantManager::Instance();
        triggers = TriggersManager::Instance();
        manager = rt->createObject("SaveLoad")->addComponent<SaveLoadManager>();
    }
    fs::path dir() { return rt.dataDir.path(); }
    fs::path file(const char* name) { return dir() / name; }
    // A failed ASSERT here returns from store() only, and the calling test runs on with the
    // failure recorded.
    void store(const SerializedGame& g) { ASSERT_TRUE(writeSaveFiles(dir(), g).ok()); }
    // Saves are written in the background, so the flush has to come before the read, or an older
    // file could be seen. A failed read is reported and gives -1, a value that no test expects as
    // progress.
    int storedProgress() {
        manager->flushSaves();
        engine::Result<SerializedGame> r = readSaveFile(file(kSaveFileName));
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? r->progress : -1;
    }
    // The first frame runs the manager's start step, which loads what is stored. The flush then
    // waits for any write that step queued, such as a binary made again from the JSON copy.
    void start() {
        rt.frames(1);
        manager->flushSaves();
    }

    testing_support::TestRuntime rt;
    PlayerMovement* seed = nullptr;
    PlantManager* plants = nullptr;
    TriggersManager* triggers = nullptr;
    SaveLoadManager* manager = nullptr;
};

TEST(SaveLoadManager, WithoutASaveTheStartSaysSoOnlyAndTheFirstSaveWritesBothFiles) {
    Game g;
    g.start();
    EXPECT_TRUE(g.rt.logs.contains("No game saved!"));
    EXPECT_FALSE(g.rt.logs.contains("Game Loaded"));
    EXPECT_TRUE(g.manager->gameStarted());
    EXPECT_FALSE(saved_data::hasSavedData(*g.rt));
    g.plants->addProgress(7);
    g.manager->saveGame();
    EXPECT_TRUE(saved_data::hasSavedData(*g.rt)) << "a save on its way counts";
    g.manager->flushSaves();
    EXPECT_EQ(g.rt.logs.count("Game Saved"), 1u);
    EXPECT_EQ(g.storedProgress(), 7);
    EXPECT_EQ(fromJson(save_test::slurp(g.file(kJsonCopyFileName))).progress, 7);
}

TEST(SaveLoadManager, ProgressNeverDecreasesEqualProgressIsSaved) {
    // Each record is tried against a stored progress of 40: 35 is lower and refused, 40 is equal
    // and saved, 41 is higher and saved.
    struct Case {
        int record;
        bool saved;
    } cases[] = {{35, false}, {40, true}, {41, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Game g;
        g.store(recordWithProgress(40, 9));
        g.start();
        ASSERT_EQ(g.plants->currentProgress(), 40);
        // Adds the difference to the loaded 40, so the three cases add -5, 0 and 1.
        g.plants->addProgress(c.record - 40);
        // The stored x is 9. Moving the seed to 3 makes the new record differ even at equal
        // progress, so the byte comparison below can tell a save from a refusal.
        g.seed->object().setPosition({3, 3, 0});
        const std::string before = save_test::slurp(g.file(kSaveFileName));
        g.rt.logs.clear();
        g.manager->saveGame();
        g.manager->flushSaves();
        EXPECT_EQ(g.rt.logs.contains(engine::LogLevel::Error, "this should not happen as progress would not decrease"),
                  !c.saved);
        EXPECT_EQ(g.rt.logs.contains("Game Saved"), c.saved);
        // Checks both directions: a refused save leaves the file byte for byte as it was, and an
        // accepted one changes it.
        EXPECT_EQ(save_test::slurp(g.file(kSaveFileName)) == before, !c.saved);
        EXPECT_EQ(g.storedProgress(), c.saved ? c.record : 40);
    }
}

TEST(SaveLoadManager, PauseAndQuitSaveOnlyOnceStartedAndPauseResumeSavesTwice) {
    Game g;
    g.rt->setAppPaused(true);  // before the start step
    g.rt->setAppPaused(false);
    g.manager->flushSaves();
    EXPECT_FALSE(fs::exists(g.file(kSaveFileName)));
    g.start();
    g.rt.logs.clear();
    g.rt->setAppPaused(true);
    g.manager->flushSaves();  // one save each: the second would replace a waiting first
    g.rt->setAppPaused(false);
    g.manager->flushSaves();
    EXPECT_EQ(g.rt.logs.count("saved on the pause step"), 2u);
    EXPECT_EQ(g.rt.logs.count("Game Saved"), 2u);
    g.rt->quit();
    // quit() is only a request here; the quit step and its save run in the frame that follows.
    g.rt.frames(1);
    g.manager->flushSaves();
    EXPECT_EQ(g.rt.logs.count("saved on the quit step"), 1u);
}

TEST(SaveLoadManager, TheExitButtonSavesOnceStartedAndQuitsEitherWay) {
    {
        // Never started, so the button quits without saving. The inner scope ends this runtime
        // before the second one is built.
        Game g;
        g.manager->exitApp();
        EXPECT_TRUE(g.rt->quitRequested());
        g.manager->flushSaves();
        EXPECT_FALSE(g.rt.logs.contains("exit button"));
        EXPECT_FALSE(fs::exists(g.file(kSaveFileName)));
    }
    Game g;
    g.start();
    g.manager->exitApp();
    g.manager->flushSaves();
    EXPECT_TRUE(g.rt->quitRequested());
    EXPECT_TRUE(g.rt.logs.contains("exit button"));
    EXPECT_TRUE(fs::exists(g.file(kSaveFileName)));
}

TEST(SaveLoadManager, TheMenusSaveThroughItOnceTheGameHasLoadedAndNotAfterItIsGone) {
    Game g;
    EXPECT_FALSE(g.rt->system<saved_data::GameSaver>());  // nothing may be written before the load
    g.start();
    saved_data::saveGame(*g.rt);
    g.manager->flushSaves();
    EXPECT_TRUE(saved_data::hasSavedData(*g.rt));
    // Removes the binary written above, so that its absence at the end proves the last saveGame()
    // wrote nothing.
    saved_data::clearSavedData(*g.rt);
    EXPECT_FALSE(saved_data::hasSavedData(*g.rt));
    // The object goes away during the next frame. From here on g.manager must not be used, not
    // even to flush.
    g.rt->destroy(&g.manager->object());
    g.rt.frames(1);
    ASSERT_TRUE(g.rt->system<saved_data::GameSaver>());
    // The GameSaver system outlives the manager but no longer has a saver installed, so a menu's
    // save ends in a log line and not in a call into a destroyed object.
    EXPECT_FALSE(g.rt->system<saved_data::GameSaver>()->installed());
    g.rt.logs.clear();
    saved_data::saveGame(*g.rt);
    EXPECT_TRUE(g.rt.logs.contains("no save manager installed"));
    EXPECT_FALSE(fs::exists(g.file(kSaveFileName)));
}

TEST(SaveLoadManager, TheKeysSaveAndLoadAndClearLeavesTheJsonCopy) {
    Game g;
    g.start();
    g.plants->addProgress(12);
    g.seed->object().setPosition({4, 5, 0});
    g.rt->input().pressKey(Key::S);
    g.rt.frames(1);
    EXPECT_EQ(g.storedProgress(), 12);
    // Changes both the position and the plants after the save, so the L key has something to undo.
    // The load has to bring x back from -1 to 4 and replace the plant map, not merge into it.
    g.seed->object().setPosition({-1, -1, 0});
    g.plants->unlockPlant("later");
    g.rt->input().pressKey(Key::L);
    g.rt.frames(1);
    EXPECT_EQ(g.seed->object().position().x, 4);
    EXPECT_FALSE(g.plants->isPlantUnlocked("later")) << "the maps are the stored ones";
    saved_data::clearSavedData(*g.rt);
    // False although the JSON copy still exists: the copy alone does not count as saved data.
    EXPECT_FALSE(saved_data::hasSavedData(*g.rt));
    EXPECT_TRUE(fs::exists(g.file(kJsonCopyFileName)));
}

TEST(SaveLoadManager, AComponentWhoseSaveThrowsIsLoggedAndNothingIsWritten) {
    Game g(true);
    g.start();
    g.manager->saveGame();  // does not throw to its caller
    // A second way into the same failing save. The exception must not escape from the pause step
    // either.
    g.rt->setAppPaused(true);
    g.manager->flushSaves();
    EXPECT_TRUE(g.rt.logs.contains(engine::LogLevel::Error, "seed cannot be saved"));
    EXPECT_TRUE(g.rt.logs.contains("saved on the pause step")) << "the pause step went on";
    EXPECT_FALSE(fs::exists(g.file(kSaveFileName)));
    EXPECT_FALSE(g.rt.logs.contains("Game Saved"));
}

TEST(SaveLoadManager, ARecordThatCannotBeConvertedChangesNoComponent) {
    Game g;
    SerializedGame bad = recordWithProgress(30, 8);
    bad.plantHinted.Values.reset();  // keys without values: the plant registry's Load would fail
    // One key with no values beside it still encodes and is stored, and fails only when the maps
    // are converted on loading.
    bad.plantHinted.Keys.emplace(std::vector<std::string>{"rose"});
    g.store(bad);
    g.seed->object().setPosition({-2, 1, 0});
    g.start();
    // The record holds x 8 and progress 30. Had components been loaded one by one until the
    // failure, the seed would stand at 8 with the plants still at 0, a mix of two games.
    EXPECT_EQ(g.seed->object().position().x, -2) << "the seed, loaded first, kept its place";
    EXPECT_EQ(g.plants->currentProgress(), 0);
    EXPECT_FALSE(g.rt.logs.contains("Game Loaded"));
    EXPECT_TRUE(g.rt.logs.contains(engine::LogLevel::Error, "nothing was changed"));
}

TEST(SaveLoadManager, ADamagedBinaryIsSetAsideAndTheJsonCopyLoadsSoNothingIsLost) {
    Game g;
    g.store(recordWithProgress(55, 6));
    const std::string damaged = "this is not a save file";
    // Replaces the binary alone; the JSON copy and the integrity record from store() still
    // describe progress 55.
    ASSERT_TRUE(engine::writeFileAtomic(g.file(kSaveFileName), damaged));
    g.start();
    EXPECT_EQ(g.plants->currentProgress(), 55);
    EXPECT_TRUE(g.plants->isPlantUnlocked("lotus"));
    EXPECT_EQ(g.seed->object().position().x, 6);
    EXPECT_TRUE(g.rt.logs.contains("Game Loaded"));
    EXPECT_EQ(g.rt.logs.count("loaded saveload.json in place of the damaged gamesave.save"), 1u);
    EXPECT_EQ(g.rt.logs.count("gamesave.save is kept as gamesave.save.damaged"), 1u);
    EXPECT_EQ(save_test::slurp(g.file(kDamagedSaveFileName)), damaged);
    EXPECT_EQ(g.storedProgress(), 55) << "the binary is made again from the copy";
    // A lower progress is still refused against what the copy held.
    g.plants->addProgress(-10);
    // The game is at 45 now, below the 55 that was loaded, so this save is refused.
    g.manager->saveGame();
    EXPECT_EQ(g.storedProgress(), 55);
}

TEST(SaveLoadManager, BothFilesDamagedAreKeptAsideAndTheGamePlaysOnFromNothing) {
    Game g;
    ASSERT_TRUE(engine::writeFileAtomic(g.file(kSaveFileName), "garbage"));
    ASSERT_TRUE(engine::writeFileAtomic(g.file(kJsonCopyFileName), "{not json"));
    g.start();
    EXPECT_FALSE(g.rt.logs.contains("Game Loaded"));
    EXPECT_TRUE(g.rt.logs.contains(engine::LogLevel::Error, "no intact save"));
    EXPECT_EQ(save_test::slurp(g.file(kDamagedSaveFileName)), "garbage");
    // With nothing loaded there is no earlier progress to fall below, so 3 is accepted.
    g.plants->addProgress(3);
    g.manager->saveGame();
    EXPECT_EQ(g.storedProgress(), 3);
    EXPECT_EQ(save_test::slurp(g.file(kDamagedSaveFileName)), "garbage") << "never overwritten";
}

// A binary that still decodes, as a different game (progress 100 read as 36), loses to the
// intact copy, is kept aside under a numbered name beside an earlier damaged one, and the quit
// save writes the game the player played over neither.
TEST(SaveLoadManager, ABinaryThatDecodesAsAnotherGameLosesToTheCopyAndNothingGoodIsOverwritten) {
    Game g;
    SerializedGame played = recordWithProgress(100, 6);
    played.version = 1;  // the manager's, so that the quit save writes the same bytes
    g.store(played);
    ASSERT_TRUE(engine::writeFileAtomic(g.file(kDamagedSaveFileName), "an earlier damaged save"));
    SerializedGame other = recordWithProgress(36, 6);
    // writeSaveFile replaces only the binary, so the integrity record still describes the game
    // with progress 100.
    ASSERT_TRUE(writeSaveFile(g.file(kSaveFileName), other).ok()) << "decodes, but is not what was saved";
    const std::string copyBefore = save_test::slurp(g.file(kJsonCopyFileName));
    g.start();
    EXPECT_EQ(g.plants->currentProgress(), 100);
    EXPECT_EQ(g.rt.logs.count("loaded saveload.json in place of the damaged gamesave.save"), 1u);
    EXPECT_EQ(g.rt.logs.count("does not match its integrity record"), 1u);
    EXPECT_EQ(save_test::slurp(g.file(kDamagedSaveFileName)), "an earlier damaged save");
    // The plain damaged name was taken, so the file moved to the next free one, with its bytes
    // unchanged.
    EXPECT_EQ(save_test::slurp(g.file("gamesave.save.damaged.1")), encodeSaveGame(other));
    g.rt->quit();
    g.rt.frames(1);
    g.manager->flushSaves();
    StoredSave after = readStoredSave(g.dir());
    ASSERT_TRUE(after.game);
    EXPECT_TRUE(after.damaged.empty()) << after.summary;
    EXPECT_EQ(after.game->progress, 100);
    EXPECT_EQ(save_test::slurp(g.file(kJsonCopyFileName)), copyBefore) << "the same game, written again";
}

// Range checks stand without an integrity record too (a save from before it existed).
TEST(SaveLoadManager, AValueOutOfRangeIsDamageEvenWithoutAnIntegrityRecord) {
    Game g;
    g.store(recordWithProgress(40));
    // With the record gone, only the range check can tell that the binary is wrong. 228 is above
    // 100, so the copy with 40 is loaded.
    fs::remove(g.file(kIntegrityFileName));
    ASSERT_TRUE(writeSaveFile(g.file(kSaveFileName), recordWithProgress(228)).ok());
    g.start();
    EXPECT_EQ(g.plants->currentProgress(), 40);
    EXPECT_TRUE(g.rt.logs.contains(engine::LogLevel::Error, "progress 228 is outside 0-100"));
}

// A save path that is a link (a synced folder not mounted) is an unreadable save: set aside,
// never replaced, and the copy beside it is what is loaded and kept.
TEST(SaveLoadManager, ASaveThatIsALinkDanglingOrNotIsSetAsideAndTheCopyKept) {
    for (bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        Game g;
        g.store(recordWithProgress(100));
        // The dangling target lies in a directory that does not exist. The other target is a valid
        // save, so it is refused for being a link and not for its content.
        const fs::path target = g.dir() / (dangling ? "not-mounted/gamesave.save" : "elsewhere.save");
        if (!dangling) {
            ASSERT_TRUE(writeSaveFile(target, recordWithProgress(100)).ok());
        }
        const std::string targetBytes = dangling ? "" : save_test::slurp(target);
        fs::remove(g.file(kSaveFileName));
        fs::create_symlink(target, g.file(kSaveFileName));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(g.file(kSaveFileName))));
        g.start();
        EXPECT_EQ(g.plants->currentProgress(), 100);
        EXPECT_TRUE(g.rt.logs.contains(engine::LogLevel::Error, "is a symbolic link"));
        // symlink_status looks at the link itself, where exists() would follow it. The link was
        // moved as it is, still naming its target.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(g.file(kDamagedSaveFileName))));
        EXPECT_EQ(fs::read_symlink(g.file(kDamagedSaveFileName)), target);
        if (!dangling) {
            EXPECT_EQ(save_test::slurp(target), targetBytes) << "what the link points to is untouched";
        }
        g.manager->saveGame();
        EXPECT_EQ(g.storedProgress(), 100);
        // The new save is a regular file at the old path, so it was not written through the link.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(g.file(kSaveFileName))));
    }
}

// A small tmpfs as the data directory: full, or remounted read-only. Needs the right to mount.
class MountedDir {
public:
    explicit MountedDir(const fs::path& dir, const char* options) : m_dir(dir) {
        fs::create_directories(dir);
        m_ok = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
    }
    ~MountedDir() {
        // Unmounts only what the constructor mounted. MNT_DETACH takes the mount out of the tree
        // at once, even if something in it is still open.
        if (m_ok) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    // Changes the existing mount in place, so the files already in it stay and can still be read.
    bool readOnly() { return ::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path m_dir;
    bool m_ok = false;
};

// The names alone take 49,890 bytes: 3000 times the 13 characters of the prefix, plus 10,890
// digits. Two files carrying them cannot fit in 64k.
SerializedGame bigRecord(int progress) {
    SerializedGame g = recordWithProgress(progress);
    engine::OrderedMap<std::string, bool> many;
    for (int i = 0; i < 3000; ++i) many.set("plant_number_" + std::to_string(i), true);
    g.plantUnlocked = many;
    return g;
}

TEST(SaveLoadManagerFaults, AFullDiskOrAReadOnlyDirectoryKeepsTheOldSaveAndThePlayGoesOn) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "read-only");
        testing_support::TempDir outer;
        const fs::path dir = outer.path() / "data";
        // Declared after outer, so it is unmounted before the temporary directory is removed.
        MountedDir mount(dir, "size=64k");
        if (!mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
        ASSERT_TRUE(writeSaveFiles(dir, recordWithProgress(20)).ok());
        const std::string before = save_test::slurp(dir / kSaveFileName);
        engine::LogCapture logs;
        {
            // The runtime ends with this scope, so the checks below also cover whatever it does
            // while shutting down.
            engine::RuntimeDef def;
            def.dataDirectory = dir;
            engine::Runtime rt(def);
            rt.createObject("Seed")->addComponent<PlayerMovement>();
            auto* manager = rt.createObject("SaveLoad")->addComponent<SaveLoadManager>();
            rt.run(1);
            // Remounted only after the start step, so the game has loaded its save from a writable
            // directory in both cases.
            if (!full) {
                ASSERT_TRUE(mount.readOnly());
            }
            // Progress 30 is above the stored 20, so the progress rule lets the save through and
            // only the disk can stop it.
            SerializedGame big = bigRecord(30);
            PlantManager::Instance()->Load(big);  // too large for the small disk
            manager->saveGame();
            manager->flushSaves();
            rt.run(3);  // the game goes on
            EXPECT_FALSE(logs.contains("Game Saved"));
            size_t errors = 0;
            for (auto& l : logs.lines()) errors += l.level == engine::LogLevel::Error;
            EXPECT_EQ(errors, 1u) << "one line says so";
        }
        EXPECT_EQ(save_test::slurp(dir / kSaveFileName), before) << "the old file, whole";
        // A failed write must also remove its temporary file, or each retry would take more of a
        // full disk.
        size_t temporaries = 0;
        for (auto& e : fs::directory_iterator(dir))
            temporaries += engine::isTemporaryFileName(e.path().filename().string());
        EXPECT_EQ(temporaries, 0u);
    }
}

}  // namespace
