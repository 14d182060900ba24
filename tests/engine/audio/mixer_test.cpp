// Rendered sound through buses: routing, volumes, overlap, voice limits, stops and parameter seeks.

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_generator.h"
#include "engine/core/log.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using namespace audio_probe;
using testing_support::TempDir;

namespace {

struct MixerTest : ::testing::Test {
    TempDir dir;
    audio_probe::AudioRig rig{captureDef(writeProject(dir.path()))};
    AudioSystem& audio = rig.audio;
    Bus master = audio.getBus("bus:/");
    Bus music = audio.getBus("bus:/Music");
    Bus sfx = audio.getBus("bus:/SFX");
    const std::vector<float>& out() { return audio.capture()->samples(); }
    double now() { return static_cast<double>(out().size()) / 2 / kRate; }
};

// Largest bend (second difference) of either channel from `from` seconds on. A sine of
// amplitude A at f Hz bends by A*(2*pi*f/48000)^2 a sample (0.002 for 0.5 at 440 Hz), a ramp
// over n samples by A/n at its ends; a cut or a jump in gain by up to A.
double largestBend(const std::vector<float>& s, double from) {
    double worst = 0;
    for (size_t i = static_cast<size_t>(from * kRate) * 2 + 4; i < s.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(s[i] - 2 * s[i - 2] + s[i - 4])));
    return worst;
}

TEST_F(MixerTest, AOneShotRaisesTheEnergyOfItsBusAndOfNoOther) {
    double silentSfx = busMeanSquare(sfx, [&] { renderSeconds(audio, 0.1); });
    EXPECT_EQ(silentSfx, 0.0);

    ASSERT_EQ(audio.playOneShot("event:/SFX/Beep"), AudioResult::Ok);
    double m = 0, s = 0;
    s = busMeanSquare(sfx, [&] { m = busMeanSquare(music, [&] { renderSeconds(audio, 0.2); }); });
    EXPECT_GT(s, 0.05);  // a 0.5 sine: mean square 0.125
    EXPECT_EQ(m, 0.0);

    // And the other way round: the music bus only.
    EventInstance hum = audio.createInstance("event:/Music/Hum");
    hum.start();
    renderSeconds(audio, 0.2);  // the beep has ended
    s = busMeanSquare(sfx, [&] { m = busMeanSquare(music, [&] { renderSeconds(audio, 0.2); }); });
    EXPECT_GT(m, 0.05);
    EXPECT_EQ(s, 0.0);
}

TEST_F(MixerTest, ABusAtVolumeZeroIsSilentWhileTheOtherSounds) {
    EventInstance hum = audio.createInstance("event:/Music/Hum");
    hum.start();
    audio.playOneShot("event:/SFX/Pair");
    renderSeconds(audio, 0.05);
    ASSERT_EQ(sfx.setVolume(0.0f), AudioResult::Ok);
    renderSeconds(audio, 0.02);  // the volume ramps over one block
    double m = 0, s = 0, all = 0;
    all = busMeanSquare(
        master, [&] { s = busMeanSquare(sfx, [&] { m = busMeanSquare(music, [&] { renderSeconds(audio, 0.3); }); }); });
    EXPECT_EQ(s, 0.0);
    EXPECT_GT(m, 0.05);
    EXPECT_NEAR(all, m, 1e-9);  // nothing of the effects reaches the output
    // The effect kept playing underneath: raising the volume brings it back mid-sound.
    sfx.setVolume(1.0f);
    renderSeconds(audio, 0.02);
    EXPECT_GT(busMeanSquare(sfx, [&] { renderSeconds(audio, 0.2); }), 0.02);
}

