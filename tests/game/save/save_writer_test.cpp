// The game's saves written off the game thread: the newest record is what a load sees, the
// files follow in order, failures keep the previous files, quitting waits for them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "game/save/save_codec.h"
#include "game/save/save_writer.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

using namespace game;

using engine::AsyncFileWriter;
using testing_support::TempDir;

namespace {

SerializedGame record(int progress) {
    SerializedGame g;
    g.progress = progress;
    g.playerPosition = {1.5f, -2.0f, 0.0f};
    engine::OrderedMap<std::string, bool> plants;
    plants.set("lotus", true);
    plants.set("moss", progress % 2 == 0);
    g.plantUnlocked = plants;
    g.plantHinted = engine::OrderedMap<std::string, bool>();
    g.isTriggered = engine::OrderedMap<std::string, bool>();
    return g;
}

int progressOnDisk(const std::filesystem::path& dir) {
    engine::Result<SerializedGame> r = readSaveFile(dir / kSaveFileName);
    return r.ok() ? r->progress : -1;
}

// Holds the file writer's worker until opened, so that saves queued behind stay pending.
struct Gate {
    explicit Gate(AsyncFileWriter& w, const std::filesystem::path& path) {
        std::shared_future<void> opened = open.get_future().share();
        w.write({path}, [opened, path] {
            opened.wait();
            return std::vector<AsyncFileWriter::File>{{path, "gate"}};
        });
    }
    ~Gate() {
        if (!opened) open.set_value();
    }
    void release() {
        opened = true;
        open.set_value();
    }
    std::promise<void> open;
    bool opened = false;
};

TEST(SaveWriter, ALoadRightAfterASaveSeesTheNewestRecordThenTheFilesHoldIt) {
    TempDir dir;
    AsyncFileWriter files;
    SaveWriter saves(files);
    engine::Result<SerializedGame> none = saves.readSave(dir.path());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.failure().kind, engine::Error::Kind::Missing);
    Gate gate(files, dir.path() / "gate");
    for (int p : {1, 2, 3}) saves.queueSaveFiles(dir.path(), record(p));

    engine::Result<SerializedGame> pending = saves.readSave(dir.path());
    ASSERT_TRUE(pending.ok()) << pending.error();
    save_test::expectSameRecord(*pending, record(3));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kSaveFileName));  // not yet on disk

    gate.release();
    saves.flush();
    EXPECT_EQ(progressOnDisk(dir.path()), 3);
    EXPECT_EQ(save_test::slurp(dir.path() / kJsonCopyFileName), toJson(record(3)));
    engine::Result<SerializedGame> after = saves.readSave(dir.path());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->progress, 3);
}

// Saves queued one after another, read back between them: the newest always, never an older one.
TEST(SaveWriter, ManySavesLandInOrderAndEveryReadSeesTheNewest) {
    TempDir dir;
    AsyncFileWriter files;
    SaveWriter saves(files);
    int lastOnDisk = -1;
    for (int p = 1; p <= 200; ++p) {
        saves.queueSaveFiles(dir.path(), record(p));
        engine::Result<SerializedGame> r = saves.readSave(dir.path());
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->progress, p);
        int onDisk = progressOnDisk(dir.path());
        ASSERT_LE(onDisk, p);
        ASSERT_GE(onDisk, lastOnDisk);  // an older save never lands after a newer one
        lastOnDisk = onDisk;
    }
    saves.flush();
    EXPECT_EQ(progressOnDisk(dir.path()), 200);
    EXPECT_EQ(fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)).progress, 200);
}

TEST(SaveWriter, AFailedSaveIsLoggedAndTheLoadSeesThePreviousFilesAgain) {
    TempDir dir;
    engine::LogCapture logs;
    AsyncFileWriter files;
    SaveWriter saves(files);
    saves.queueSaveFiles(dir.path(), record(5));
    saves.flush();

    SerializedGame bad = record(6);
    bad.plantUnlocked.Keys->push_back("\xff");  // not UTF-8: cannot be encoded
    bad.plantUnlocked.Values->push_back(true);
    saves.queueSaveFiles(dir.path(), bad);
    saves.flush();
    EXPECT_EQ(logs.count("not valid UTF-8"), 1u);
    EXPECT_EQ(saves.readSave(dir.path())->progress, 5);
    EXPECT_EQ(fromJson(save_test::slurp(dir.path() / kJsonCopyFileName)).progress, 5);

    // The save file cannot be replaced (a directory stands there): the JSON copy is not written.
    TempDir other;
    std::filesystem::create_directory(other.path() / kSaveFileName);
    saves.queueSaveFiles(other.path(), record(7));
    saves.flush();
    EXPECT_FALSE(std::filesystem::exists(other.path() / kJsonCopyFileName));
    EXPECT_TRUE(logs.contains(engine::LogLevel::Error, (other.path() / kSaveFileName).string()));

    // A directory under a regular file: no place at all for the files.
    std::ofstream(dir.path() / "blocker") << "a file";
    saves.queueSaveFiles(dir.path() / "blocker", record(8));
    saves.flush();
    EXPECT_TRUE(logs.contains(engine::LogLevel::Error, "Not a directory"));
    EXPECT_FALSE(saves.readSave(dir.path() / "blocker").ok());
    EXPECT_EQ(files.failures(), 3u);
}

TEST(SaveWriter, QuittingTheRuntimeWritesEverySaveFirst) {
    testing_support::TestRuntime rt;
    std::filesystem::path dir = rt->dataDirectory();
    SaveWriter saves(rt->fileWriter());
    // The worker is busy while the quit comes.
    rt->fileWriter().write({dir / "busy"}, [dir] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return std::vector<AsyncFileWriter::File>{{dir / "busy", "x"}};
    });
    saves.queueSaveFiles(dir, record(9));
    rt->quit();
    rt.frames(1);
    EXPECT_EQ(progressOnDisk(dir), 9);
    EXPECT_TRUE(std::filesystem::exists(dir / kJsonCopyFileName));
}

}  // namespace
