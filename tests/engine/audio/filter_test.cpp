// The state-variable filter: the four-samples-at-a-time run must be the same filter as
// stepping sample by sample, and the responses must do what their names say.

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/audio/dsp.h"

using namespace engine::dsp;

namespace {

constexpr float kRate = 48000;

template <FilterType T>
void expectRunMatchesSteps(float cutoff, float q) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> in(1003);  // not a multiple of four: the tail is stepped
    for (auto& v : in) v = d(rng);
    Svf stepped, blocked;
    stepped.set(cutoff, q, kRate);
    blocked.set(cutoff, q, kRate);
    std::vector<float> expected(in.size()), got = in;
    for (size_t i = 0; i < in.size(); ++i) expected[i] = stepped.step<T>(in[i]);
    // In uneven pieces, so state carries across calls as it does across mixer blocks.
    size_t pos = 0;
    for (int piece : {5, 64, 3, 256, 675}) {
        blocked.run<T>(got.data() + pos, piece);
        pos += piece;
    }
    ASSERT_EQ(pos, in.size());
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(got[i], expected[i], 2e-4f) << "sample " << i;
    EXPECT_NEAR(blocked.ic1, stepped.ic1, 2e-4f);
    EXPECT_NEAR(blocked.ic2, stepped.ic2, 2e-4f);
}

TEST(Svf, BlockRunIsTheSameFilterAsSteppingForEveryResponse) {
    for (float cutoff : {120.0f, 2000.0f, 15000.0f})
        for (float q : {0.707f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "cutoff " << cutoff << " q " << q);
            expectRunMatchesSteps<FilterType::LowPass>(cutoff, q);
            expectRunMatchesSteps<FilterType::HighPass>(cutoff, q);
            expectRunMatchesSteps<FilterType::BandPass>(cutoff, q);
        }
}

// Gain in dB of a sine at `hz` through the filter, after it settles.
float gainDb(FilterType type, float cutoff, float hz) {
    Svf f;
    f.set(cutoff, 0.707f, kRate);
    std::vector<float> x(9600);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * 3.14159265f * hz * i / kRate);
    switch (type) {
        case FilterType::LowPass: f.run<FilterType::LowPass>(x.data(), static_cast<int>(x.size())); break;
        case FilterType::HighPass: f.run<FilterType::HighPass>(x.data(), static_cast<int>(x.size())); break;
        default: f.run<FilterType::BandPass>(x.data(), static_cast<int>(x.size())); break;
    }
    double e = 0;
    for (size_t i = 4800; i < x.size(); ++i) e += double(x[i]) * x[i];
    return static_cast<float>(10 * std::log10(e / 2400.0));  // a unit sine has mean square 0.5
}

TEST(Svf, ResponsesPassAndStopWhereTheirNamesSay) {
    EXPECT_NEAR(gainDb(FilterType::LowPass, 500, 60), 0, 0.5);
    EXPECT_LT(gainDb(FilterType::LowPass, 500, 8000), -40);
    EXPECT_NEAR(gainDb(FilterType::HighPass, 500, 8000), 0, 0.5);
    EXPECT_LT(gainDb(FilterType::HighPass, 500, 60), -30);
    EXPECT_NEAR(gainDb(FilterType::LowPass, 1000, 1000), -3, 0.5);  // -3 dB at the cutoff
    EXPECT_GT(gainDb(FilterType::BandPass, 1000, 1000), gainDb(FilterType::BandPass, 1000, 8000) + 15);
}

}  // namespace