// A bus that carries nothing has nothing to click: a volume set while it is quiet holds from
// the first sample of the next sound on it (a change under a playing sound still ramps, below).
TEST_F(MixerTest, AVolumeSetWhileABusIsQuietHoldsFromTheFirstSampleOfItsNextSound) {
    for (const char* when : {"before anything played", "after a sound ended"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "after a sound ended") {
            audio.playOneShot("event:/SFX/Beep");
            renderSeconds(audio, 0.5);
            ASSERT_EQ(audio.mixer().playingVoices(), 0);
        }
        sfx.setVolume(0);
        audio.capture()->clear();
        audio.playOneShot("event:/SFX/Beep");
        renderSeconds(audio, 0.05);
        EXPECT_EQ(meanSquare(out(), 0, 0.05), 0.0);
        sfx.setVolume(1);
        renderSeconds(audio, 0.02);
        EXPECT_GT(busMeanSquare(sfx, [&] { renderSeconds(audio, 0.1); }), 0.05) << "it plays on, unheard until raised";
        renderSeconds(audio, 0.5);
    }
}

TEST_F(MixerTest, TwoQuickOneShotsOverlap) {
    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 0.2);
    double one = meanSquare(out(), 0.21, 0.29);

    audio.capture()->clear();
    renderSeconds(audio, 0.5);  // let it end
    audio.capture()->clear();
    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 0.01);
    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 0.05);
    EXPECT_EQ(audio.mixer().playingVoices(), 2);
    renderSeconds(audio, 0.3);
    // Both sound during 0.01 .. 0.30: two sines of one pitch 10 ms apart (a phase of 10 cycles)
    // add up in phase.
    EXPECT_GT(meanSquare(out(), 0.02, 0.29), 3.0 * one);
    // The second one ends 10 ms after the first.
    EXPECT_GT(meanSquare(out(), 0.302, 0.308), 0.5 * one);
}

TEST_F(MixerTest, AnEventsVoiceLimitStealsItsOldestInstance) {
    for (int i = 0; i < 3; ++i) {
        audio.playOneShot("event:/SFX/Pair");
        renderSeconds(audio, 0.05);
    }
    renderSeconds(audio, 0.05);  // the stolen one fades within 5 ms
    EXPECT_EQ(audio.mixer().playingVoices(), 2);
    // Other events are not limited by it.
    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 0.02);
    EXPECT_EQ(audio.mixer().playingVoices(), 3);
}

TEST_F(MixerTest, StopWithFadeOutFadesAndStopWithoutEndsAtOnce) {
    EventInstance a = audio.createInstance("event:/Music/Hum");
    a.start();
    renderSeconds(audio, 0.3);
    double full = meanSquare(out(), 0.2, 0.3);
    ASSERT_GT(full, 0.05);

    double t = now();
    a.stop(StopMode::AllowFadeOut);
    renderSeconds(audio, 1.0);
    double early = meanSquare(out(), t, t + 0.05), middle = meanSquare(out(), t + 0.2, t + 0.25),
           late = meanSquare(out(), t + 0.55, t + 1.0);
    EXPECT_GT(early, 0.6 * full);    // still sounding right after the stop
    EXPECT_LT(middle, 0.6 * early);  // falling
    EXPECT_GT(middle, 0.01 * full);  // but not gone yet
    EXPECT_EQ(late, 0.0);            // and over after the 0.5 s fade
    EXPECT_EQ(a.playbackState(), PlaybackState::Stopped);

    EventInstance b = audio.createInstance("event:/Music/Hum");
    b.start();
    renderSeconds(audio, 0.3);
    t = now();
    b.stop(StopMode::Immediate);
    renderSeconds(audio, 0.2);
    EXPECT_EQ(meanSquare(out(), t + 0.005, t + 0.2), 0.0);
    EXPECT_EQ(b.playbackState(), PlaybackState::Stopped);

    // A stopped instance can play again.
    b.start();
    renderSeconds(audio, 0.1);
    EXPECT_EQ(b.playbackState(), PlaybackState::Playing);
}

