// The seedling-save command-line tool, run as a player or support would run it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

// Runs the built seedling-save binary in a shell and compares its exit status, output and files
// with what the game's own codec and save reader give for the same data. Each test puts its input
// into the fixture's temporary directory, often as JSON made by toJson, calls run() with arguments
// quoted for the shell, and then looks at the ToolRun it returns. Status 0 stands for success, 1
// for a refused or failed job and 2 for wrong usage, while -1 means that no exit status was
// obtained. The last tests add leftover temporary files and a held directory lock, to pin down
// what a write may delete and when it must refuse.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::filesystem::path tool() { return std::filesystem::path(SEEDLING_BINARY_DIR) / "seedling-save"; }

// Only the tool's path and the stderr path are quoted here; args goes to the shell as it stands,
// so callers wrap their paths with quoted(). popen carries stdout alone, which is why stderr goes
// to a file in dir. Each run overwrites that file.
ToolRun run(const std::string& args, const std::filesystem::path& dir) {
    ToolRun r;
    std::filesystem::path err = dir / "stderr.txt";
    std::string command;  // appended piece by piece: GCC 12 warns falsely on long operator+ chains
    command.append("'")
        .append(tool().string())
        .append("' ")
        .append(args)
        .append(" 2>'")
        .append(err.string())
        .append("'");
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads until end of file before pclose, so a long dump cannot stall on a full pipe. Appending
    // by count keeps zero bytes.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = pclose(p);
    // A shell ended by a signal has no exit code and is reported as -1, which no test accepts as a
    // result.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has waited for the command, when the file is complete.
    r.err = save_test::slurp(err);
    return r;
}

// Keeps spaces and other shell characters in a path literal. The path itself must not contain a
// single quote, which would end the quoting early.
std::string quoted(const std::filesystem::path& p) {
    std::string s = "'";
    return s.append(p.string()).append("'");
}

}  // namespace

class SeedlingSaveTool : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a build without the tool reports
    // skipped tests and not failures.
    void SetUp() override {
        if (!std::filesystem::exists(tool())) GTEST_SKIP() << "seedling-save is not built at " << tool();
    }
    // GoogleTest creates a new fixture object for each test, so no files carry over from one test
    // to the next.
    testing_support::TempDir m_dir;
};

TEST_F(SeedlingSaveTool, DumpPrintsTheJsonCopyOrOneErrorLine) {
    ToolRun ok = run("dump " + quoted(save_test::fixture("chinese.save")), m_dir.path());
    EXPECT_EQ(ok.status, 0) << ok.err;
    // Compared whole: the tool may print nothing on stdout besides the JSON text.
    EXPECT_EQ(ok.out, toJson(decodeSaveGame(save_test::slurp(save_test::fixture("chinese.save")))));

    std::string bytes = save_test::slurp(save_test::fixture("filled.save"));
    // Keeps the first 700 bytes at most, so the decoder meets the end of the data too soon.
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "cut.save", bytes.substr(0, 700)));
    for (const std::filesystem::path& bad :
         {m_dir.path() / "cut.save", save_test::fixture("wrong_root_vector.save"), m_dir.path() / "missing.save"}) {
        SCOPED_TRACE(bad.string());
        ToolRun r = run("dump " + quoted(bad), m_dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Needed before the next check: for an empty string find gives npos, and size() - 1 wraps
        // round to the same value, so the comparison would pass with no message at all.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    }
}

TEST_F(SeedlingSaveTool, WriteMakesALoadableSaveAndCheckSaysSo) {
    SerializedGame g;
    g.progress = 17;
    g.plantUnlocked = engine::OrderedMap<std::string, bool>{{"莲花", true}, {"moss", false}};
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "in.json", toJson(g)));
    ToolRun w =
        run("write " + quoted(m_dir.path() / "in.json") + " " + quoted(m_dir.path() / "out.save"), m_dir.path());
    ASSERT_EQ(w.status, 0) << w.err;
    // The expected bytes take the same way through JSON as the tool's input did, so whatever the
    // JSON form does to the record happens on both sides.
    EXPECT_EQ(save_test::slurp(m_dir.path() / "out.save"), encodeSaveGame(fromJson(toJson(g))));
    ToolRun c = run("check " + quoted(m_dir.path() / "out.save"), m_dir.path());
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("loadable save (progress 17"), std::string::npos) << c.out;

    // Valid JSON, but with the other members absent. The write has to fail before it creates the
    // output file.
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "bad.json", "{\"progress\": 1}"));
    ToolRun bad =
        run("write " + quoted(m_dir.path() / "bad.json") + " " + quoted(m_dir.path() / "bad.save"), m_dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("no member"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "bad.save"));
    EXPECT_EQ(run("check " + quoted(save_test::fixture("wrong_root_base_class.save")), m_dir.path()).status, 1);
}

