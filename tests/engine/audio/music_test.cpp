// The game's music, rendered: a loop that sounds, follows "Intensity" and muffles "Underground".

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_project.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_generator.h"
#include "engine/audio/sound_recipe.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/failure.h"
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

// The game's music with only the layers that `keep` picks audible (the others at gain 0), with
// "Intensity" held at `intensity`: what one part of the arrangement adds to the whole.
std::vector<float> renderLayers(const std::function<bool(const MusicLayer&)>& keep, float intensity, double seconds) {
    audio_probe::AudioRig rig(gameProject());
    auto event = std::make_shared<EventDescription>(*rig.audio.findEvent("event:/Music/Music"));
    for (MusicLayer& layer : event->sound.music.layers)
        if (!keep(layer)) layer.gain = 0;
    EventInstance music = rig.audio.createInstance(event);
    music.setParameter("Intensity", intensity, true);
    music.start();
    renderSeconds(rig.audio, seconds);
    return rig.audio.capture()->samples();
}

std::function<bool(const MusicLayer&)> named(std::vector<std::string> names) {
    return [names](const MusicLayer& l) { return std::find(names.begin(), names.end(), l.name) != names.end(); };
}

// Mean square (left channel) inside [lowHz, highHz]: a 4th-order band from two high-pass and two
// low-pass Butterworth sections.
double bandMeanSquare(const std::vector<float>& s, double lowHz, double highHz) {
    struct Biquad {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        Biquad(double hz, bool high) {
            double w = 2 * 3.14159265358979 * hz / kRate, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w);
            double a0 = 1 + alpha, k = high ? (1 + c) / 2 : (1 - c) / 2;
            b0 = k / a0, b1 = (high ? -2 * k : 2 * k) / a0, b2 = k / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
        }
        double run(double x) {
            double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };
    Biquad f[4] = {{lowHz, true}, {lowHz, true}, {highHz, false}, {highHz, false}};
    double sum = 0;
    for (size_t i = 0; i < s.size() / 2; ++i) {
        double v = s[2 * i];
        for (Biquad& b : f) v = b.run(v);
        sum += v * v;
    }
    return sum / static_cast<double>(s.size() / 2);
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

// What a player hears does not come round within two minutes either: ten seconds of the
// rendered piece against the same ten seconds a whole number of bars later. A loop that
// repeated would match itself almost sample for sample (the velocities and the echo keep even
// a strict loop from matching exactly, so the bar is well under that).
TEST(Music, TheRenderedPieceDoesNotRepeatWithinTwoMinutes) {
    const double bar = 4 * 60.0 / 72, window = 10;
    std::vector<float> s = renderMusic(0, 0, 1 + 36 * bar + window);
    // Mono at a quarter of the rate: enough for the harmony and the tune.
    std::vector<float> mono;
    for (size_t i = 0; i + 1 < s.size(); i += 8) mono.push_back(s[i] + s[i + 1]);
    const double rate = kRate / 4.0;
    auto correlation = [&](double lag) {
        size_t a = static_cast<size_t>(rate), b = a + static_cast<size_t>(lag * rate),
               n = static_cast<size_t>(window * rate);
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < n; ++i) {
            xy += mono[a + i] * mono[b + i];
            xx += mono[a + i] * mono[a + i];
            yy += mono[b + i] * mono[b + i];
        }
        return xy / std::sqrt(xx * yy);
    };
    for (int bars = 1; bars <= 36; ++bars)
        EXPECT_LT(correlation(bars * bar), 0.5) << "the piece " << bars << " bars on";
}

