// Files that are not what they claim: things that are not regular files, JSON nested without
// end, values too large to quote, and outputs that cannot be written completely.

#include <atomic>
#include <fstream>
#include <random>

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "engine/audio/wav_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/render/render_backend.h"
#include "tests/support/failure.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TempDir;

namespace {

TEST(FileIo, ReadingRefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    for (const auto& special : testing_support::specialFiles()) {
        SCOPED_TRACE(special.kind);
        auto path = dir.path() / special.kind;
        special.make(path);
        Result<std::string> r = readFileChecked(path, 1024);  // a FIFO with no writer must not hang here
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().kind, Error::Kind::NotRegular);
        EXPECT_EQ(r.error(), path.string() + ": is " + special.said + ", not a regular file");
        EXPECT_FALSE(readFile(path));
    }
    std::ofstream(dir.path() / "five") << "12345";
    struct Case {
        const char* name;
        size_t maxBytes;
        bool read;
        Error::Kind kind;  // of a failure
        const char* errorHas;
    } cases[] = {
        {"five", 5, true, {}, ""},
        {"five", 4, false, Error::Kind::Failed, "is 5 bytes, more than the 4 allowed"},
        {"missing", 5, false, Error::Kind::Missing, "does not exist"},
        {"five/below", 5, false, Error::Kind::Missing, ""},  // a path through a file: also nothing there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::string> r = readFileChecked(dir.path() / c.name, c.maxBytes);
        ASSERT_EQ(r.ok(), c.read) << (r ? "" : r.error());
        if (r) {
            EXPECT_EQ(*r, "12345");
        } else {
            EXPECT_EQ(r.failure().kind, c.kind);
            EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << r.error();
            EXPECT_EQ(r.error().rfind((dir.path() / c.name).string() + ": ", 0), 0u) << r.error();
        }
    }
}

TEST(FileIo, OutputTargetsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    std::ofstream(dir.path() / "old.png") << "x";
    EXPECT_TRUE(checkOutputTarget(dir.path() / "old.png"));
    EXPECT_TRUE(checkOutputTarget(dir.path() / "new.png"));
    EXPECT_FALSE(checkOutputTarget("/dev/null"));
    for (const auto& special : testing_support::specialFiles()) {
        SCOPED_TRACE(special.kind);
        auto path = dir.path() / (std::string(special.kind) + ".out");
        special.make(path);
        Status target = checkOutputTarget(path);
        ASSERT_FALSE(target);
        EXPECT_NE(target.error().find("refusing to replace it"), std::string::npos) << target.error();
    }
}

TEST(JsonIo, NestingIsRefusedAboveTheLimitBeforeAnythingRecurses) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {testing_support::nestedArrays(kMaxJsonDepth), true},
        {"{\"a\": " + testing_support::nestedArrays(kMaxJsonDepth - 1) + "}", true},
        {testing_support::nestedArrays(kMaxJsonDepth + 1), false},
        {"{\"a\": " + testing_support::nestedArrays(kMaxJsonDepth) + "}", false},
        // Far past the stack: refused by the scan, not by a crash (also under the sanitizers).
        {testing_support::nestedArrays(100000), false},
        {std::string(100000, '['), false},
        // Brackets inside strings, also after an escaped quote, are text.
        {"[\"" + std::string(100000, '[') + "\"]", true},
        {"[\"\\\"" + std::string(100000, '{') + "\"]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto j = parseJson(c.text, "f.json");
        EXPECT_EQ(j.ok(), c.ok) << (j ? "" : j.error());
        if (!c.ok && !j) {
            EXPECT_EQ(j.error().rfind("f.json: bad JSON: nested deeper than 256 levels at byte ", 0), 0u) << j.error();
        }
        // The parse that may be called off, not called off, answers the same.
        const std::atomic<bool> going{false};
        auto s = parseJson(c.text, "f.json", going);
        EXPECT_EQ(s.ok(), c.ok);
        EXPECT_EQ(s ? "" : s.error(), j ? "" : j.error());
        if (j && s) {
            EXPECT_EQ(*s, *j);
        }
    }
    auto cut = parseJson("{\"a\": ", "");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().rfind("bad JSON: ", 0), 0u) << cut.error();
    const std::atomic<bool> going{false}, stopped{true};
    auto goingOn = parseJson("{\"a\": ", "", going);
    ASSERT_FALSE(goingOn);
    EXPECT_EQ(goingOn.error().rfind("bad JSON: ", 0), 0u) << goingOn.error();
    auto calledOff = parseJson(R"({"a": [1, {"b": 2}]})", "f.json", stopped);
    ASSERT_FALSE(calledOff);
    EXPECT_EQ(calledOff.error(), "f.json: stopped");
}

