#include "engine/audio/audio_project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_generator.h"
#include "engine/content/field.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr size_t kMaxProjectBytes = 8u << 20;
constexpr size_t kMaxEvents = 4096;

std::optional<json> readProject(const std::filesystem::path& file, std::string& error) {
    FileRead bytes = readFileChecked(file, kMaxProjectBytes);
    if (!bytes) {
        error = bytes.failure == ReadFailure::Missing ? file.string() + ": cannot be read" : bytes.error;
        return std::nullopt;
    }
    std::string why;
    auto parsed = parseJson(*bytes.bytes, "", why);
    if (!parsed) {
        error = file.string() + ": not valid JSON (" + why + ")";
        return std::nullopt;
    }
    json j = std::move(*parsed);
    if (!j.is_object() || !j.contains("banks") || !j["banks"].is_array()) {
        error = file.string() + ": needs a \"banks\" array";
        return std::nullopt;
    }
    return j;
}

bool isBusPath(const std::string& p) { return p.rfind("bus:/", 0) == 0; }

constexpr int kMaxRenderedSeconds = 20;

// Effects that no parameter shapes are played from samples; the rest live.
bool renderable(const EventDescription& d) {
    if (d.sound.kind != RecipeKind::Effect) return false;
    for (const ToneRecipe& t : d.sound.effect.layers)
        if (!t.mods.empty()) return false;
    return true;
}

// Whether no sample is infinite or NaN, without a branch per sample (a loop that vectorises;
// the check per sample took as long as rendering the effect's tones): an exponent of all ones,
// plus its lowest bit, carries into the sign bit.
bool allFinite(const float* v, size_t n) {
    uint32_t carried = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        carried |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carried & 0x80000000u) == 0;
}

// Renders an effect without its per-play variation. The blocks go into `scratch`, kept from one
// effect to the next: grown block by block, the samples themselves were copied each time the
// vector grew, into fresh pages that the kernel had to fault in, half the bank's time.
void render(const EventDescription& d, RenderedSound& out, int sampleRate, std::vector<float>& scratch) {
    SoundRecipe plain = d.sound;
    plain.effect.pitchVariation = 0;
    plain.effect.gainVariation = 0;
    auto generator = makeGenerator(plain, static_cast<float>(sampleRate), 1);
    std::vector<float>& samples = scratch;
    samples.clear();
    const size_t limit = static_cast<size_t>(kMaxRenderedSeconds) * static_cast<size_t>(sampleRate) * 2;
    while (!generator->finished() && samples.size() < limit) {
        size_t at = samples.size();
        samples.resize(at + 2 * kMaxBlockFrames, 0.0f);
        generator->render(samples.data() + at, kMaxBlockFrames, nullptr);
        // A recipe whose filters blow up ends where they did, as a live voice of it would: the
        // mixer plays these samples back unchecked.
        if (!allFinite(samples.data() + at, samples.size() - at)) {
            samples.resize(at);
            break;
        }
    }
    out.samples.assign(samples.begin(), samples.end());
    out.ready.store(true, std::memory_order_release);
}

std::string parseEvent(const json& e, const std::string& bank, const std::unordered_set<std::string>& buses,
                       EventDescription& d) {
    if (!e.is_object()) return "an event must be an object";
    if (!e.contains("path") || !e["path"].is_string()) return "an event needs a \"path\"";
    d.path = e["path"].get<std::string>();
    if (d.path.rfind("event:/", 0) != 0) return "event path \"" + d.path + "\" must begin with \"event:/\"";
    const std::string where = "event \"" + read::cut(d.path) + "\": ";
    if (!e.contains("guid") || !e["guid"].is_string()) return where + "needs a \"guid\"";
    auto g = Guid::parse(e["guid"].get<std::string>());
    if (!g || g->isNull()) return where + "\"guid\" is not a GUID";
    d.guid = *g;
    d.bank = bank;
    d.bus = "bus:/";
    if (const json* b = read::find(e, "bus"))
        if (auto err = read::text(*b, d.bus); !err.empty()) return where + "\"bus\": " + err;
    if (!buses.count(d.bus)) return where + "routed to unknown bus \"" + d.bus + "\"";
    // Through the validated readers of field.h: every number here reaches the mixer.
    auto number = [&](const json& from, const char* key, float& out, Range r) {
        const json* v = read::find(from, key);
        if (!v) return std::string();
        auto err = read::number(*v, out, r);
        return err.empty() ? err : std::string("\"") + key + "\": " + err;
    };
    if (const json* v = read::find(e, "maxVoices"))
        if (auto err = read::integer(*v, d.maxVoices, 1, 64); !err.empty()) return where + "\"maxVoices\": " + err;
    if (auto err = number(e, "fadeOut", d.fadeOut, Range{0, 30}); !err.empty()) return where + err;
    if (auto err = number(e, "gain", d.gain, Range{0, 4}); !err.empty()) return where + err;
    if (const json* v = read::find(e, "spatial"))
        if (auto err = read::boolean(*v, d.spatial); !err.empty()) return where + "\"spatial\": " + err;
    if (const json* v = read::find(e, "panned"))
        if (auto err = read::boolean(*v, d.panned); !err.empty()) return where + "\"panned\": " + err;
    if (e.contains("parameters")) {
        const json& ps = e["parameters"];
        if (!ps.is_array() || ps.size() > static_cast<size_t>(kMaxEventParameters))
            return where + "\"parameters\" must be an array of at most " + std::to_string(kMaxEventParameters);
        for (const json& p : ps) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                return where + "a parameter needs a \"name\"";
            ParameterDef def;
            def.name = p["name"].get<std::string>();
            const std::string pw = where + "parameter \"" + read::cut(def.name) + "\": ";
            def.min = 0.0f;
            def.max = 1.0f;
            if (auto err = number(p, "min", def.min, kAnyNumber); !err.empty()) return pw + err;
            if (auto err = number(p, "max", def.max, kAnyNumber); !err.empty()) return pw + err;
            if (!(def.max > def.min)) return where + "parameter \"" + read::cut(def.name) + "\" needs max > min";
            def.initial = def.min;
            if (auto err = number(p, "initial", def.initial, Range{def.min, def.max}); !err.empty()) return pw + err;
            if (auto err = number(p, "seekSpeed", def.seekSpeed, kNonNegative); !err.empty()) return pw + err;
            if (d.parameterIndex(def.name) >= 0)
                return where + "parameter \"" + read::cut(def.name) + "\" declared twice";
            d.parameters.push_back(def);
        }
    }
    if (!e.contains("sound")) return where + "needs a \"sound\"";
    std::string err = parseSoundRecipe(e["sound"], d.parameters, d.sound);
    if (!err.empty()) return where + err;
    return {};
}

}  // namespace