// Every way a sound begins, ends or changes level ramps rather than jumps. Each change is tried
// at a few moments, so it cannot happen to land on a zero crossing.
TEST_F(MixerTest, StartsStopsStealsAndLevelChangesDoNotClick) {
    EventInstance buzz;
    struct Case {
        const char* what;
        std::function<void()> before, act;
    };
    const Case cases[] = {
        {"a start", [] {}, [&] { buzz.start(); }},
        {"a stop allowing a fade-out, of an event without a fade-out time", [&] { buzz.start(); },
         [&] { buzz.stop(StopMode::AllowFadeOut); }},
        {"a stop at once", [&] { buzz.start(); }, [&] { buzz.stop(StopMode::Immediate); }},
        {"an instance's volume to 0", [&] { buzz.start(); }, [&] { buzz.setVolume(0); }},
        {"a bus's volume to 0", [&] { buzz.start(); }, [&] { sfx.setVolume(0); }},
        {"a voice stolen by the event's limit",
         [&] {
             audio.playOneShot("event:/SFX/Pair");
             audio.playOneShot("event:/SFX/Pair");
         },
         [&] { audio.playOneShot("event:/SFX/Pair"); }},
    };
    for (const Case& c : cases)
        for (double offset : {0.0, 0.0011, 0.0023, 0.0031}) {
            SCOPED_TRACE(testing::Message() << c.what << " after " << 0.2 + offset << " s");
            buzz = audio.createInstance("event:/SFX/Buzz");
            c.before();
            renderSeconds(audio, 0.2 + offset);
            audio.capture()->clear();
            renderSeconds(audio, 0.01);
            c.act();
            renderSeconds(audio, 0.1);
            EXPECT_LT(largestBend(out(), 0), 0.02);
            buzz.stop(StopMode::Immediate);
            sfx.setVolume(1);
            renderSeconds(audio, 1.2);  // everything has ended
            ASSERT_EQ(audio.mixer().playingVoices(), 0);
        }
}

// A generator whose state has blown up: from its second block on every sample is NaN.
class BrokenGenerator final : public SoundGenerator {
public:
    void render(float* out, int frames, const float*) override {
        float v = m_blocks++ ? std::numeric_limits<float>::quiet_NaN() : 0.1f;
        for (int i = 0; i < 2 * frames; ++i) out[i] += v;
    }
    void release() override {}
    bool finished() const override { return false; }

private:
    int m_blocks = 0;
};

TEST_F(MixerTest, AVoiceGoneNaNIsEndedAndTheRestPlaysOn) {
    EventInstance hum = audio.createInstance("event:/Music/Hum");
    hum.start();
    auto voice = std::make_unique<Voice>();
    voice->generator = std::make_unique<BrokenGenerator>();
    voice->instance = std::make_shared<InstanceState>();
    voice->control = std::make_shared<PlayControl>();
    voice->event = audio.findEvent(std::string_view("event:/SFX/Beep"));
    std::shared_ptr<PlayControl> control = voice->control;
    ASSERT_TRUE(audio.mixer().startVoice(std::move(voice)));
    renderSeconds(audio, 0.5);
    size_t bad = 0;
    for (float v : out()) bad += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(control->state.load(), PlaybackState::Stopped);
    EXPECT_EQ(audio.mixer().playingVoices(), 1);
    EXPECT_GT(meanSquare(out(), 0.1, 0.5), 0.05);  // the hum, untouched
}

