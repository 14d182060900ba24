/*
 * Loads one named bank from the JSON audio project and renders ahead of play the effects that no
 * parameter shapes. Buses are read first, because the bus ceilings and the events are checked
 * against them. An event that can be rendered gets an empty RenderedSound during the load.
 * renderBankSounds fills it, within the load or in a later call, and its `ready` flag tells
 * renderedSamples when the samples may be read. A fault in the wanted bank fails the load as a
 * whole.
 */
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

// 8 * 1,048,576 = 8,388,608 bytes.
constexpr size_t kMaxProjectBytes = 8u << 20;
constexpr size_t kMaxEvents = 4096;

// Checks only the outer shape: callers may walk "banks" as an array but must check each entry
// themselves.
Result<json> readProject(const std::filesystem::path& file) {
    Result<std::string> bytes = readFileChecked(file, kMaxProjectBytes);
    if (!bytes)
        return Error{bytes.failure().kind == Error::Kind::Missing ? file.string() + ": cannot be read" : bytes.error()};
    auto parsed = parseJson(*bytes, "");
    if (!parsed) return Error{file.string() + ": not valid JSON (" + parsed.error() + ")"};
    json j = std::move(*parsed);
    if (!j.is_object() || !j.contains("banks") || !j["banks"].is_array())
        return Error{file.string() + ": needs a \"banks\" array"};
    return j;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// bare "bus:/" passes too.
bool isBusPath(const std::string& p) { return p.rfind("bus:/", 0) == 0; }

// Bounds a generator that does not finish by itself. At 48 kHz, 20 s of stereo is 1,920,000
// floats, about 7.7 MB an effect.
constexpr int kMaxRenderedSeconds = 20;

// Effects that no parameter shapes are played from samples; the rest live.
bool renderable(const EventDescription& d) {
    if (d.sound.kind != RecipeKind::Effect) return false;
    // A single modulated layer keeps the whole effect live, since the layers are rendered into one
    // mix.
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
        // The mask drops sign and mantissa. 1.0f leaves 0x3f800000, and the sum 0x40000000 has a
        // clear sign bit; the largest finite exponent, 0x7f000000, gives 0x7f800000, still clear.
        // Infinity and NaN leave 0x7f800000, which becomes 0x80000000. The OR keeps that bit
        // whatever follows.
        carried |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carried & 0x80000000u) == 0;
}

// Renders an effect without its per-play variation. The blocks go into `scratch`, kept from one
// effect to the next: grown block by block, the samples themselves were copied each time the
// vector grew, into fresh pages that the kernel had to fault in, half the bank's time.
void render(const EventDescription& d, RenderedSound& out, int sampleRate, std::vector<float>& scratch) {
    // A copy, as the description keeps its variation. Left in here, one play's variation would be
    // fixed into the samples and heard on every play.
    SoundRecipe plain = d.sound;
    plain.effect.pitchVariation = 0;
    plain.effect.gainVariation = 0;
    auto generator = makeGenerator(plain, static_cast<float>(sampleRate), 1);
    std::vector<float>& samples = scratch;
    samples.clear();
    // Counted in floats, two a frame. It is tested before each block, so the last one may run past
    // it by less than a block.
    const size_t limit = static_cast<size_t>(kMaxRenderedSeconds) * static_cast<size_t>(sampleRate) * 2;
    while (!generator->finished() && samples.size() < limit) {
        size_t at = samples.size();
        // Zeroed so that the generator starts from silence, not from what an earlier effect left
        // in the kept memory. The resize may move the buffer, so the pointer is taken after it.
        samples.resize(at + 2 * kMaxBlockFrames, 0.0f);
        generator->render(samples.data() + at, kMaxBlockFrames, nullptr);
        // A recipe whose filters blow up ends where they did, as a live voice of it would: the
        // mixer plays these samples back unchecked.
        if (!allFinite(samples.data() + at, samples.size() - at)) {
            // Drops the whole block, with any finite samples ahead of the bad one. If it was the
            // first block, the effect ends up empty but still becomes ready.
            samples.resize(at);
            break;
        }
    }
    out.samples.assign(samples.begin(), samples.end());
    // Pairs with the acquire in renderedSamples: a thread that sees true also sees the finished
    // samples. They must not change from here on, since readers hold pointers into them.
    out.ready.store(true, std::memory_order_release);
}

