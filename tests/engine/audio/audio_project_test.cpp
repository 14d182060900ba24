// The audio project file and GUIDs: what loads, and the clear errors for what does not.

#include <gtest/gtest.h>

#include "engine/audio/audio_project.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/failure.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// Parsing and writing must round-trip. The first group is the usual place for a byte swap, so both
// ends are checked: the bytes stand in the order of the text, with 0a at index 0 and f9 at index
// 15. A little-endian first group would put 3d at index 0 instead.
TEST(AudioGuid, ParsesTheWrittenFormAndRejectsNearMisses) {
    auto g = Guid::parse("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(g->bytes[0], 0x0a);
    EXPECT_EQ(g->bytes[15], 0xf9);
    EXPECT_EQ(Guid::parse("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), g);  // braces optional, any case
    // Each string breaks the form in its own way: nothing at all, braces around nothing, one digit
    // short, an opening brace without its partner, a letter past f, a digit where the first dash
    // belongs, and an event path. Braces may be left out as a pair, but not singly.
    for (const char* bad :
         {"", "{}", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f}", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
          "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg}", "{0a1b2c3d04e5f-6071-8293-a4b5c6d7e8f9}", "event:/SFX/Beep"})
        EXPECT_FALSE(Guid::parse(bad)) << bad;
}

TEST(AudioProject, TheGameProjectLoadsWithEveryEventTheGameNames) {
    Result<BankData> loaded =
        loadBankFromProject(testing_support::realAssetRoot() / "audio" / "project.json", "Master");
    // Comparing the failure text with an empty string prints the loader's message when the load
    // fails, and the ASSERT ends the test before the result is dereferenced.
    ASSERT_EQ(testing_support::failureOf(loaded), "");
    const BankData& bank = *loaded;
    std::vector<std::string> paths;
    for (auto& e : bank.events) paths.push_back(e->path);
    for (const char* needed : {"event:/Music/Music", "event:/SFX/Tunnel/Tunnel Go Down",
                               "event:/SFX/Tunnel/Tunnel Go Up", "event:/SFX/Player/Footstep"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), needed), paths.end()) << needed;
    // 17 event fields of the audio manager, footsteps and the music.
    EXPECT_GE(bank.events.size(), 19u);
    for (auto& e : bank.events) {
        // Ambience goes under the effects, so their slider governs it too.
        EXPECT_TRUE(e->bus == "bus:/Music" || e->bus == "bus:/SFX" || e->bus == "bus:/SFX/Ambience") << e->path;
        // rfind with position 0 can match only at the start, so it is a prefix test. Comparing the
        // two booleans checks both directions: a music event on another bus fails, and so does an
        // effect routed to the music bus.
        EXPECT_EQ(e->path.rfind("event:/Music/", 0) == 0, e->bus == "bus:/Music") << e->path;
    }
    auto music =
        std::find_if(bank.events.begin(), bank.events.end(), [](auto& e) { return e->path == "event:/Music/Music"; });
    // Must stop the test here, since the lines below dereference the iterator.
    ASSERT_NE(music, bank.events.end());
    // Index 0 is a valid hit, so the check is for 0 or more and not for a true value.
    EXPECT_GE((*music)->parameterIndex("Intensity"), 0);
    EXPECT_GE((*music)->parameterIndex("Underground"), 0);
}

// One broken project and the error it must give. The text is an owning string because many cases
// build it by concatenation, and a pointer into such a temporary would dangle.
struct BadProject {
    const char* what;
    std::string text;
    const char* expected;  // part of the error text
};

// Wraps event objects in a project with the single bank "Master", the name the tests load. Both
// arguments are pasted in as raw JSON, so the caller supplies the commas between events. It also
// lets the buses argument run on past its array: the limit cases append a "limits" key that lands
// beside "events" in the bank.
std::string bank(const std::string& events, const std::string& buses = R"(["bus:/", "bus:/SFX"])") {
    return R"({"banks": [{"name": "Master", "buses": )" + buses + R"(, "events": [)" + events + "]}]}";
}

// A sound without faults, so that a case using it fails for its own reason. It is a bare member
// without the event's braces: callers put it last, after a comma, and add the closing brace
// themselves.
const std::string kTone = R"("sound": {"layers": [{"wave": "sine", "freq": 440}]})";

TEST(AudioProject, MalformedProjectsGiveAClearErrorNamingFileAndEvent) {
    // Some numbers are picked to slip through a careless check. 4294967356 is 2^32 + 60, so cut to
    // 32 bits it would pass as the valid note 60, and 1e39 is above the largest float, about
    // 3.4e38. In the long form, two chords of 64 beats at 8 steps a beat make 1024 steps; nine
    // sections of that are 9216, over the limit of 8192, while eight would just reach it.
    const BadProject cases[] = {
        {"not json", "{banks", "not valid JSON"},
        {"no banks", R"({"buses": []})", "needs a \"banks\" array"},
        {"bank missing", R"({"banks": [{"name": "Other"}]})", "no bank named \"Master\""},
        {"unknown bus",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "bus": "bus:/Nope", )" + kTone +
              "}"),
         "event \"event:/A\": routed to unknown bus \"bus:/Nope\""},
        {"bad guid", bank(R"({"path": "event:/A", "guid": "{1234}", "bus": "bus:/SFX", )" + kTone + "}"),
         "\"guid\" is not a GUID"},
        {"path without prefix",
         bank(R"({"path": "SFX/A", "guid": "{00000000-0000-0000-0000-00000000000a}", )" + kTone + "}"),
         "must begin with \"event:/\""},
        {"guid reused",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", )" + kTone +
              R"(}, {"path": "event:/B", "guid": "{00000000-0000-0000-0000-00000000000a}", )" + kTone + "}"),
         "event \"event:/B\" reuses a GUID"},
        {"unknown wave",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"wave": "kazoo"}]}})"),
         "sound layer 0: \"wave\": expected one of \"sine\", \"triangle\""},
        {"follows an undeclared parameter",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"follow": [{"param": "Depth", "gain": [0, 1]}]}]}})"),
         "follows unknown parameter \"Depth\""},
        {"a one-shot that would never end",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"sustain": 1}]}})"),
         "a sustained tone needs \"hold\""},
        {"a parameter with an empty range",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "parameters": [{"name": "P", "min": 1, "max": 1}], )" +
             kTone + "}"),
         "parameter \"P\" needs max > min"},
        {"music without chords",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music", "layers": []}})"),
         "\"chords\" must be a non-empty array"},
        {"a number past the float range",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"fmIndex": 1e39}]}})"),
         "\"fmIndex\": expected a number in [0, 100], got 1e+39"},
        {"an echo that would grow instead of dying away",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music", "echoDamp": -100,
                  "chords": [{"notes": [60]}], "layers": []}})"),
         "music: \"echoDamp\": expected a number in [0.001, 24000], got -100"},
        {"negative time",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"decay": -1}]}})"),
         "\"decay\": expected a number in [0, 60], got -1"},
        {"a pan past the right speaker",
         bank(
             R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"layers": [{"pan": 2.8}]}})"),
         "sound layer 0: \"pan\": expected a number in [-1, 1], got 2.8"},
        {"an integer past an int",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music",
                  "chords": [{"notes": [60, 4294967356]}], "layers": []}})"),
         "music chord 0: \"notes\": [1]: expected an integer in [0, 127], got 4294967356"},
        {"a limit on a bus the bank does not have",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", )" + kTone + "}",
              R"(["bus:/", "bus:/SFX"], "limits": {"bus:/Music": 0.5})"),
         "\"limits\": bus:/Music: no bus \"bus:/Music\" in this bank"},
        {"a limit that would amplify",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", )" + kTone + "}",
              R"(["bus:/", "bus:/SFX"], "limits": {"bus:/SFX": 2})"),
         "\"limits\": bus:/SFX: expected a number in [0.01, 1], got 2"},
        {"a section resting a layer the music lacks",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music",
                  "chords": [{"notes": [60]}], "layers": [], "sections": [{"name": "B", "mute": ["drums"]}]}})"),
         "music section \"B\": \"mute\": [0]: no layer \"drums\""},
        {"a melody shifted out of every register",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music",
                  "chords": [{"notes": [60]}], "layers": [], "sections": [{"melody": {"shift": 400}}]}})"),
         "music section \"0\" melody: \"shift\": expected an integer in [-48, 48], got 400"},
        {"a form too long to unroll",
         bank(R"({"path": "event:/A", "guid": "{00000000-0000-0000-0000-00000000000a}", "sound": {"type": "music",
                  "stepsPerBeat": 8, "chords": [{"notes": [60], "beats": 64}, {"notes": [62], "beats": 64}],
                  "layers": [], "sections": [{}, {}, {}, {}, {}, {}, {}, {}, {}]}})"),
         "music: the form is longer than 8192 steps"},
    };
    TempDir dir;
    for (const BadProject& c : cases) {
        // Each case overwrites the same project.json, so the file has to be loaded before the next
        // turn of the loop.
        auto file = audio_probe::writeProject(dir.path(), c.text);
        // A project that loads by mistake gives an empty text here, in which neither search below
        // finds anything, so wrong acceptance fails the test as well.
        std::string error = testing_support::failureOf(loadBankFromProject(file, "Master"));
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.what << ": " << error;
    }
    // An absent file has its own message, apart from the one for invalid JSON.
    EXPECT_NE(
        testing_support::failureOf(loadBankFromProject(dir.path() / "missing.json", "Master")).find("cannot be read"),
        std::string::npos);
}