// The tune is what a player hums: above the bass and the pads, louder and brighter, through
// the first sections of the form (the motif as written and its first variations).
TEST(Music, TheMelodyCarriesOverTheBassAndThePads) {
    const double seconds = 40;
    std::vector<float> melody = renderLayers(named({"melody"}), 0.5f, seconds);
    std::vector<float> bass = renderLayers(named({"bass"}), 0.5f, seconds);
    std::vector<float> pads = renderLayers(named({"pad", "warmth"}), 0.5f, seconds);
    double m = meanSquare(melody, 0, seconds), b = meanSquare(bass, 0, seconds), p = meanSquare(pads, 0, seconds);
    EXPECT_GT(m, 2.0 * b) << "melody " << std::sqrt(m) << " bass " << std::sqrt(b);
    EXPECT_GT(m, 2.0 * p) << "melody " << std::sqrt(m) << " pads " << std::sqrt(p);
    // In its own register (an octave and a half from middle C up) it stands out further still.
    double mBand = bandMeanSquare(melody, 450, 1500), bBand = bandMeanSquare(bass, 450, 1500),
           pBand = bandMeanSquare(pads, 450, 1500);
    EXPECT_GT(mBand, 4.0 * (bBand + pBand))
        << "in its band: melody " << std::sqrt(mBand) << ", bass and pads " << std::sqrt(bBand + pBand);
    // And it is the bright voice: more of its sound lies above 3 kHz than the pads'.
    EXPECT_GT(highFrequencyShare(melody, 0, seconds), 2.0 * highFrequencyShare(pads, 0, seconds));
}

// Each percussion layer waits for its point of "Intensity": nothing at all at 0, hats first,
// then the kick, then the snare, the fills last.
TEST(Music, PercussionComesInAsIntensityRises) {
    struct Case {
        std::vector<std::string> layers;
        float from;  // silent below, playing above
    };
    const Case cases[] = {
        {{"hat"}, 0.3f}, {{"kick"}, 0.5f}, {{"snare", "snareBody"}, 0.6f}, {{"hatFill", "kickFill"}, 0.8f}};
    for (const Case& c : cases) {
        const std::string what = c.layers.front();
        std::vector<float> below = renderLayers(named(c.layers), c.from - 0.02f, 3.5);
        std::vector<float> above = renderLayers(named(c.layers), c.from + 0.1f, 3.5);
        std::vector<float> full = renderLayers(named(c.layers), 1.0f, 3.5);
        EXPECT_EQ(meanSquare(below, 0, 3.5), 0.0) << what;
        EXPECT_GT(meanSquare(above, 0, 3.5), 0.0) << what;
        // Clearly heard at full intensity: hits within 18 dB of the whole piece's loudest.
        float peak = 0;
        for (float v : full) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << what;
    }
    // All of the percussion together, at 0 and at 1.
    auto percussion = [](const MusicLayer& l) { return l.play == MusicPlay::Hit; };
    EXPECT_EQ(meanSquare(renderLayers(percussion, 0, 3.5), 0, 3.5), 0.0);
    EXPECT_GT(std::sqrt(meanSquare(renderLayers(percussion, 1, 3.5), 0, 3.5)), 0.01);
}

// The loudest the game gets: the music at full intensity with every effect of the project
// starting at once, again and again over the whole form. The master's limiter must hold the
// sum below the soft clipper's knee (0.8), where its bending would be heard.
TEST(Music, FullIntensityWithEveryEffectStaysBelowTheClipper) {
    audio_probe::AudioRig rig(gameProject());
    AudioSystem& audio = rig.audio;
    EventInstance music = audio.createInstance("event:/Music/Music");
    music.setParameter("Intensity", 1.0f, true);
    music.start();
    std::vector<EventInstance> effects;
    Result<BankData> bank = loadBankFromProject(testing_support::realAssetRoot() / "audio" / "project.json", "Master");
    ASSERT_EQ(testing_support::failureOf(bank), "");
    std::vector<std::string> paths;
    for (const auto& e : bank->events)
        if (e->bus == "bus:/SFX") paths.push_back(e->path);
    ASSERT_GE(paths.size(), 17u);
    const MusicRecipe& m = audio.findEvent("event:/Music/Music")->sound.music;
    const double formSeconds = static_cast<double>(m.score.steps.size()) * 60.0 / (m.tempo * m.stepsPerBeat);
    // A burst on every second bar's downbeat, where the kick and the chords land together, and
    // one between beats.
    const double every = 2 * 4 * 60.0 / m.tempo;
    float peak = 0;
    for (double t = 0; t < formSeconds; t += every) {
        renderSeconds(audio, t == 0 ? 0.5 : every / 2);
        for (const std::string& p : paths) {
            EventInstance e = audio.createInstance(p);
            e.start();
        }
        renderSeconds(audio, every / 2);
        const auto& s = audio.capture()->samples();
        for (float v : s) peak = std::max(peak, std::fabs(v));
        audio.capture()->clear();
    }
    EXPECT_LT(peak, 0.8f) << "the loudest sample";
    EXPECT_GT(peak, 0.3f) << "the loudest sample";  // and loud it is
}

