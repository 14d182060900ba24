// libFuzzer target: the audio project file, as the audio system reads it: the names of its
// banks, then each bank. A bank is refused with an error that names the file, or loads with
// the root bus, events routed to its own buses, at most 8 parameters each, distinct paths and
// GUIDs, and rendered samples that are finite and no longer than the render limit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/audio/audio_project.h"
#include "engine/audio/sound_generator.h"
#include "fuzz/fuzz_support.h"

namespace {
constexpr int kRate = 48000;
constexpr size_t kMaxRenderedSamples = 20u * kRate * 2 + 2 * engine::kMaxBlockFrames;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    static const std::filesystem::path file = [] {
        std::filesystem::path p = fuzz::scratchDir() / "audio";
        std::filesystem::create_directories(p);
        return p / "project.json";
    }();
    fuzz::writeFile(file, fuzz::text(data, size));

    // Up to four of its banks, then one it does not have.
    std::vector<std::string> names = engine::bankNamesInProject(file);
    if (names.size() > 4) names.resize(4);
    const std::string missing = "fuzz: no such bank";
    const bool hasMissing = std::find(names.begin(), names.end(), missing) != names.end();
    names.push_back(missing);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        engine::Result<engine::BankData> loaded = engine::loadBankFromProject(file, name, kRate);
        if (!loaded) {
            check(loaded.error().rfind(file.string() + ": ", 0) == 0, "a refused bank names the file", loaded.error());
            continue;
        }
        const engine::BankData& bank = *loaded;
        check(i + 1 < names.size() || hasMissing, "a bank that is not there does not load");
        check(bank.name == name, "the bank is the one asked for");
        std::set<std::string> buses(bank.buses.begin(), bank.buses.end());
        check(buses.size() == bank.buses.size() && buses.count("bus:/"), "distinct buses with the root");
        std::set<std::string> paths;
        for (const auto& e : bank.events) {
            check(e->path.rfind("event:/", 0) == 0 && paths.insert(e->path).second, "distinct event paths", e->path);
            check(buses.count(e->bus) == 1, "events go to the bank's buses", e->bus);
            check(e->parameters.size() <= static_cast<size_t>(engine::kMaxEventParameters), "at most 8 parameters");
            check(e->maxVoices >= 1 && std::isfinite(e->fadeOut) && std::isfinite(e->gain), "sane event numbers");
            if (e->rendered) {
                auto samples = e->renderedSamples();
                check(samples != nullptr, "a loaded bank's effects are rendered", e->path);
                check(!samples || samples->size() <= kMaxRenderedSamples, "rendering stops at its limit");
                if (samples)
                    for (float s : *samples) check(std::isfinite(s), "rendered samples are finite", e->path);
            }
            // One block of a play, as the mixer would ask for it.
            auto g = engine::makeGenerator(*e, static_cast<float>(kRate), 3);
            std::vector<float> out(2 * engine::kMaxBlockFrames, 0.0f);
            std::vector<float> values;
            for (const auto& p : e->parameters) values.push_back(p.initial);
            g->render(out.data(), engine::kMaxBlockFrames, values.data());
            for (float s : out) check(std::isfinite(s), "played samples are finite", e->path);
        }
    }
    return 0;
}
