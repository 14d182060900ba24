// Files off the game thread (the background writer) and the temporary files of atomic writes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// Holds the worker inside a job until opened, so that what is queued behind it stays pending.
class Gate {
public:
    // Queues a job for path that blocks the worker until open() is called. The job holds its own
    // copies of the shared future and the path, so it uses no member of Gate while it waits.
    explicit Gate(AsyncFileWriter& w, const std::filesystem::path& path) {
        std::shared_future<void> opened = m_open.get_future().share();
        w.write({path}, [opened, path] {
            opened.wait();
            return std::vector<AsyncFileWriter::File>{{path, "gate"}};
        });
    }
    // Tests declare the gate after the writer, so it is destroyed first. Opening here lets the
    // writer's destructor finish even when a failed ASSERT leaves the test early; otherwise the
    // worker would wait on a gate that nobody opens.
    ~Gate() { open(); }
    void open() {
        // The exchange lets only the first call through. A second set_value on the same promise
        // throws, and the destructor calls open() again after a test has done so.
        if (!m_opened.exchange(true)) m_open.set_value();
    }

private:
    std::promise<void> m_open;
    std::atomic<bool> m_opened{false};
};

// "<prefix><i>", appended: GCC 12 warns falsely on "literal" + std::string.
std::string named(const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); }

