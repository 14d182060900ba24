// libFuzzer target: one sound recipe (the "sound" of an audio project's event) as JSON. A
// recipe is refused with an error text and never throws; one that parses makes a generator
// whose output stays finite and bounded while its parameters sweep their whole range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_generator.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/json_io.h"
#include "fuzz/fuzz_support.h"

namespace {

// The parameters the recipe may follow, as the game's music and footsteps declare theirs,
// plus one with a range far from 0..1.
std::vector<engine::ParameterDef> parameters() {
    std::vector<engine::ParameterDef> p(3);
    p[0].name = "Intensity";
    p[1].name = "Underground";
    p[2].name = "Surface";
    p[2].min = -50;
    p[2].max = 1000;
    return p;
}

constexpr float kRate = 48000;
// About a third of a second: long enough for envelopes, sweeps and the first chords.
constexpr int kBlocks = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    auto j = engine::parseJson(fuzz::text(data, size), "recipe");
    if (!j) return 0;
    static const std::vector<engine::ParameterDef> params = parameters();
    engine::Result<engine::SoundRecipe> recipe = engine::parseSoundRecipe(*j, params);
    if (!recipe) return 0;

    auto generator = engine::makeGenerator(*recipe, kRate, 7);
    check(generator != nullptr, "a parsed recipe makes a generator");
    std::vector<float> out(2 * engine::kMaxBlockFrames);
    float values[3];
    for (int b = 0; b < kBlocks && !generator->finished(); ++b) {
        // Each parameter walks from its minimum past its maximum and back.
        for (size_t i = 0; i < params.size(); ++i) {
            float t = static_cast<float>((b + static_cast<int>(i) * 7) % 16) / 12.0f;
            values[i] = params[i].min + (params[i].max - params[i].min) * t;
        }
        if (b == kBlocks / 2) generator->release();
        std::fill(out.begin(), out.end(), 0.0f);
        generator->render(out.data(), engine::kMaxBlockFrames, values);
        for (float s : out) check(std::isfinite(s) && std::fabs(s) < 1000.0f, "samples are finite and bounded");
    }
    return 0;
}