// When a piece falls silent its echo and low-pass decay towards zero through the denormal
// range, where every operation costs a hundred normal ones; the mixer flushes them to zero.
TEST(MixerOutput, SoundDyingAwayLeavesNoDenormals) {
    TempDir dir;
    audio_probe::AudioRig rig(captureDef(writeProject(dir.path(), R"({"banks": [{"name": "Master", "buses": ["bus:/"],
      "events": [{"path": "event:/Music/Fading", "guid": "{00000000-0000-0000-0000-000000000005}",
        "parameters": [{"name": "On", "initial": 1}],
        "sound": {"type": "music", "tempo": 120, "echoFeedback": 0, "chords": [{"notes": [60, 64, 67]}],
                  "layers": [{"play": "chord", "echoSend": 0.5,
                              "instrument": {"wave": "saw", "filter": "lowpass", "cutoff": 800, "release": 0.05},
                              "follow": [{"param": "On", "gain": [0, 1]}]}]}}]}]})")));
    AudioSystem& audio = rig.audio;
    EventInstance music = audio.createInstance("event:/Music/Fading");
    music.start();
    renderSeconds(audio, 0.5);
    music.setParameter("On", 0, true);
    renderSeconds(audio, 2.0);
    const auto& s = audio.capture()->samples();
    EXPECT_GT(meanSquare(s, 0.1, 0.5), 1e-3);  // it did sound
    size_t denormals = 0;
    for (float v : s) denormals += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
    EXPECT_EQ(denormals, 0u);
    EXPECT_EQ(meanSquare(s, 2.0, 2.5), 0.0);  // and is silent now, exactly
}

TEST_F(MixerTest, ParametersSeekAtTheirSpeedUnlessToldToJump) {
    EventInstance hum = audio.createInstance("event:/Music/Hum");
    hum.setParameter("Level", 0.0f, true);
    hum.start();
    renderSeconds(audio, 0.1);
    EXPECT_EQ(meanSquare(out(), 0.0, 0.1), 0.0);

    double t = now();
    hum.setParameter("Level", 1.0f);  // seeks at 1 per second
    EXPECT_EQ(hum.parameter("Level"), 1.0f);
    renderSeconds(audio, 1.2);
    double afterTenth = meanSquare(out(), t + 0.08, t + 0.12), afterHalf = meanSquare(out(), t + 0.48, t + 0.52),
           full = meanSquare(out(), t + 1.05, t + 1.2);
    EXPECT_NEAR(afterTenth / full, 0.01, 0.006);  // gain 0.1: a hundredth of the energy
    EXPECT_NEAR(afterHalf / full, 0.25, 0.05);

    t = now();
    hum.setParameter("Level", 0.0f, true);
    renderSeconds(audio, 0.1);
    EXPECT_LT(meanSquare(out(), t + 0.01, t + 0.1), 1e-6);

    // Out-of-range values clamp; unknown names are refused.
    hum.setParameter("Level", 7.0f);
    EXPECT_EQ(hum.parameter("Level"), 1.0f);
    EXPECT_EQ(hum.setParameter("Depth", 1.0f), AudioResult::InvalidParameter);
    EXPECT_FALSE(hum.parameter("Depth"));
}

// Effects that follow no parameter are rendered when the bank loads and played back; what the
// player hears must be the live synthesis, to the sample and to its very end.
TEST_F(MixerTest, APreRenderedEffectSoundsLikeItsLiveSynthesis) {
    audio.waitForBanks();  // the samples too, not only the events
    auto beep = audio.findEvent(std::string_view("event:/SFX/Beep"));
    ASSERT_TRUE(beep && beep->renderedSamples());
    EXPECT_FALSE(audio.findEvent(std::string_view("event:/Music/Hum"))->rendered);  // follows "Level": live
    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 0.5);
    auto live = makeGenerator(beep->sound, kRate, 1);
    std::vector<float> ref(2 * kRate / 2, 0.0f);
    for (size_t at = 0; at + 2 * kMaxBlockFrames <= ref.size(); at += 2 * kMaxBlockFrames)
        live->render(ref.data() + at, kMaxBlockFrames, nullptr);
    double worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(out()[i] - ref[i])));
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(meanSquare(out(), 0.25, 0.29), 0.05);  // still sounding near its end at 0.3 s
    EXPECT_EQ(meanSquare(out(), 0.35, 0.5), 0.0);
}