TEST(AudioProject, BanksLoadOffTheGameThreadAndAFailedBankIsLoggedNotLoaded) {
    TempDir dir;
    auto file = audio_probe::writeProject(dir.path());
    // Created before the rig, so that it is already listening when the banks start to load.
    LogCapture logs;
    AudioSystemDef def = audio_probe::captureDef(file);
    // The fixture project holds only "Master", so the second name has to fail while the first
    // still loads.
    def.banks = {"Master", "Ambient"};
    audio_probe::AudioRig rig(def);
    AudioSystem& audio = rig.audio;
    // Loading runs on another thread; without this wait the checks below could ask before it has
    // finished.
    audio.waitForBanks();
    EXPECT_TRUE(audio.isBankLoaded("Master"));
    EXPECT_FALSE(audio.isBankLoaded("Ambient"));
    EXPECT_TRUE(logs.contains(LogLevel::Error, "bank \"Ambient\" failed to load"));
    EXPECT_TRUE(audio.findEvent(std::string_view("event:/SFX/Beep")));
    // The same lookup by the other key: this GUID belongs to the fixture's Hum event.
    EXPECT_TRUE(audio.findEvent(*Guid::parse("{00000000-0000-0000-0000-000000000003}")));
    EXPECT_FALSE(audio.findEvent(std::string_view("event:/SFX/Missing")));
}