// Fills `d` as it goes, so after an error it is half filled and must be dropped. The path comes
// first because later messages quote it.
Status parseEvent(const json& e, const std::string& bank, const std::unordered_set<std::string>& buses,
                  EventDescription& d) {
    if (!e.is_object()) return Error{"an event must be an object"};
    if (!e.contains("path") || !e["path"].is_string()) return Error{"an event needs a \"path\""};
    d.path = e["path"].get<std::string>();
    if (d.path.rfind("event:/", 0) != 0) return Error{"event path \"" + d.path + "\" must begin with \"event:/\""};
    const std::string where = "event \"" + read::cut(d.path) + "\": ";
    if (!e.contains("guid") || !e["guid"].is_string()) return Error{where + "needs a \"guid\""};
    auto g = Guid::parse(e["guid"].get<std::string>());
    if (!g || g->isNull()) return Error{where + "\"guid\" is not a GUID"};
    d.guid = *g;
    d.bank = bank;
    // The bus of an event that names none. The caller has put it in `buses` even if the bank does
    // not list it.
    d.bus = "bus:/";
    if (const json* b = read::find(e, "bus"))
        if (Status s = read::into(d.bus, read::text(*b)); !s) return Error{where + "\"bus\": " + s.error()};
    if (!buses.count(d.bus)) return Error{where + "routed to unknown bus \"" + d.bus + "\""};
    // Through the validated readers of field.h: every number here reaches the mixer.
    auto number = [&](const json& from, const char* key, float& out, Range r) {
        const json* v = read::find(from, key);
        if (!v) return std::string();
        Status s = read::into(out, read::number(*v, r));
        return s ? std::string() : std::string("\"") + key + "\": " + s.error();
    };
    if (const json* v = read::find(e, "maxVoices"))
        if (Status s = read::into(d.maxVoices, read::integer(*v, 1, 64)); !s)
            return Error{where + "\"maxVoices\": " + s.error()};
    if (auto err = number(e, "fadeOut", d.fadeOut, Range{0, 30}); !err.empty()) return Error{where + err};
    if (auto err = number(e, "gain", d.gain, Range{0, 4}); !err.empty()) return Error{where + err};
    if (const json* v = read::find(e, "spatial"))
        if (Status s = read::into(d.spatial, read::boolean(*v)); !s) return Error{where + "\"spatial\": " + s.error()};
    if (const json* v = read::find(e, "panned"))
        if (Status s = read::into(d.panned, read::boolean(*v)); !s) return Error{where + "\"panned\": " + s.error()};
    if (e.contains("parameters")) {
        const json& ps = e["parameters"];
        if (!ps.is_array() || ps.size() > static_cast<size_t>(kMaxEventParameters))
            return Error{where + "\"parameters\" must be an array of at most " + std::to_string(kMaxEventParameters)};
        for (const json& p : ps) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                return Error{where + "a parameter needs a \"name\""};
            ParameterDef def;
            def.name = p["name"].get<std::string>();
            const std::string pw = where + "parameter \"" + read::cut(def.name) + "\": ";
            // Set before reading, so either bound may be left out: "max": 5 alone gives 0 to 5,
            // while "min": 2 alone gives 2 to 1 and is refused below.
            def.min = 0.0f;
            def.max = 1.0f;
            if (auto err = number(p, "min", def.min, kAnyNumber); !err.empty()) return Error{pw + err};
            if (auto err = number(p, "max", def.max, kAnyNumber); !err.empty()) return Error{pw + err};
            if (!(def.max > def.min)) return Error{where + "parameter \"" + read::cut(def.name) + "\" needs max > min"};
            // Follows the minimum as read, so a range of 2 to 5 without "initial" starts at 2 and
            // not at an out-of-range 0.
            def.initial = def.min;
            if (auto err = number(p, "initial", def.initial, Range{def.min, def.max}); !err.empty())
                return Error{pw + err};
            if (auto err = number(p, "seekSpeed", def.seekSpeed, kNonNegative); !err.empty()) return Error{pw + err};
            // Looked up before the push, so it finds only earlier parameters and not this one.
            if (d.parameterIndex(def.name) >= 0)
                return Error{where + "parameter \"" + read::cut(def.name) + "\" declared twice"};
            d.parameters.push_back(def);
        }
    }
    if (!e.contains("sound")) return Error{where + "needs a \"sound\""};
    // Has to follow the parameters, because the recipe is parsed against the event's own list.
    Result<SoundRecipe> sound = parseSoundRecipe(e["sound"], d.parameters);
    if (!sound) return Error{where + sound.error()};
    d.sound = std::move(*sound);
    return {};
}

}  // namespace