// A bank's events are there once it is read; its effects render behind the game. One asked
// for meanwhile plays at once, synthesised live, and sounds as its samples will.
TEST(BankRendering, AnEffectPlayedBeforeItsSamplesAreRenderedPlaysAtOnceLive) {
    std::string project = kFixtureProject;
    // Ten effects of the longest rendered length ahead of the beep: seconds of rendering.
    std::string longOnes;
    for (int i = 0; i < 10; ++i)
        longOnes += R"({"path": "event:/SFX/Long)" + std::to_string(i) +
                    R"(", "guid": "{00000000-0000-0000-0000-0000000001)" + std::to_string(10 + i) +
                    R"(}", "bus": "bus:/SFX", "sound": {"layers": [{"wave": "noise", "gain": 0.1,
                    "attack": 0.001, "sustain": 1, "hold": 30, "decay": 0.01, "release": 0.01}]}},)";
    project.insert(project.find("{\"path\": \"event:/SFX/Beep\""), longOnes);
    TempDir dir;
    AudioRig rig{captureDef(writeProject(dir.path(), project))};
    auto beep = rig.audio.findEvent(std::string_view("event:/SFX/Beep"));
    ASSERT_TRUE(beep && beep->rendered);
    EXPECT_FALSE(beep->renderedSamples()) << "the lookup waited for the rendering";
    ASSERT_EQ(rig.audio.playOneShot("event:/SFX/Beep"), AudioResult::Ok);
    renderSeconds(rig.audio, 0.5);
    auto live = makeGenerator(beep->sound, kRate, 1);
    std::vector<float> ref(2 * kRate / 2, 0.0f);
    for (size_t at = 0; at + 2 * kMaxBlockFrames <= ref.size(); at += 2 * kMaxBlockFrames)
        live->render(ref.data() + at, kMaxBlockFrames, nullptr);
    const std::vector<float>& out = rig.audio.capture()->samples();
    ASSERT_GE(out.size(), ref.size());
    double worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(out[i] - ref[i])));
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(meanSquare(out, 0.0, 0.29), 0.05);
}

TEST_F(MixerTest, EmptyAndUnknownEventsWarnAndPlayNothing) {
    LogCapture logs;
    EXPECT_EQ(audio.playOneShot(EventReference{}), AudioResult::NotFound);
    EXPECT_EQ(audio.playOneShot("event:/SFX/Nothing"), AudioResult::NotFound);
    EXPECT_EQ(audio.playOneShot(EventReference::parse("{00000000-0000-0000-0000-0000000000ff}")),
              AudioResult::NotFound);
    EXPECT_EQ(logs.count("nothing plays"), 3u);
    EventInstance none = audio.createInstance("event:/SFX/Nothing");
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.start(), AudioResult::InvalidHandle);
    EXPECT_EQ(none.setParameter("Level", 1), AudioResult::InvalidHandle);
    renderSeconds(audio, 0.1);
    EXPECT_EQ(meanSquare(out(), 0, 0.1), 0.0);
}

TEST_F(MixerTest, HandlesOutlivingTheSystemAreInert) {
    EventInstance hum = audio.createInstance("event:/Music/Hum");
    Bus bus = audio.getBus("bus:/Music");
    {
        audio_probe::AudioRig rig(captureDef(writeProject(dir.path())));
        AudioSystem& other = rig.audio;
        hum = other.createInstance("event:/Music/Hum");
        bus = other.getBus("bus:/Music");
        hum.start();
    }
    EXPECT_EQ(hum.playbackState(), PlaybackState::Stopped);  // its voice went with the system
    EXPECT_EQ(hum.start(), AudioResult::InvalidHandle);
    EXPECT_EQ(hum.stop(StopMode::Immediate), AudioResult::InvalidHandle);
    EXPECT_FALSE(bus.isValid());
}

