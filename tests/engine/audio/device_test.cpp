// Output devices: the game clock drives the null and capture devices, a WAV file is valid, and a
// missing sound card costs one log line and no sound.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/failure.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using namespace audio_probe;
using testing_support::TempDir;

namespace {

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST(AudioDevice, ABrokenSoundCardLogsOneLineAndTheGamePlaysOnSilent) {
    TempDir dir;
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture logs;
    {
        AudioSystemDef def;
        def.project = writeProject(dir.path());
        def.output = AudioOutput::Device;
        audio_probe::AudioRig rig(def);
        AudioSystem& audio = rig.audio;
        EXPECT_STREQ(audio.device().kind(), "null");
        EXPECT_TRUE(audio.device().drivenByGameClock());
        // Play on: a one-shot still runs its course with the clock.
        EXPECT_EQ(audio.playOneShot("event:/SFX/Beep"), AudioResult::Ok);
        audio.update(0.1);
        EXPECT_EQ(audio.mixer().playingVoices(), 1);
        for (int i = 0; i < 30; ++i) audio.update(1.0 / 60);
        EXPECT_EQ(audio.mixer().playingVoices(), 0);
    }
    size_t lines = 0;
    for (const LogLine& l : logs.lines())
        if (l.text.find("audio") != std::string::npos && l.level != LogLevel::Info) ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "no output device"));
    if (old) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
}

// The null device mixes nothing, yet its sounds must end on the frame they end on where they
// are heard: a one-shot by itself, a held sound and a loop of music when stopped.
TEST(AudioDevice, UnheardSoundsEndOnTheFrameTheyEndOnWhenHeard) {
    TempDir dir;
    const auto project = writeProject(dir.path(), R"({"banks": [{"name": "Master", "buses": ["bus:/", "bus:/SFX"],
      "limits": {"bus:/": 0.5},
      "events": [
        {"path": "event:/SFX/Beep", "guid": "{00000000-0000-0000-0000-000000000001}", "bus": "bus:/SFX",
         "sound": {"layers": [{"wave": "sine", "freq": 1000, "gain": 0.5, "sustain": 1, "hold": 0.3, "release": 0.01}]}},
        {"path": "event:/SFX/Hum", "guid": "{00000000-0000-0000-0000-000000000002}", "bus": "bus:/SFX", "fadeOut": 0.4,
         "sound": {"layers": [{"wave": "saw", "freq": 220, "gain": 0.5, "sustain": 1, "hold": 60, "release": 0.2}]}},
        {"path": "event:/Music/Loop", "guid": "{00000000-0000-0000-0000-000000000003}", "fadeOut": 0.7,
         "sound": {"type": "music", "tempo": 120, "echoFeedback": 0.5, "chords": [{"notes": [60, 64, 67]}],
                   "layers": [{"play": "chord", "echoSend": 1, "instrument": {"release": 0.05}}]}}]}]})");
    struct Case {
        const char* event;
        int stopAt;  // frame of the stop with fade-out; -1 never
    };
    const Case cases[] = {{"event:/SFX/Beep", -1}, {"event:/SFX/Hum", 20}, {"event:/Music/Loop", 45}};
    for (const Case& c : cases) {
        int endedAt[2] = {-1, -1};
        for (AudioOutput output : {AudioOutput::Null, AudioOutput::Capture}) {
            AudioSystemDef def;
            def.project = project;
            def.output = output;
            audio_probe::AudioRig rig(def);
            EventInstance e = rig.audio.createInstance(c.event);
            ASSERT_EQ(e.start(), AudioResult::Ok) << c.event;
            for (int frame = 0; frame < 240 && e.playbackState() != PlaybackState::Stopped; ++frame) {
                if (frame == c.stopAt) e.stop(StopMode::AllowFadeOut);
                rig.audio.update(1.0 / 60);
                if (e.playbackState() == PlaybackState::Stopped) endedAt[output == AudioOutput::Capture] = frame;
            }
        }
        EXPECT_GT(endedAt[1], c.stopAt) << c.event;
        EXPECT_EQ(endedAt[0], endedAt[1]) << c.event << " (null device, capture)";
    }
}

TEST(AudioDevice, TheSoundCardOpensWithTheDummyDriver) {
    TempDir dir;
    LogCapture logs;
    AudioSystemDef def;
    def.project = writeProject(dir.path());
    def.output = AudioOutput::Device;
    audio_probe::AudioRig rig(def);
    AudioSystem& audio = rig.audio;
    // The test environment sets SDL_AUDIODRIVER=dummy: a real device thread, no speakers.
    if (std::string(std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "") != "dummy")
        GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
    EXPECT_STREQ(audio.device().kind(), "sdl");
    EXPECT_FALSE(logs.contains("no output device"));
    EXPECT_EQ(audio.playOneShot("event:/SFX/Beep"), AudioResult::Ok);
}

TEST(AudioDevice, TheCaptureFollowsTheGameClockToTheFrame) {
    TempDir dir;
    audio_probe::AudioRig rig(captureDef(writeProject(dir.path())));
    AudioSystem& audio = rig.audio;
    for (int i = 0; i < 600; ++i) audio.update(1.0 / 60);  // fractions of a frame carry over
    EXPECT_EQ(audio.capture()->samples().size(), 2u * 480000u);
}

