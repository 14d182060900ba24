// The preference store: typed values, atomic writes, damaged files.

#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TempDir;

namespace {

TEST(Preferences, ValuesSurviveAReloadWithTheirTypes) {
    TempDir dir;
    auto file = dir.path() / "prefs.json";
    {
        Preferences p(file);
        p.setInt("count", 3);
        p.setFloat("bus:/Music", 1.0f);  // a whole float must stay a float
        p.setFloat("bus:/SFX", 0.25f);
        p.setString("displayLanguage", "中文");
        ASSERT_TRUE(p.flush());
    }
    Preferences p(file);
    EXPECT_EQ(p.getInt("count"), 3);
    EXPECT_FLOAT_EQ(p.getFloat("bus:/Music", -1), 1.0f);
    EXPECT_FLOAT_EQ(p.getFloat("bus:/SFX", -1), 0.25f);
    EXPECT_EQ(p.getString("displayLanguage"), "中文");
    // Another type reads as the default.
    EXPECT_EQ(p.getInt("bus:/SFX", 7), 7);
    EXPECT_EQ(p.getString("count", "none"), "none");
    EXPECT_FALSE(p.hasKey("missing"));
}

TEST(Preferences, WritesReplaceTheFileAtomicallyAndLeaveNoTemporaryFiles) {
    TempDir dir;
    auto file = dir.path() / "prefs.json";
    Preferences p(file);
    for (int i = 0; i < 20; ++i) {
        p.setInt("i", i);
        ASSERT_TRUE(p.flush());
        auto text = readFile(file);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(std::to_string(i)), std::string::npos);
    }
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Preferences, ADamagedFileIsLoggedAndIgnored) {
    TempDir dir;
    auto file = dir.path() / "prefs.json";
    std::ofstream(file) << "{\"a\": 1, ";  // cut short
    LogCapture logs;
    {
        Preferences p(file);
        EXPECT_EQ(p.getInt("a", -1), -1);
        EXPECT_TRUE(logs.contains(LogLevel::Error, "prefs.json.damaged"));
        p.setInt("b", 2);
    }
    // The next write makes a fresh file; the damaged one is kept beside it as it was.
    EXPECT_EQ(Preferences(file).getInt("b", -1), 2);
    EXPECT_EQ(readFile(dir.path() / "prefs.json.damaged", 1024), std::optional<std::string>("{\"a\": 1, "));
}

// What a hand edit or a newer build may leave in the file, and what a run of this one makes of it.
TEST(Preferences, ValuesOfOtherKindsOrRangesAreReadSafelyAndWrittenBackAsTheyWere) {
    TempDir dir;
    auto file = dir.path() / "prefs.json";
    std::ofstream(file) << R"({"bus:/Music": 1, "big": 4294967297, "small": -2147483649, "huge": 1e300,
                              "flag": true, "nested": {"a": [1, {"b": null}]}, "none": null, "max": 2147483647})";
    LogCapture logs;
    {
        Preferences p(file);
        EXPECT_FLOAT_EQ(p.getFloat("bus:/Music", -1), 1.0f);  // a whole number is a number
        EXPECT_EQ(p.getInt("bus:/Music", -1), 1);
        EXPECT_EQ(p.getInt("max"), 2147483647);
        // Out of range: refused, never wrapped (4294967297 would read as 1).
        EXPECT_EQ(p.getInt("big", -7), -7);
        EXPECT_EQ(p.getInt("small", -7), -7);
        EXPECT_FLOAT_EQ(p.getFloat("huge", -7), -7.0f);
        EXPECT_EQ(logs.count("out of range"), 3u);
        EXPECT_TRUE(p.hasKey("nested"));
        EXPECT_EQ(p.getString("flag", "d"), "d");
        p.setInt("other", 1);
        p.setString("none", "now a string");  // set over a kept key: the new value wins
    }
    auto j = nlohmann::json::parse(*readFile(file));
    EXPECT_EQ(j["bus:/Music"], 1);
    EXPECT_EQ(j["big"], 4294967297ll);
    EXPECT_EQ(j["small"], -2147483649ll);
    EXPECT_EQ(j["huge"], 1e300);
    EXPECT_EQ(j["flag"], true);
    EXPECT_EQ(j["nested"], nlohmann::json::parse(R"({"a": [1, {"b": null}]})"));
    EXPECT_EQ(j["none"], "now a string");
    EXPECT_EQ(j["other"], 1);
    Preferences p(file);
    p.deleteKey("nested");
    ASSERT_TRUE(p.flush());
    EXPECT_FALSE(nlohmann::json::parse(*readFile(file)).contains("nested"));
    p.deleteAll();
    ASSERT_TRUE(p.flush());
    EXPECT_EQ(nlohmann::json::parse(*readFile(file)), nlohmann::json::object());
}