// The match is exact, and -1 means there is none.
int EventDescription::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Banks ahead of the wanted one are checked for a name only and those after it are not looked at,
// so a fault inside another bank does not fail this load. Of two banks with the same name, the
// first is taken.
Result<BankData> loadBankFromProject(const std::filesystem::path& projectFile, std::string_view name, int sampleRate,
                                     bool render) {
    Result<json> j = readProject(projectFile);
    if (!j) return Error{j.error()};
    const std::string file = projectFile.string();
    for (const json& b : (*j)["banks"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
            return Error{file + ": a bank needs a \"name\""};
        if (b["name"].get<std::string>() != name) continue;
        BankData out;
        out.name = std::string(name);
        // The set answers whether a bus exists; out.buses keeps the order of the file.
        std::unordered_set<std::string> buses;
        if (b.contains("buses")) {
            if (!b["buses"].is_array()) return Error{file + ": bank \"" + out.name + "\": \"buses\" must be an array"};
            for (const json& bus : b["buses"]) {
                if (!bus.is_string() || !isBusPath(bus.get<std::string>()))
                    return Error{file + ": bank \"" + out.name + "\": bus paths must begin with \"bus:/\""};
                // A bus listed twice is kept once, without an error.
                if (buses.insert(bus.get<std::string>()).second) out.buses.push_back(bus.get<std::string>());
            }
        }
        // ["bus:/sfx"] becomes ["bus:/", "bus:/sfx"]. A root the file lists itself stays where it
        // stands.
        if (buses.insert("bus:/").second) out.buses.insert(out.buses.begin(), "bus:/");
        if (const json* limits = read::find(b, "limits")) {
            const std::string where = file + ": bank \"" + out.name + "\": \"limits\": ";
            Status parsed = read::members(*limits, "an object of bus ceilings", {},
                                          [&](const std::string& bus, const json& v) -> Status {
                                              if (!buses.count(bus))
                                                  return Error{"no bus \"" + read::cut(bus) + "\" in this bank"};
                                              Result<double> ceiling = read::number(v, Range{0.01, 1});
                                              if (!ceiling) return Error{ceiling.error()};
                                              out.limits.emplace_back(bus, static_cast<float>(*ceiling));
                                              return {};
                                          });
            if (!parsed) return Error{where + parsed.error()};
        }
        if (b.contains("events")) {
            const json& events = b["events"];
            if (!events.is_array() || events.size() > kMaxEvents)
                return Error{file + ": bank \"" + out.name + "\": \"events\" must be an array"};
            // Uniqueness is checked within this bank alone.
            std::unordered_set<std::string> paths;
            std::unordered_set<Guid> guids;
            for (const json& e : events) {
                auto d = std::make_shared<EventDescription>();
                if (Status parsed = parseEvent(e, out.name, buses, *d); !parsed)
                    return Error{file + ": " + parsed.error()};
                if (!paths.insert(d->path).second) return Error{file + ": event \"" + d->path + "\" declared twice"};
                if (!guids.insert(d->guid).second) return Error{file + ": event \"" + d->path + "\" reuses a GUID"};
                // A null `rendered` marks an event that plays live. It is decided here, as
                // renderBankSounds only fills what exists.
                if (renderable(*d)) d->rendered = std::make_shared<RenderedSound>();
                out.events.push_back(std::move(d));
            }
        }
        if (render) renderBankSounds(out, sampleRate);
        return out;
    }
    return Error{file + ": no bank named \"" + std::string(name) + "\""};
}

// Events already ready are skipped, so a stopped run can be taken up by calling again. The check
// does not claim an event, so only one thread at a time may run this on a bank.
void renderBankSounds(const BankData& bank, int sampleRate, const std::atomic<bool>* stop) {
    std::vector<float> scratch;
    for (const auto& e : bank.events) {
        // Looked at between events, so a stop waits for the effect in hand. Relaxed order is
        // enough, as the flag guards no other data.
        if (stop && stop->load(std::memory_order_relaxed)) return;
        if (e->rendered && !e->rendered->ready.load(std::memory_order_acquire))
            render(*e, *e->rendered, sampleRate, scratch);
    }
}

// Null both for an event that plays live and for one not rendered yet, so the answer can change
// from one call to the next.
std::shared_ptr<const std::vector<float>> EventDescription::renderedSamples() const {
    if (!rendered || !rendered->ready.load(std::memory_order_acquire)) return nullptr;
    return {rendered, &rendered->samples};  // shares the sound's ownership
}

std::filesystem::path audioProjectFile(const std::filesystem::path& assetRoot) {
    return assetRoot / "audio" / "project.json";
}

// An unreadable project gives an empty list, and entries without a usable name are passed over,
// where loading a bank would report them.
std::vector<std::string> bankNamesInProject(const std::filesystem::path& projectFile) {
    std::vector<std::string> names;
    Result<json> j = readProject(projectFile);
    if (!j) return names;
    for (const json& b : (*j)["banks"])
        if (b.is_object() && b.contains("name") && b["name"].is_string()) names.push_back(b["name"].get<std::string>());
    return names;
}

}  // namespace engine