TEST(AudioDevice, AWavCaptureIsAValidFileOfTheRenderedLength) {
    TempDir dir;
    auto wav = dir.path() / "out.wav";
    {
        AudioSystemDef def = captureDef(writeProject(dir.path()));
        def.wavFile = wav;
        def.keepCapture = false;
        audio_probe::AudioRig rig(def);
        AudioSystem& audio = rig.audio;
        audio.playOneShot("event:/SFX/Beep");
        for (int i = 0; i < 30; ++i) audio.update(1.0 / 60);  // half a second
    }
    auto bytes = readFile(wav);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 44u + 24000u * 4u);
    EXPECT_EQ(bytes->substr(0, 4), "RIFF");
    EXPECT_EQ(bytes->substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(*bytes, 4), bytes->size() - 8);
    EXPECT_EQ(le32(*bytes, 24), 48000u);
    EXPECT_EQ(le32(*bytes, 40), 24000u * 4u);
    // The beep is in it: some sample near its peak level (0.5 of full scale).
    int16_t peak = 0;
    for (size_t i = 44; i + 1 < bytes->size(); i += 2)
        peak = std::max<int16_t>(peak,
                                 static_cast<int16_t>(static_cast<unsigned char>((*bytes)[i]) | (*bytes)[i + 1] << 8));
    EXPECT_NEAR(peak, 16384, 600);
}

// RIFF sizes are 32-bit: a capture longer than a WAV can hold (about 6 hours) must end a valid
// file at the cap, not write past sizes its header cannot state. Shown with a lowered cap.
TEST(AudioDevice, AWavFileStopsValidAtItsSizeCap) {
    TempDir dir;
    auto wav = dir.path() / "long.wav";
    WavWriter writer(1003);  // 250 whole stereo frames and 3 bytes to spare
    ASSERT_TRUE(writer.open(wav, kRate));
    std::vector<float> block(2 * 100, 0.25f);
    for (int i = 0; i < 4; ++i) writer.write(block.data(), 100);
    EXPECT_EQ(writer.framesWritten(), 250u);
    Status closed = writer.close();
    ASSERT_FALSE(closed);
    EXPECT_NE(closed.error().find("largest size a WAV file can hold"), std::string::npos) << closed.error();
    auto bytes = readFile(wav);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 44u + 1000u);
    EXPECT_EQ(le32(*bytes, 4), bytes->size() - 8);
    EXPECT_EQ(le32(*bytes, 40), 1000u);
}

TEST(AudioDevice, AnUnwritableWavFileIsLoggedAndTheRunGoesOn) {
    TempDir dir;
    LogCapture logs;
    AudioSystemDef def = captureDef(writeProject(dir.path()));
    def.wavFile = dir.path() / "no" / "such" / "dir" / "out.wav";
    audio_probe::AudioRig rig(def);
    AudioSystem& audio = rig.audio;
    audio.playOneShot("event:/SFX/Beep");
    audio.update(0.1);
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "the sound is not written"));
}

TEST(AudioRuntime, AHeadlessRuntimeGetsTheNullDeviceAdvancedByItsFrames) {
    testing_support::TestRuntime rt;
    AudioSystem& audio = rt->systemOrAdd<AudioSystem>();
    EXPECT_EQ(&rt->systemOrAdd<AudioSystem>(), &audio);
    EXPECT_STREQ(audio.device().kind(), "null");
    ASSERT_EQ(audio.playOneShot("event:/SFX/Player/Jump"), AudioResult::Ok);
    rt.frames(2);
    EXPECT_EQ(audio.mixer().playingVoices(), 1);
    rt.seconds(1.0f);
    EXPECT_EQ(audio.mixer().playingVoices(), 0);
    // The clock, not the wall: a paused game (time scale 0) still plays its sounds out.
    rt->clock().setTimeScale(0);
    audio.playOneShot("event:/SFX/Player/Jump");
    rt.frames(90);
    EXPECT_EQ(audio.mixer().playingVoices(), 0);
}

// What a definition leaves unset comes from the runtime it is made in: the project of its own
// asset folder (not the one the build was made from) and the output that suits the run.
TEST(AudioRuntime, UnsetSettingsComeFromTheRuntimeAndSetOnesAreKept) {
    TempDir assets, other;
    std::filesystem::create_directories(assets.path() / "audio");
    writeProject(assets.path() / "audio");
    writeProject(other.path(), R"({"banks": [{"name": "Master", "buses": ["bus:/", "bus:/Voices"], "events": []}]})");
    {
        testing_support::TestRuntime rt(assets.path());
        AudioSystem& audio = rt->systemOrAdd<AudioSystem>();
        EXPECT_EQ(audio.def().project, assets.path() / "audio" / "project.json");
        EXPECT_EQ(audio.def().output, AudioOutput::Null);
        EXPECT_TRUE(audio.findEvent(std::string_view("event:/SFX/Beep")));
    }
    {
        testing_support::TestRuntime rt(assets.path());
        AudioSystemDef def;
        def.project = other.path() / "project.json";
        def.output = AudioOutput::Capture;
        AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, def);
        EXPECT_TRUE(audio.getBus("bus:/Voices").isValid());
        EXPECT_FALSE(audio.findEvent(std::string_view("event:/SFX/Beep")));
        EXPECT_NE(audio.capture(), nullptr);
    }
    {
        RuntimeDef windowed;
        windowed.headless = false;
        windowed.assetRoot = assets.path();
        Runtime rt(windowed);
        EXPECT_EQ(rt.systemOrAdd<AudioSystem>().def().output, AudioOutput::Device);
    }
}

}  // namespace