TEST(JsonIo, ExcerptsAreShortWhateverTheValue) {
    EXPECT_EQ(jsonExcerpt(nlohmann::json::parse(R"({"a":[1,2.5,"x"],"b":null})")), R"({"a":[1,2.5,"x"],"b":null})");
    // A value built in code is not depth-checked: the excerpt must not walk all of it.
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) deep = nlohmann::json::array({std::move(deep)});
    nlohmann::json wide = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) wide.push_back(i);
    // Moved, never copied: copying a value that deep recurses as deep.
    std::vector<nlohmann::json> values;
    values.push_back(std::move(deep));
    values.push_back(std::move(wide));
    values.push_back(std::string(1 << 20, 'a'));
    values.push_back(std::string(100, '\xe4'));  // not UTF-8
    values.push_back(nlohmann::json::parse("\"" + std::string(40, 'x') + "种子种子种子种子种子种子\""));
    for (const auto& v : values) {
        std::string e = jsonExcerpt(v);
        EXPECT_LE(e.size(), 63u);
        EXPECT_EQ(e.substr(e.size() - 3), "...");
        EXPECT_NO_THROW(nlohmann::json(e).dump());  // whole UTF-8 sequences only: dumping checks
    }
}

// A disk that fills up mid-write, as a file size limit makes it: writes fail with EFBIG.
struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
};

TEST(Outputs, AFullDiskLeavesTheOldFileAndSaysSo) {
    TempDir dir;
    auto wav = dir.path() / "out.wav";
    auto png = dir.path() / "shot.png";
    std::ofstream(wav) << "old";
    PixelBuffer picture;
    picture.width = picture.height = 256;
    picture.rgba.resize(256 * 256 * 4);
    std::mt19937 noise(7);  // does not compress: the PNG is far past the limit
    for (auto& b : picture.rgba) b = static_cast<unsigned char>(noise());
    {
        FileSizeLimit limit(4096);
        WavWriter writer;
        ASSERT_TRUE(writer.open(wav, 48000));
        std::vector<float> block(2 * 4800, 0.25f);
        writer.write(block.data(), 4800);
        Status closed = writer.close();
        ASSERT_FALSE(closed);
        EXPECT_NE(closed.error().find("writing failed"), std::string::npos) << closed.error();
        EXPECT_FALSE(picture.savePng(png.string()));
    }
    EXPECT_EQ(readFile(wav), std::optional<std::string>("old"));
    EXPECT_FALSE(std::filesystem::exists(png));
    // Only the targets are left: no temporary files beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Without the limit both are written whole.
    Status saved = picture.savePng(png.string());
    EXPECT_TRUE(saved) << saved.error();
    EXPECT_EQ(readFile(png)->substr(1, 3), "PNG");
}

TEST(Outputs, WritersRefuseToReplaceWhatIsNotARegularFile) {
    TempDir dir;
    PixelBuffer picture;
    picture.width = picture.height = 2;
    picture.rgba.resize(16);
    for (const auto& special : testing_support::specialFiles()) {
        SCOPED_TRACE(special.kind);
        auto path = dir.path() / special.kind;
        special.make(path);
        auto before = std::filesystem::symlink_status(path).type();
        WavWriter writer;
        Status opened = writer.open(path, 48000);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().find("refusing to replace it"), std::string::npos) << opened.error();
        Status saved = picture.savePng(path.string());
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().find("refusing to replace it"), std::string::npos) << saved.error();
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    }
}

}  // namespace