// A small piece to watch the form at work: one bass note per section, so which section plays
// is which pitch sounds. "Level" chooses between a calm section (A2, 110 Hz) and a loud one
// (E3, 164.8 Hz); each is one bar of 2 s.
std::unique_ptr<SoundGenerator> twoSectionPiece(float fadeIn = 0) {
    static std::vector<ParameterDef> params = {ParameterDef{"Level", 0, 1, 0, 0}};
    static SoundRecipe recipe;
    std::string text =
        R"({"type": "music", "tempo": 120, "stepsPerBeat": 1, "echoMix": 0, "fadeIn": )" + std::to_string(fadeIn) + R"(,
      "chords": [{"notes": [57], "bass": 45}],
      "layers": [{"name": "bass", "play": "bass", "pattern": "x", "gate": 1,
                  "instrument": {"wave": "sine", "attack": 0.01, "sustain": 1, "decay": 0.1, "release": 0.02, "gain": 0.5}}],
      "sections": [{"name": "calm", "chords": [{"notes": [57], "bass": 45}], "when": {"param": "Level", "max": 0.5}},
                   {"name": "loud", "chords": [{"notes": [64], "bass": 52}], "when": {"param": "Level", "min": 0.5}}]})";
    Result<SoundRecipe> parsed = parseSoundRecipe(nlohmann::json::parse(text), params);
    EXPECT_EQ(testing_support::failureOf(parsed), "");
    recipe = parsed ? std::move(*parsed) : SoundRecipe{};
    return makeGenerator(recipe, static_cast<float>(kRate), 7);
}

std::vector<float> renderWith(SoundGenerator& g, float level, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2, 0.0f);
    const float params[kMaxEventParameters] = {level};
    for (size_t at = 0; at < out.size() / 2; at += kMaxBlockFrames)
        g.render(out.data() + 2 * at, static_cast<int>(std::min<size_t>(kMaxBlockFrames, out.size() / 2 - at)), params);
    return out;
}

TEST(Music, TheGamesStateChoosesTheNextSectionAtItsFirstStepNotMidBar) {
    auto calm = twoSectionPiece();
    std::vector<float> a = renderWith(*calm, 0.0f, 1.0);
    EXPECT_GT(bandEnergy(a, 110, 0.1, 1.0), 20 * bandEnergy(a, 164.8, 0.1, 1.0));
    // Raised in the middle of the calm bar: the bar plays out, then the loud one comes.
    std::vector<float> rest = renderWith(*calm, 1.0f, 0.9);
    EXPECT_GT(bandEnergy(rest, 110, 0, 0.9), 20 * bandEnergy(rest, 164.8, 0, 0.9));
    std::vector<float> next = renderWith(*calm, 1.0f, 2.0);
    EXPECT_GT(bandEnergy(next, 164.8, 0.3, 2.0), 20 * bandEnergy(next, 110, 0.3, 2.0));
    // Held high, the calm section is passed over every time round.
    std::vector<float> later = renderWith(*calm, 1.0f, 4.0);
    EXPECT_GT(bandEnergy(later, 164.8, 0, 4.0), 20 * bandEnergy(later, 110, 0, 4.0));
}

TEST(Music, AFadeInComesUpFromSilence) {
    auto piece = twoSectionPiece(1.0f);
    std::vector<float> s = renderWith(*piece, 0.0f, 1.6);
    const double start = meanSquare(s, 0.02, 0.2), middle = meanSquare(s, 0.4, 0.6), full = meanSquare(s, 1.1, 1.5);
    EXPECT_LT(start, 0.01 * full);
    EXPECT_GT(middle, start);
    EXPECT_LT(middle, 0.5 * full);
    EXPECT_GT(full, 0.01);
}