// The device thread renders while the game thread starts, stops and re-routes sound: nothing
// may be lost, leaked or freed twice (run under the sanitizers).
// A limited bus: one beep goes through as it is (only late by the look-ahead), a pile of them
// never passes the ceiling yet stays near it, without a click, and full level comes back after.
TEST(MixerLimit, ABusLimitHoldsAPileUpUnderItsCeilingAndLetsOneSoundThrough) {
    TempDir dir;
    std::string project = kFixtureProject;
    const std::string buses = R"("buses": ["bus:/", "bus:/Music", "bus:/SFX"],)";
    project.replace(project.find(buses), buses.size(), buses + R"( "limits": {"bus:/SFX": 0.6},)");
    audio_probe::AudioRig rig(captureDef(writeProject(dir.path(), project)));
    AudioSystem& audio = rig.audio;
    const auto& out = audio.capture()->samples();
    auto peakOf = [&](double from, double to) {
        float p = 0;
        for (size_t i = static_cast<size_t>(from * kRate) * 2;
             i < std::min(out.size(), static_cast<size_t>(to * kRate) * 2); ++i)
            p = std::max(p, std::fabs(out[i]));
        return p;
    };
    const double late = static_cast<double>(kMaxBlockFrames) / kRate;

    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 1.0);
    EXPECT_EQ(peakOf(0, late - 1.0 / kRate), 0.0f);  // the look-ahead
    EXPECT_NEAR(peakOf(0, 1.0), 0.5f, 0.01f);        // under the ceiling: untouched
    EXPECT_NEAR(meanSquare(out, late + 0.05, late + 0.25), 0.125, 0.005);

    for (int i = 0; i < 6; ++i) audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 1.0);
    EXPECT_LE(peakOf(1.0, 2.0), 0.6f + 1e-6f);
    EXPECT_GT(peakOf(1.0, 2.0), 0.55f);
    EXPECT_LT(largestBend(out, 1.0), 0.03);  // a 0.6 sine at 1 kHz bends by 0.01; a clip far more

    audio.playOneShot("event:/SFX/Beep");
    renderSeconds(audio, 1.0);
    EXPECT_NEAR(peakOf(2.0, 3.0), 0.5f, 0.01f);
}

TEST(MixerThreads, TheAudioThreadRendersWhileTheGameThreadPlays) {
    TempDir dir;
    AudioSystemDef def = captureDef(writeProject(dir.path()));
    def.output = AudioOutput::Null;  // the test thread below is the device
    audio_probe::AudioRig rig(def);
    AudioSystem& audio = rig.audio;
    Bus sfx = audio.getBus("bus:/SFX");
    std::atomic<bool> run{true};
    std::thread device([&] {
        std::vector<float> block(2 * 256);
        while (run.load()) audio.mixer().render(block.data(), 256);
    });
    std::vector<EventInstance> hums;
    for (int i = 0; i < 2000; ++i) {
        audio.playOneShot(i % 2 ? "event:/SFX/Beep" : "event:/SFX/Pair");
        if (i % 50 == 0) {
            hums.push_back(audio.createInstance("event:/Music/Hum"));
            hums.back().start();
            hums.back().setParameter("Level", static_cast<float>(i % 7) / 7.0f);
        }
        if (i % 70 == 0 && !hums.empty()) hums.front().stop(i % 140 ? StopMode::Immediate : StopMode::AllowFadeOut);
        sfx.setVolume(static_cast<float>(i % 10) / 10.0f);
        audio.mixer().collect();
        if (i % 100 == 0) std::this_thread::yield();
    }
    for (auto& h : hums) h.stop(StopMode::Immediate);
    run.store(false);
    device.join();
    // Render on until everything has ended and been handed back, collecting as a game frame
    // would: a full hand-back queue parks finished voices until the game thread drains it.
    std::vector<float> block(2 * 256);
    for (int i = 0; i < 2000 && audio.mixer().playingVoices() > 0; ++i) {
        audio.mixer().render(block.data(), 256);
        audio.mixer().collect();
    }
    EXPECT_EQ(audio.mixer().playingVoices(), 0);
}

}  // namespace