TEST(AudioProject, BusesAreFoundByPathAndAnUnknownPathIsAnInvalidHandle) {
    TempDir dir;
    // The rig is declared after the folder and so is destroyed first, while the project file still
    // exists.
    audio_probe::AudioRig rig(audio_probe::captureDef(audio_probe::writeProject(dir.path())));
    AudioSystem& audio = rig.audio;
    for (const char* path : {"bus:/", "bus:/Music", "bus:/SFX"}) EXPECT_TRUE(audio.getBus(path).isValid()) << path;
    // An absent bus, a wrong case, a missing prefix and an empty path: only the exact full path
    // matches.
    for (const char* path : {"bus:/Voices", "bus:/music", "Music", ""}) {
        Bus bus = audio.getBus(path);
        EXPECT_FALSE(bus.isValid()) << path;
        // An invalid handle can still be called: setting reports the error as a result and reading
        // gives 0, so callers need not test the handle first.
        EXPECT_EQ(bus.setVolume(0.5f), AudioResult::InvalidHandle);
        EXPECT_EQ(bus.volume(), 0.0f);
    }
    // Volumes of distinct buses are distinct.
    audio.getBus("bus:/Music").setVolume(0.25f);
    // The volume was set through one temporary handle and is read through another, so it is kept
    // with the bus and not in the handle. SFX must still have its initial 1.
    EXPECT_FLOAT_EQ(audio.getBus("bus:/Music").volume(), 0.25f);
    EXPECT_FLOAT_EQ(audio.getBus("bus:/SFX").volume(), 1.0f);
}

}  // namespace
