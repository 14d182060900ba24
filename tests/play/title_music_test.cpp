// The title scene as the program runs it: ten seconds of its music written to a WAV file.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/file_io.h"
#include "game/app/launcher.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

// Left channel of a 16-bit stereo PCM WAV with the plain 44-byte header we write.
std::vector<float> leftChannel(const std::string& wav, int& rate) {
    std::vector<float> out;
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return out;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    std::memcpy(&channels, wav.data() + 22, 2);
    std::memcpy(&sampleRate, wav.data() + 24, 4);
    rate = static_cast<int>(sampleRate);
    for (size_t i = 44; i + 2 * channels <= wav.size(); i += 2 * channels) {
        int16_t s = 0;
        std::memcpy(&s, wav.data() + i, 2);
        out.push_back(s / 32768.0f);
    }
    return out;
}

// Magnitude of one frequency over the signal (Goertzel).
double magnitudeAt(const std::vector<float>& x, int rate, double hz) {
    double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (float v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / x.size();
}

TEST(TitleScene, PlaysTenSecondsOfMusicThatIsNeitherSilentNorClippedNorABareTone) {
    testing_support::TempDir dir;
    game::LaunchOptions o;
    o.headless = true;
    o.frames = 600;
    o.dataDir = dir.path().string();
    o.audioOutFile = (dir.path() / "music.wav").string();
    ASSERT_EQ(game::runSeedling(o), 0);

    auto bytes = engine::readFile(o.audioOutFile);
    ASSERT_TRUE(bytes);
    int rate = 0;
    auto x = leftChannel(*bytes, rate);
    ASSERT_EQ(rate, 48000);
    EXPECT_NEAR(x.size() / 48000.0, 10.0, 0.05);

    double sum = 0, peak = 0;
    for (float v : x) {
        sum += double(v) * v;
        peak = std::max(peak, double(std::fabs(v)));
    }
    double rmsDb = 10 * std::log10(sum / x.size());
    EXPECT_GT(rmsDb, -35.0);  // clearly audible
    EXPECT_LT(peak, 0.99);    // no clipping

    // Energy spread over many pitches: chords and a melody, not one tone.
    std::vector<double> mags;
    for (double hz = 60; hz < 4000; hz *= 1.25) mags.push_back(magnitudeAt(x, rate, hz));
    double strongest = *std::max_element(mags.begin(), mags.end());
    int audible =
        static_cast<int>(std::count_if(mags.begin(), mags.end(), [&](double m) { return m > strongest * 0.05; }));
    EXPECT_GE(audible, 5);
}

}  // namespace