TEST(Preferences, EveryUnusableFileIsSetAsideAndNoEarlierCopyIsOverwritten) {
    TempDir dir;
    auto file = dir.path() / "prefs.json";
    const std::string oversized = "{\"a\": \"" + std::string(Preferences::kMaxFileBytes, 'x') + "\"}";
    const std::string contents[] = {"{\"a\": 1, ", "[1, 2]", oversized, "\xff\xfe not text"};
    LogCapture logs;
    for (const std::string& text : contents) {
        std::ofstream(file, std::ios::binary) << text;
        Preferences p(file);
        EXPECT_EQ(p.getInt("a", -1), -1);
        EXPECT_FALSE(std::filesystem::exists(file));  // set aside, not replaced by defaults
    }
    EXPECT_EQ(logs.count("the damaged file is kept as prefs.json.damaged"), 4u);
    EXPECT_TRUE(logs.contains(LogLevel::Error, "bytes, more than the 1048576 allowed"));
    const char* copies[] = {"prefs.json.damaged", "prefs.json.damaged.1", "prefs.json.damaged.2",
                            "prefs.json.damaged.3"};
    for (size_t i = 0; i < std::size(copies); ++i)
        EXPECT_EQ(readFile(dir.path() / copies[i], 2u << 20), std::optional<std::string>(contents[i])) << copies[i];
}

TEST(FileIo, AtomicWriteIntoAnUnwritablePlaceFailsAndKeepsTheOldFile) {
    TempDir dir;
    auto file = dir.path() / "save.bin";
    ASSERT_TRUE(writeFileAtomic(file, "old"));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Status written = writeFileAtomic(file, "new");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);  // root may write anyway
    }
    EXPECT_EQ(*readFile(file), written ? "new" : "old");
}

// A data directory that cannot hold files (here a path through a regular file, which fails
// for root too) gives one error per change, not one every frame, and the game goes on.
TEST(Preferences, AFailingWriteIsRetriedAtTheNextChangeNotEveryFrame) {
    TempDir dir;
    std::ofstream(dir.path() / "blocker") << "a file, not a directory";
    LogCapture logs;
    RuntimeDef def;
    def.dataDirectory = dir.path() / "blocker";
    def.assetRoot = testing_support::realAssetRoot();
    Runtime rt(def);
    const uint64_t settle = Preferences::kSettleFrames + 2;
    auto failures = [&] {
        rt.fileWriter().flush();
        rt.run(1);  // the store hears of the failure at the end of a frame
        return logs.count("cannot create a temporary file to replace");
    };
    rt.prefs().setInt("a", 1);
    rt.run(settle);
    EXPECT_EQ(failures(), 1u);
    rt.run(settle);
    EXPECT_EQ(failures(), 1u) << "not again without a change";
    rt.prefs().setInt("a", 2);
    rt.run(settle);
    EXPECT_EQ(failures(), 2u);
    EXPECT_FALSE(rt.prefs().flush());  // an explicit flush still tries
    EXPECT_EQ(logs.count("cannot create a temporary file to replace"), 3u);
    EXPECT_EQ(rt.prefs().getInt("a"), 2);
}

// A slider dragged for many frames writes nothing while it moves, and its last value once it has
// settled, without a quit: what a kill after that point finds on disk. The quit writes a change
// that had no time to settle.
TEST(Preferences, ADragWritesItsLastValueOnceItSettlesAndTheQuitWritesWhatIsLeft) {
    testing_support::TestRuntime rt;
    const std::filesystem::path file = rt.dataDir.path() / "prefs.json";
    for (int f = 1; f <= 200; ++f) {
        rt->prefs().setFloat("bus:/Music", f / 200.0f);
        rt.frames(1);
    }
    rt->fileWriter().flush();
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written while the slider moves";
    rt.frames(Preferences::kSettleFrames);
    rt->fileWriter().flush();
    EXPECT_FLOAT_EQ(Preferences(file).getFloat("bus:/Music"), 1.0f);
    EXPECT_EQ(rt->fileWriter().dropped(), 0u) << "one write, nothing to coalesce";

    rt->prefs().setFloat("bus:/SFX", 0.25f);
    rt.frames(1);
    rt->quit();
    rt.frames(1);
    EXPECT_FLOAT_EQ(Preferences(file).getFloat("bus:/SFX"), 0.25f);
}

}  // namespace