// Into a data directory the tool writes what the game believes: the save with its copy and
// integrity record. check tells a save the integrity record does not vouch for, and a value
// out of range.
TEST_F(SeedlingSaveTool, AGameSaveIsWrittenWholeAndCheckHoldsItToItsIntegrityRecord) {
    SerializedGame g;
    // The upper end of the allowed range; the check below must still accept it.
    g.progress = 100;
    g.plantUnlocked = engine::OrderedMap<std::string, bool>{{"moss", true}};
    g.plantHinted = engine::OrderedMap<std::string, bool>{};
    g.isTriggered = engine::OrderedMap<std::string, bool>{};
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "in.json", toJson(g)));
    const std::filesystem::path save = m_dir.path() / kSaveFileName;
    ASSERT_EQ(run("write " + quoted(m_dir.path() / "in.json") + " " + quoted(save), m_dir.path()).status, 0);
    // Reads the directory back through the game's reader: the record must come from the binary
    // save, with nothing reported as damaged.
    StoredSave stored = readStoredSave(m_dir.path());
    ASSERT_TRUE(stored.game) << stored.summary;
    EXPECT_EQ(stored.source, SaveSource::Binary);
    EXPECT_TRUE(stored.damaged.empty()) << stored.summary;
    ToolRun c = run("check " + quoted(save), m_dir.path());
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("generation 1"), std::string::npos) << c.out;

    // writeSaveFile replaces the save alone, so the integrity record still describes progress 100.
    // As 36 is within range and the file is well formed, the mismatch is what makes check fail.
    SerializedGame other = g;
    other.progress = 36;
    ASSERT_TRUE(writeSaveFile(save, other).ok());
    ToolRun mismatch = run("check " + quoted(save), m_dir.path());
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_NE(mismatch.err.find("does not match its integrity record"), std::string::npos) << mismatch.err;

    // 228 lies above the limit of 100. The file gets another name than the game's save, and the
    // message looked for is the one about the range.
    other.progress = 228;
    ASSERT_TRUE(writeSaveFile(m_dir.path() / "loose.save", other).ok());
    ToolRun range = run("check " + quoted(m_dir.path() / "loose.save"), m_dir.path());
    EXPECT_EQ(range.status, 1);
    EXPECT_NE(range.err.find("progress 228 is outside 0-100"), std::string::npos) << range.err;
}

// A write killed half-way in an earlier run left its temporary file; the next write removes it,
// and nothing else.
TEST_F(SeedlingSaveTool, WriteRemovesTemporaryFilesThatKilledWritesLeft) {
    // A directory of its own keeps in.json and stderr.txt out of the listing below.
    std::filesystem::create_directory(m_dir.path() / "out");
    // One leftover belongs to the file about to be written, one to another save, and notes.txt
    // does not have the temporary-file pattern.
    for (const char* name : {"out.save.seedling-tmp-Ab12Cd", "old.save.seedling-tmp-000000", "notes.txt"})
        ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "out" / name, "x"));
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "in.json", toJson(SerializedGame{})));
    ToolRun w = run("write " + quoted(m_dir.path() / "in.json") + " " + quoted(m_dir.path() / "out" / "out.save"),
                    m_dir.path());
    ASSERT_EQ(w.status, 0) << w.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path() / "out"))
        left.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "out.save"}));
}

// A data directory a game is running on is not written, and its in-flight files stay.
TEST_F(SeedlingSaveTool, WriteRefusesADataDirectoryInUse) {
    const std::filesystem::path data = m_dir.path() / "data";
    // The test process holds the lock itself, in place of a running game.
    auto running = engine::DirectoryLock::acquire(data);
    ASSERT_TRUE(running) << running.error();
    const std::filesystem::path inFlight = data / "gamesave.save.seedling-tmp-Ab12Cd";
    ASSERT_TRUE(engine::writeFileAtomic(inFlight, "half a save"));
    ASSERT_TRUE(engine::writeFileAtomic(m_dir.path() / "in.json", toJson(SerializedGame{})));
    // Both names are refused: the lock covers the whole directory and not just the game's own
    // save.
    for (const char* out : {kSaveFileName, "other.save"}) {
        ToolRun w = run("write " + quoted(m_dir.path() / "in.json") + " " + quoted(data / out), m_dir.path());
        EXPECT_EQ(w.status, 1) << out;
        EXPECT_NE(w.err.find("is using " + data.string()), std::string::npos) << w.err;
        EXPECT_FALSE(std::filesystem::exists(data / out));
    }
    EXPECT_TRUE(std::filesystem::exists(inFlight));
    // Gives up the lock. The same write as before now succeeds and clears the leftover it had to
    // spare.
    running->reset();
    EXPECT_EQ(
        run("write " + quoted(m_dir.path() / "in.json") + " " + quoted(data / kSaveFileName), m_dir.path()).status, 0);
    EXPECT_FALSE(std::filesystem::exists(inFlight)) << "once the game is gone, a killed write's file is stale";
}

// Wrong usage gives 2, apart from the 1 of a job that failed, so a script can tell them apart.
// Asking for help is no error: it exits with 0 and prints to stdout.
TEST_F(SeedlingSaveTool, UsageErrorsAndHelp) {
    ToolRun help = run("--help", m_dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("dump FILE"), std::string::npos);
    EXPECT_EQ(run("", m_dir.path()).status, 2);
    EXPECT_EQ(run("frobnicate x", m_dir.path()).status, 2);
    EXPECT_EQ(run("write only-one-arg", m_dir.path()).status, 2);
}