// Lists direct entries only; subdirectories are not entered.
std::vector<std::string> temporaryFiles(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (isTemporaryFileName(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

TEST(AsyncFileWriter, AReadSeesTheNewestQueuedBytesBeforeTheyAreOnDisk) {
    TempDir dir;
    auto file = dir.path() / "save.bin";
    ASSERT_TRUE(writeFileAtomic(file, "on disk"));
    AsyncFileWriter w;
    Gate gate(w, dir.path() / "gate");
    for (const char* v : {"one", "two", "three"}) w.write(file, v);
    EXPECT_EQ(w.read(file), std::optional<std::string>("three"));
    EXPECT_EQ(w.pending(file), std::optional<std::string>("three"));
    EXPECT_EQ(*readFile(file), "on disk");
    EXPECT_EQ(w.dropped(), 2u);  // "one" and "two" would only be overwritten
    EXPECT_EQ(w.read(dir.path() / "other"), std::nullopt);

    gate.open();
    w.flush();
    EXPECT_EQ(*readFile(file), "three");
    EXPECT_EQ(w.pending(file), std::nullopt);
    EXPECT_EQ(w.read(file), std::optional<std::string>("three"));
    EXPECT_EQ(w.queued(), 0u);
}

TEST(AsyncFileWriter, AReadOfBytesStillBeingMadeWaitsForThem) {
    TempDir dir;
    auto file = dir.path() / "made.bin";
    AsyncFileWriter w;
    Gate gate(w, dir.path() / "gate");
    // The job names its file up front but makes the bytes later. That is how read() can know to
    // wait while pending() has nothing to give yet.
    w.write({file}, [file] { return std::vector<AsyncFileWriter::File>{{file, "made on the worker"}}; });
    EXPECT_EQ(w.pending(file), std::nullopt);  // not made yet
    // The read needs its own thread: called here, it would wait for a job stuck behind the gate,
    // and the open() on the next line would never be reached.
    auto reader = std::async(std::launch::async, [&] { return w.read(file); });
    gate.open();
    EXPECT_EQ(reader.get(), std::optional<std::string>("made on the worker"));
}

// Many jobs, some dropped for newer ones: what runs runs in queue order, and the newest lands.
TEST(AsyncFileWriter, JobsRunInOrderAndTheNewestWins) {
    TempDir dir;
    auto a = dir.path() / "a", b = dir.path() / "b";
    std::vector<int> ran;  // written by the worker only
    {
        AsyncFileWriter w;
        for (int i = 0; i < 300; ++i) {
            std::vector<AsyncFileWriter::File> files{{a, named("a", i)}};
            if (i % 7 == 0) files.push_back({b, named("b", i)});  // not covered by the next "a" alone
            w.write(std::move(files), [&ran, i](const Status& written) {
                EXPECT_TRUE(written) << written.error();
                ran.push_back(i);
            });
        }
        w.flush();
        EXPECT_EQ(ran.size() + w.dropped(), 300u);
    }
    ASSERT_FALSE(ran.empty());
    for (size_t k = 1; k < ran.size(); ++k) EXPECT_LT(ran[k - 1], ran[k]);
    EXPECT_EQ(ran.back(), 299);
    // The last group writing b is not dropped for the jobs after it, which write only a.
    EXPECT_NE(std::find(ran.begin(), ran.end(), 294), ran.end());
    EXPECT_EQ(*readFile(a), "a299");
    EXPECT_EQ(*readFile(b), "b294");
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

TEST(AsyncFileWriter, DestructionAndQuittingFinishEveryPendingWrite) {
    TempDir dir;
    {
        AsyncFileWriter w;
        Gate gate(w, dir.path() / "gate");
        // Twenty different files, so no write replaces another and each must reach the disk.
        for (int i = 0; i < 20; ++i) w.write(dir.path() / (named("f", i)), std::to_string(i));
        gate.open();
    }  // the writer goes with 20 files queued
    for (int i = 0; i < 20; ++i) EXPECT_EQ(readFile(dir.path() / (named("f", i))), std::to_string(i));

    RuntimeDef def;
    def.dataDirectory = dir.path() / "data";
    def.assetRoot = testing_support::realAssetRoot();
    Runtime rt(def);
    auto file = def.dataDirectory / "late.bin";
    rt.fileWriter().write({file}, [file] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // still running when the quit comes
        return std::vector<AsyncFileWriter::File>{{file, "written before quit returns"}};
    });
    rt.quit();
    // Nothing flushes the writer between here and the read below, so the slow job has to be
    // finished by the time run() returns.
    rt.run(0);  // as the launcher quits
    EXPECT_EQ(readFile(file), std::optional<std::string>("written before quit returns"));
}

// The place of the file is under a regular file (which stops root too), or making the bytes
// fails: one error line naming the file and the reason, the old file kept, later writes fine.
TEST(AsyncFileWriter, AFailedWriteIsLoggedOnceAndKeepsThePreviousFile) {
    TempDir dir;
    std::ofstream(dir.path() / "blocker") << "a file, not a directory";
    auto kept = dir.path() / "kept.bin";
    ASSERT_TRUE(writeFileAtomic(kept, "previous"));
    LogCapture logs;
    AsyncFileWriter w;
    w.write(dir.path() / "blocker" / "save.bin", "lost");
    Status done;
    w.write(
        {kept}, []() -> std::vector<AsyncFileWriter::File> { throw std::runtime_error("the record is bad"); },
        [&](const Status& written) { done = written; });
    w.write(dir.path() / "after.bin", "fine");
    w.flush();

    EXPECT_EQ(w.failures(), 2u);
    std::vector<LogLine> errors;
    for (const LogLine& l : logs.lines())
        if (l.level == LogLevel::Error) errors.push_back(l);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find((dir.path() / "blocker" / "save.bin").string()), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find("Not a directory"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[1].text.find(kept.string()), std::string::npos) << errors[1].text;
    EXPECT_NE(errors[1].text.find("the record is bad"), std::string::npos) << errors[1].text;
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("the record is bad"), std::string::npos) << done.error();
    EXPECT_EQ(*readFile(kept), "previous");
    EXPECT_EQ(w.read(kept), std::optional<std::string>("previous"));
    EXPECT_EQ(*readFile(dir.path() / "after.bin"), "fine");
}

TEST(FileIo, TemporaryFilesHaveOneRecognisableForm) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // A temporary name is a non-empty file name, the marker, then exactly six letters or digits at
    // the very end. "a1B2-3" has the length but fails on the hyphen.
    const Case cases[] = {
        {"gamesave.save.seedling-tmp-a1B2c3", true},
        {"prefs.json.seedling-tmp-XXXXXX", true},
        {"gamesave.save", false},
        {".seedling-tmp-a1B2c3", false},                // names no file
        {"gamesave.save.seedling-tmp-a1B2c", false},    // five
        {"gamesave.save.seedling-tmp-a1B2c34", false},  // seven
        {"gamesave.save.seedling-tmp-a1B2-3", false},
        {"gamesave.save.tmp123456", false},
        {"notes.seedling-tmp-a1B2c3.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTemporaryFileName(c.name), c.temporary) << c.name;
}

TEST(FileIo, StaleTemporaryFilesAreRemovedAndNothingElse) {
    TempDir dir;
    auto put = [&](const std::string& name) { std::ofstream(dir.path() / name) << "x"; };
    put("gamesave.save");
    put("gamesave.save.seedling-tmp-Ab12Cd");
    put("prefs.json.seedling-tmp-000000");
    put("gamesave.save.tmp123456");
    // "dir000" is a valid ending of six, so only being a directory keeps this entry from removal.
    std::filesystem::create_directory(dir.path() / "saveload.json.seedling-tmp-dir000");
    // Must exist before the next put(): an ofstream creates no directories, and the file would
    // silently not be made.
    std::filesystem::create_directory(dir.path() / "sub");
    put("sub/inner.seedling-tmp-Ab12Cd");
    // The link has a matching name and points to a regular file, so a check that followed links
    // would take it for a leftover.
    std::filesystem::create_symlink(dir.path() / "gamesave.save", dir.path() / "link.seedling-tmp-Ab12Cd");

    // The two are the regular files ending in "Ab12Cd" and "000000" directly in the directory.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 2u);
    // symlink_status looks at the link itself; exists() on the plain path would follow it and
    // report on its target.
    for (const char* stays : {"gamesave.save", "gamesave.save.tmp123456", "saveload.json.seedling-tmp-dir000",
                              "sub/inner.seedling-tmp-Ab12Cd", "link.seedling-tmp-Ab12Cd"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / stays))) << stays;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gamesave.save.seedling-tmp-Ab12Cd"));
    // A directory that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() / "missing"), 0u);

    // The runtime cleans its data directory when it starts.
    put("prefs.json.seedling-tmp-zz99ZZ");
    RuntimeDef def;
    def.dataDirectory = dir.path();
    def.assetRoot = testing_support::realAssetRoot();
    // Must be in place before the runtime is built, since the line is logged during startup. It
    // says 1 because the call above already took the other two.
    LogCapture logs;
    { Runtime rt(def); }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.seedling-tmp-zz99ZZ"));
    EXPECT_TRUE(logs.contains("removed 1 temporary files"));
}

TEST(FileIo, AnAtomicWriteLeavesNoTemporaryFileWhetherItWorksOrNot) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir.path() / "a.bin", "bytes"));
    std::filesystem::create_directory(dir.path() / "taken");
    Status written = writeFileAtomic(dir.path() / "taken", "bytes");  // a directory where the file goes
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("taken"), std::string::npos) << written.error();
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_EQ(std::filesystem::status(dir.path() / "a.bin").permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);
}

