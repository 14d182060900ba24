// The game's music, rendered: a loop that sounds, follows "Intensity" and muffles "Underground".

#include <cmath>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using namespace audio_probe;

namespace {

AudioSystemDef gameProject() { return captureDef(testing_support::realAssetRoot() / "audio" / "project.json"); }

// Renders `seconds` of the music with the parameters jumped to the given values.
std::vector<float> renderMusic(float intensity, float underground, double seconds) {
    audio_probe::AudioRig rig(gameProject());
    AudioSystem& audio = rig.audio;
    EventInstance music = audio.createInstance("event:/Music/Music");
    EXPECT_TRUE(music.isValid());
    music.setParameter("Intensity", intensity, true);
    music.setParameter("Underground", underground, true);
    music.start();
    renderSeconds(audio, seconds);
    return audio.capture()->samples();
}

// Energy in a narrow band around `freq` (Goertzel), left channel.
double bandEnergy(const std::vector<float>& s, double freq, double from, double to) {
    size_t a = static_cast<size_t>(from * kRate), b = std::min(static_cast<size_t>(to * kRate), s.size() / 2);
    double w = 2 * 3.14159265358979 * freq / kRate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (size_t i = a; i < b; ++i) {
        double s0 = s[2 * i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(b - a);
}

TEST(Music, PlaysAWarmLoopThatIsNeitherSilentNorClippedNorOneTone) {
    std::vector<float> s = renderMusic(0, 0, 8);
    double ms = meanSquare(s, 1, 8);
    EXPECT_GT(std::sqrt(ms), 0.03);  // clearly audible
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 0.95f);
    // The harmony moves: F2 sounds in the first bar (0 .. 3.3 s) and not in the second, G2 the
    // other way round.
    double f1 = bandEnergy(s, 87.31, 1.5, 3.2), g1 = bandEnergy(s, 98.0, 1.5, 3.2);
    double f2 = bandEnergy(s, 87.31, 4.8, 6.5), g2 = bandEnergy(s, 98.0, 4.8, 6.5);
    EXPECT_GT(f1, 4 * f2);
    EXPECT_GT(g2, 4 * g1);
    // Both channels carry sound but not the same sound: the pad is spread in stereo.
    double diff = 0, sum = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        diff += (s[i] - s[i + 1]) * (s[i] - s[i + 1]);
        sum += (s[i] + s[i + 1]) * (s[i] + s[i + 1]);
    }
    EXPECT_GT(diff / sum, 0.005);
}

TEST(Music, UndergroundMuffles) {
    std::vector<float> open = renderMusic(1, 0, 5), under = renderMusic(1, 0.96f, 5);
    double hfOpen = highFrequencyShare(open, 1, 5), hfUnder = highFrequencyShare(under, 1, 5);
    EXPECT_GT(hfOpen, 0.001);
    EXPECT_LT(hfUnder, 0.1 * hfOpen);
    // Muffled, not muted.
    EXPECT_GT(meanSquare(under, 1, 5), 0.2 * meanSquare(open, 1, 5));
}

TEST(Music, IntensityBringsInTheLayers) {
    std::vector<float> calm = renderMusic(0, 0, 5), full = renderMusic(1, 0, 5);
    // Shaker and bells live high up: a calm loop has little there.
    double hfCalm = highFrequencyShare(calm, 1, 5), hfFull = highFrequencyShare(full, 1, 5);
    EXPECT_GT(hfFull, 3 * hfCalm);
    // The kick (46 .. 120 Hz, on the beat) comes in too.
    EXPECT_GT(bandEnergy(full, 55, 1, 5), 2 * bandEnergy(calm, 55, 1, 5));
}

TEST(Music, ParameterChangesSeekRatherThanJump) {
    audio_probe::AudioRig rig(gameProject());
    AudioSystem& audio = rig.audio;
    EventInstance music = audio.createInstance("event:/Music/Music");
    music.start();
    renderSeconds(audio, 2);
    music.setParameter("Underground", 0.96f);  // seeks at 2 per second: about half a second
    renderSeconds(audio, 2);
    const auto& s = audio.capture()->samples();
    double before = highFrequencyShare(s, 1.0, 2.0), during = highFrequencyShare(s, 2.1, 2.3),
           after = highFrequencyShare(s, 3.0, 4.0);
    EXPECT_LT(after, 0.1 * before);
    EXPECT_GT(during, after);
}

// A stop that allows a fade-out lets the piece's echo ring on under the fade, however short its
// notes; ending with the last note would cut the echo mid-tail, with a click.
TEST(Music, AStopWithFadeOutFadesTheEchoRatherThanCuttingIt) {
    testing_support::TempDir dir;
    audio_probe::AudioRig rig(captureDef(writeProject(dir.path(), R"({"banks": [{"name": "Master", "buses": ["bus:/"],
      "events": [{"path": "event:/Music/Short", "guid": "{00000000-0000-0000-0000-000000000006}", "fadeOut": 1.5,
        "sound": {"type": "music", "tempo": 120, "echoFeedback": 0.8, "echoMix": 0.5, "chords": [{"notes": [60, 64, 67]}],
                  "layers": [{"play": "chord", "echoSend": 1, "instrument": {"release": 0.05}}]}}]}]})")));
    AudioSystem& audio = rig.audio;
    EventInstance music = audio.createInstance("event:/Music/Short");
    music.start();
    renderSeconds(audio, 1.0);
    music.stop(StopMode::AllowFadeOut);
    renderSeconds(audio, 2.0);
    const auto& s = audio.capture()->samples();
    EXPECT_GT(meanSquare(s, 1.3, 1.6), 1e-4);  // the notes are over, their echo is not
    EXPECT_EQ(meanSquare(s, 2.6, 3.0), 0.0);   // gone by the end of the fade
    // Sines under 400 Hz bend by under 0.003 of their amplitude a sample; a cut by all of it.
    double bend = 0;
    for (size_t i = 2 * kRate + 4; i < s.size(); ++i)
        bend = std::max(bend, static_cast<double>(std::fabs(s[i] - 2 * s[i - 2] + s[i - 4])));
    EXPECT_LT(bend, 0.005);
    EXPECT_EQ(music.playbackState(), PlaybackState::Stopped);
}

}  // namespace