// The world filling up is heard as more than a louder tune: at least 3 dB more, and the
// drums and the brighter layers that come in with it (IntensityBringsInTheLayers).
TEST(Music, TheFullWorldIsAtLeastThreeDecibelsAboveTheEmptyOne) {
    std::vector<float> empty = renderMusic(0, 0, 20), full = renderMusic(1, 0, 20);
    const double rise = 10 * std::log10(meanSquare(full, 4, 20) / meanSquare(empty, 4, 20));
    EXPECT_GE(rise, 3.0);
}

// Mean square (left channel) through a 350 Hz high-pass (4th order): what a phone's speaker
// leaves of a sound.
double smallSpeakerMeanSquare(const std::vector<float>& s) { return bandMeanSquare(s, 350, 20000); }

double smallSpeakerLossDb(const std::vector<float>& s) {
    double all = 0;
    for (size_t i = 0; i < s.size() / 2; ++i) all += double(s[2 * i]) * s[2 * i];
    all /= static_cast<double>(s.size() / 2);
    return 10 * std::log10(all / smallSpeakerMeanSquare(s));
}

// The bass line and the low effects reach a small speaker through their upper partials: a
// 350 Hz high-pass takes at most 6 dB of them.
TEST(Music, TheBassAndTheLowEffectsSurviveASmallSpeaker) {
    EXPECT_LE(smallSpeakerLossDb(renderLayers(named({"bass", "bassTop"}), 0, 8)), 6.0) << "bass";
    EXPECT_LE(smallSpeakerLossDb(renderLayers(named({"kick", "kickKnock"}), 1, 8)), 6.0) << "kick";
    for (const char* path : {"event:/SFX/Player/Die", "event:/SFX/UI/Close Book", "event:/SFX/UI/Open Book",
                             "event:/SFX/Tunnel/Tunnel Go Down", "event:/SFX/Tunnel/Tunnel Go Up",
                             "event:/SFX/Plant/Grow", "event:/SFX/Hazard/Chestnut", "event:/SFX/Hazard/Hoe Swing",
                             "event:/SFX/Player/Footstep", "event:/SFX/Player/Fall On Lotus Low"}) {
        audio_probe::AudioRig rig(gameProject());
        ASSERT_EQ(rig.audio.playOneShot(path), AudioResult::Ok);
        renderSeconds(rig.audio, 1.5);
        EXPECT_LE(smallSpeakerLossDb(rig.audio.capture()->samples()), 6.0) << path;
    }
}

// The page turn is a turn of paper, not a tick: 0.3 to 0.4 s long and as loud as opening and
// closing the book (within 3 dB, by the mean square over each sound's own length).
TEST(Music, ThePageTurnLastsAThirdOfASecondAtTheLevelOfTheOtherBookSounds) {
    struct Heard {
        double seconds = 0, level = 0;
    };
    auto hear = [](const char* path) {
        audio_probe::AudioRig rig(gameProject());
        EXPECT_EQ(rig.audio.playOneShot(path), AudioResult::Ok);
        renderSeconds(rig.audio, 1.5);
        const auto& s = rig.audio.capture()->samples();
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        size_t first = s.size(), last = 0;  // where it is within 40 dB of its peak
        for (size_t i = 0; i < s.size(); ++i)
            if (std::fabs(s[i]) > 0.01f * peak) first = std::min(first, i), last = i;
        Heard h;
        h.seconds = static_cast<double>(last - first) / 2 / kRate;
        h.level = 10 * std::log10(meanSquare(s, first / 2.0 / kRate, last / 2.0 / kRate));
        return h;
    };
    const Heard page = hear("event:/SFX/UI/Turn Page"), open = hear("event:/SFX/UI/Open Book"),
                close = hear("event:/SFX/UI/Close Book");
    EXPECT_GE(page.seconds, 0.3);
    EXPECT_LE(page.seconds, 0.4);
    EXPECT_NEAR(page.level, open.level, 3.0);
    EXPECT_NEAR(page.level, close.level, 3.0);
}

}  // namespace