// A group is written whole or stops where it failed: a file that cannot be written (its folder is
// a file) renames none of the group, so the first file, which may vouch for the others, never
// runs ahead of them; a rename that fails (a folder in the file's place) stops there, with the
// files before it new and those after it old. No temporary file is left either way.
TEST(FileIo, AGroupThatCannotBeWrittenRenamesNothingAndARenameThatFailsStopsThere) {
    struct Case {
        const char* what;
        const char* blocked;  // the second file's name, or null for a group that works
        bool blockWrite;      // the second file's folder is a file, else a folder stands in its place
        const char* first;    // what the first file holds afterwards
        const char* third;
    };
    const Case cases[] = {
        {"every file written", nullptr, false, "new 1", "new 3"},
        {"a file that cannot be written", "sub/two", true, "old 1", "old 3"},
        {"a rename that fails", "two", false, "new 1", "old 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(writeFileAtomic(dir.path() / "one", "old 1"));
        ASSERT_TRUE(writeFileAtomic(dir.path() / "three", "old 3"));
        std::filesystem::path second = dir.path() / (c.blocked ? c.blocked : "two");
        if (c.blocked && c.blockWrite) std::ofstream(dir.path() / "sub") << "a file, not a folder";
        if (c.blocked && !c.blockWrite) std::filesystem::create_directory(second);
        Status written =
            writeFilesAtomic({{dir.path() / "one", "new 1"}, {second, "new 2"}, {dir.path() / "three", "new 3"}});
        EXPECT_EQ(written.ok(), c.blocked == nullptr) << (written ? "" : written.error());
        EXPECT_EQ(*readFile(dir.path() / "one"), c.first);
        EXPECT_EQ(*readFile(dir.path() / "three"), c.third);
        EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    }
}

}  // namespace
