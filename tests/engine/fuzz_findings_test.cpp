// What the fuzz targets (fuzz/) found, kept as regular cases: each file under
// tests/data/fuzz_findings/READER once broke a promise of that reader, and the test holds the
// reader to it. A new finding is a new file in the reader's folder.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_project.h"
#include "engine/audio/sound_generator.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/file_io.h"
#include "engine/core/input_events.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/physics/physics_world.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

// Lists the entries of one reader's folder, sorted because directory_iterator promises no order. A
// missing folder throws, while an empty one gives an empty list, which the callers must refuse.
std::vector<std::filesystem::path> findings(const char* reader) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(testing_support::testDataDir() / "fuzz_findings" / reader))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Loads each replay, writes it as text, parses that text and compares the two scripts event by
// event. Every file here must load; a refusal fails the test.
TEST(FuzzFindings, AReplayThatParsesSerialisesToExactlyTheSameEvents) {
    auto files = findings("replay");
    // With no files the loop would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto script = InputScript::load(file);
        ASSERT_TRUE(script) << script.error();
        const std::string text = script->serialize();
        auto again = InputScript::parse(text);
        ASSERT_TRUE(again) << again.error() << "\n" << text;
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(again->events().size(), script->events().size()) << text;
        for (size_t i = 0; i < script->events().size(); ++i) {
            const auto& [frame, e] = script->events()[i];
            const auto& [frame2, e2] = again->events()[i];
            EXPECT_EQ(frame2, frame);
            EXPECT_EQ(e2.type, e.type);
            EXPECT_EQ(e2.key, e.key);
            EXPECT_EQ(e2.button, e.button);
            // Exact equality, not a tolerance: the text must carry enough digits to restore the
            // same float. A NaN would fail too, since it never equals itself.
            EXPECT_EQ(e2.pointer.x, e.pointer.x) << text;
            EXPECT_EQ(e2.pointer.y, e.pointer.y) << text;
            EXPECT_EQ(e2.axis, e.axis);
            EXPECT_EQ(e2.value, e.value) << text;
        }
        // Writing the parsed copy must give the same text again, so repeated saving cannot drift.
        EXPECT_EQ(again->serialize(), text);
    }
}

TEST(FuzzFindings, AProjectGivesFiniteGravityOrKeepsTheDefaultWithAWarning) {
    auto files = findings("project_settings");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto project = ProjectSettings::load(file);
        ASSERT_TRUE(project) << project.error();
        // Created after the load, just before the conversion whose warning is looked for.
        LogCapture logs;
        PhysicsWorldDef def = PhysicsWorldDef::fromProject(*project);
        EXPECT_TRUE(std::isfinite(def.gravity.x) && std::isfinite(def.gravity.y));
        // Gravity equal to the default is taken as a sign that the file's value was refused, so a
        // file that legitimately asks for the default, or gives no gravity, would fail for lack of
        // the warning.
        if (def.gravity.x == PhysicsWorldDef{}.gravity.x && def.gravity.y == PhysicsWorldDef{}.gravity.y) {
            EXPECT_TRUE(logs.contains(LogLevel::Warning, "gravity must be [x, y]"));
        }
    }
}

TEST(FuzzFindings, ASoundRecipeIsRefusedOrPlaysFiniteSamples) {
    auto files = findings("sound_recipe");
    ASSERT_FALSE(files.empty());
    const std::vector<ParameterDef> params{{"Intensity", 0, 1, 0, 0}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto j = parseJson(*readFile(file), file.string());
        ASSERT_TRUE(j) << j.error();
        Result<SoundRecipe> recipe = parseSoundRecipe(*j, params);
        // A refusal is an accepted outcome for the recipe, but the file must still be valid JSON
        // to get this far.
        if (!recipe) continue;
        auto generator = makeGenerator(*recipe, 48000, 1);
        // Room for two samples per frame of the largest block.
        std::vector<float> out(2 * kMaxBlockFrames);
        const float values[1] = {0.5f};
        // One generator renders 64 blocks in a row, so a value that grows from block to block has
        // time to overflow; the failing block's number is printed.
        for (int b = 0; b < 64; ++b) {
            generator->render(out.data(), kMaxBlockFrames, values);
            ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); })) << b;
        }
    }
}

TEST(FuzzFindings, AnAudioBankIsRefusedWithItsFileOrHoldsOnlyNumbersTheMixerCanUse) {
    auto files = findings("audio_project");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // A file that yields no bank names would skip every check below.
        auto names = bankNamesInProject(file);
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            Result<BankData> bank = loadBankFromProject(file, name, 48000);
            if (!bank) {
                // rfind with position 0 matches only at the start, so this is a prefix test: the
                // error must begin with the file's path and a colon.
                EXPECT_EQ(bank.error().rfind(file.string() + ": ", 0), 0u) << bank.error();
                continue;
            }
            for (const auto& e : bank->events) {
                // Both ends are allowed: 1 and 64 pass, 0 and 65 fail.
                EXPECT_GE(e->maxVoices, 1) << e->path;
                EXPECT_LE(e->maxVoices, 64) << e->path;
            }
        }
    }
}