int EventDescription::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string loadBankFromProject(const std::filesystem::path& projectFile, std::string_view name, BankData& out,
                                int sampleRate, bool render) {
    std::string error;
    auto j = readProject(projectFile, error);
    if (!j) return error;
    const std::string file = projectFile.string();
    for (const json& b : (*j)["banks"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) return file + ": a bank needs a \"name\"";
        if (b["name"].get<std::string>() != name) continue;
        out = BankData{};
        out.name = std::string(name);
        std::unordered_set<std::string> buses;
        if (b.contains("buses")) {
            if (!b["buses"].is_array()) return file + ": bank \"" + out.name + "\": \"buses\" must be an array";
            for (const json& bus : b["buses"]) {
                if (!bus.is_string() || !isBusPath(bus.get<std::string>()))
                    return file + ": bank \"" + out.name + "\": bus paths must begin with \"bus:/\"";
                if (buses.insert(bus.get<std::string>()).second) out.buses.push_back(bus.get<std::string>());
            }
        }
        if (buses.insert("bus:/").second) out.buses.insert(out.buses.begin(), "bus:/");
        if (const json* limits = read::find(b, "limits")) {
            const std::string where = file + ": bank \"" + out.name + "\": \"limits\": ";
            std::string e =
                read::members(*limits, "an object of bus ceilings", {}, [&](const std::string& bus, const json& v) {
                    if (!buses.count(bus)) return "no bus \"" + read::cut(bus) + "\" in this bank";
                    float ceiling = 0;
                    if (auto ne = read::number(v, ceiling, Range{0.01, 1}); !ne.empty()) return ne;
                    out.limits.emplace_back(bus, ceiling);
                    return std::string();
                });
            if (!e.empty()) return where + e;
        }
        if (b.contains("events")) {
            const json& events = b["events"];
            if (!events.is_array() || events.size() > kMaxEvents)
                return file + ": bank \"" + out.name + "\": \"events\" must be an array";
            std::unordered_set<std::string> paths;
            std::unordered_set<Guid> guids;
            for (const json& e : events) {
                auto d = std::make_shared<EventDescription>();
                std::string err = parseEvent(e, out.name, buses, *d);
                if (!err.empty()) return file + ": " + err;
                if (!paths.insert(d->path).second) return file + ": event \"" + d->path + "\" declared twice";
                if (!guids.insert(d->guid).second) return file + ": event \"" + d->path + "\" reuses a GUID";
                if (renderable(*d)) d->rendered = std::make_shared<RenderedSound>();
                out.events.push_back(std::move(d));
            }
        }
        if (render) renderBankSounds(out, sampleRate);
        return {};
    }
    return file + ": no bank named \"" + std::string(name) + "\"";
}

void renderBankSounds(const BankData& bank, int sampleRate, const std::atomic<bool>* stop) {
    std::vector<float> scratch;
    for (const auto& e : bank.events) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        if (e->rendered && !e->rendered->ready.load(std::memory_order_acquire))
            render(*e, *e->rendered, sampleRate, scratch);
    }
}

std::shared_ptr<const std::vector<float>> EventDescription::renderedSamples() const {
    if (!rendered || !rendered->ready.load(std::memory_order_acquire)) return nullptr;
    return {rendered, &rendered->samples};  // shares the sound's ownership
}

std::filesystem::path audioProjectFile(const std::filesystem::path& assetRoot) {
    return assetRoot / "audio" / "project.json";
}

std::vector<std::string> bankNamesInProject(const std::filesystem::path& projectFile) {
    std::string error;
    std::vector<std::string> names;
    auto j = readProject(projectFile, error);
    if (!j) return names;
    for (const json& b : (*j)["banks"])
        if (b.is_object() && b.contains("name") && b["name"].is_string()) names.push_back(b["name"].get<std::string>());
    return names;
}

}  // namespace engine
