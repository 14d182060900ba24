/*
 * Turns the JSON description of a sound into a SoundRecipe, checking every field on the way.
 * parseSoundRecipe picks the effect or the music branch; both read their tones through parseTone
 * and their parameter links through parseMods. Small typed readers return a fallback for an absent
 * key and throw a RecipeError naming the spot for a bad value. That exception stays internal: the
 * entry point catches it and hands back its message as an Error. Music has an order to keep:
 * layers are read before sections, which refer to them by name, and the score is built last from
 * the finished recipe.
 */
#include "engine/audio/sound_recipe.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/music_score.h"
#include "engine/content/field.h"

namespace engine {
namespace {

using nlohmann::json;

// Internal to the parse: it lets a reader deep inside nested helpers give up without each level
// passing a Status back. parseSoundRecipe catches it, so a helper that throws it must only run
// beneath that try block.
struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The `where` prefix is built up by the callers as they descend, so a message reads like: music
// layer "pad" instrument: "pan": and then the reader's reason. Being noreturn, it lets callers use
// the checked value on the next line without an else.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw RecipeError(where + ": " + what); }

// Every number goes through the validated readers of field.h: finite and within the range
// the synthesis can hold (a pan of 2.8 would push one channel past full scale).
constexpr Range kSeconds{0, 60};
constexpr Range kHertz{0.001, 24000};
// Used for the glide targets `freqEnd` and `cutoffEnd`, where zero is a legal value; the starting
// frequencies use kHertz, which keeps them above zero.
constexpr Range kHertzOrOff{0, 24000};  // 0: no glide
constexpr Range kGain{0, 4};

// The value read for `key`, or the parse ends with the reader's error.
template <class T>
T got(Result<T> value, const char* key, const std::string& where) {
    if (!value) fail(where, std::string("\"") + key + "\": " + value.error());
    // `*value` is an lvalue here, so without the move a string result would be copied out of the
    // Result.
    return std::move(*value);
}

// The range applies only to a value present in the JSON; the fallback is returned as given. The
// bounds are checked on the value as read, before it is narrowed to float.
float num(const json& j, const char* key, float fallback, Range r, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return fallback;
    return static_cast<float>(got(read::number(*v, r), key, where));
}

// The bounds are ints, so a value that passed the reader fits the cast.
int integer(const json& j, const char* key, int fallback, int lo, int hi, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return fallback;
    return static_cast<int>(got(read::integer(*v, lo, hi), key, where));
}

std::string text(const json& j, const char* key, const std::string& fallback, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return fallback;
    return got(read::text(*v), key, where);
}

bool flag(const json& j, const char* key, bool fallback, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return fallback;
    return got(read::boolean(*v), key, where);
}

// Maps a name in the JSON to its enumerator through the table at the call site. A new enumerator
// can be written in a recipe only once it is added to that table; an unknown name ends the parse
// instead of using the fallback.
template <class E>
E choice(const json& j, const char* key, E fallback, EnumTable<E> table, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return fallback;
    auto names = enumNames(table);
    return static_cast<E>(got(read::enumeration(*v, *names), key, where));
}

// With the key absent, `out` keeps what it held, so callers fill it with the defaults first. A
// present value must hold exactly two numbers, both within `r`.
void pair(const json& j, const char* key, float out[2], Range r, const std::string& where) {
    const json* v = read::find(j, key);
    if (!v) return;
    if (Status s = read::numbers(*v, out, 2, 2, r, "a pair"); !s)
        fail(where, std::string("\"") + key + "\": " + s.error());
}

// Reads the "follow" array of a tone, a music layer or the whole piece. Names are resolved to
// indices into `params` here, so the recipe is tied to the order in which the event declares its
// parameters.
std::vector<ParamMod> parseMods(const json& j, const std::vector<ParameterDef>& params, const std::string& where) {
    std::vector<ParamMod> mods;
    auto it = j.find("follow");
    if (it == j.end()) return mods;
    if (!it->is_array()) fail(where, "\"follow\" must be an array");
    for (const json& m : *it) {
        if (!m.is_object()) fail(where, "\"follow\" entries must be objects");
        ParamMod mod;
        std::string name = text(m, "param", "", where);
        // The search does not stop at a match, so if two parameters share a name the later one is
        // used.
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name) mod.param = static_cast<int>(i);
        // Must come before the lines below, which index `params` with `mod.param`; it is still -1
        // when nothing matched.
        if (mod.param < 0) fail(where, "follows unknown parameter \"" + read::cut(name) + "\"");
        // Without a "range" the link spans the whole parameter: one declared 0..100 gives from 0,
        // to 100.
        mod.from = params[mod.param].min;
        mod.to = params[mod.param].max;
        float range[2] = {mod.from, mod.to};
        pair(m, "range", range, kAnyNumber, where);
        // Equal ends leave no span in which to place the parameter. Reversed ends are accepted and
        // flip the direction: with [100, 0] a value of 25 sits at (25 - 100) / (0 - 100) = 0.75. A
        // parameter whose own min equals its max therefore needs an explicit range.
        if (range[0] == range[1]) fail(where, "\"range\" of \"" + name + "\" is empty");
        mod.from = range[0];
        mod.to = range[1];
        pair(m, "gain", mod.gain, kGain, where);
        // Factors on a log scale: positive and bounded.
        pair(m, "cutoff", mod.cutoff, Range{1e-4, 1e4}, where);
        pair(m, "pitch", mod.pitch, Range{1e-3, 1e3}, where);
        mods.push_back(mod);
    }
    return mods;
}

// Shared by effect layers and music instruments, so it accepts every tone field for both and
// leaves rules that apply to only one of them to the caller. Most defaults come from the
// initializers of ToneRecipe, passed as the fallback, so changing one there changes every recipe
// that omits the key.
ToneRecipe parseTone(const json& j, const std::vector<ParameterDef>& params, const std::string& where) {
    if (!j.is_object()) fail(where, "must be an object");
    ToneRecipe t;
    t.wave = choice(j, "wave", dsp::Wave::Sine,
                    {{"sine", dsp::Wave::Sine},
                     {"triangle", dsp::Wave::Triangle},
                     {"saw", dsp::Wave::Saw},
                     {"square", dsp::Wave::Square},
                     {"noise", dsp::Wave::Noise},
                     {"pink", dsp::Wave::Pink},
                     {"fm", dsp::Wave::Fm}},
                    where);
    t.freq = num(j, "freq", t.freq, Range{0.001, 20000}, where);
    t.freqEnd = num(j, "freqEnd", t.freqEnd, kHertzOrOff, where);
    t.sweep = num(j, "sweep", t.sweep, kSeconds, where);
    t.transpose = num(j, "transpose", t.transpose, Range{-96, 96}, where);
    t.gain = num(j, "gain", t.gain, kGain, where);
    t.pan = num(j, "pan", t.pan, Range{-1, 1}, where);
    t.unison = integer(j, "unison", 1, 1, 8, where);
    t.detune = num(j, "detune", t.detune, Range{0, 1200}, where);
    t.fmRatio = num(j, "fmRatio", t.fmRatio, Range{0, 64}, where);
    t.fmIndex = num(j, "fmIndex", t.fmIndex, Range{0, 100}, where);
    t.attack = num(j, "attack", t.attack, kSeconds, where);
    t.decay = num(j, "decay", t.decay, kSeconds, where);
    t.sustain = num(j, "sustain", t.sustain, kUnitRange, where);
    t.release = num(j, "release", t.release, kSeconds, where);
    t.hold = num(j, "hold", t.hold, kSeconds, where);
    t.filter = choice(j, "filter", dsp::FilterType::None,
                      {{"none", dsp::FilterType::None},
                       {"lowpass", dsp::FilterType::LowPass},
                       {"highpass", dsp::FilterType::HighPass},
                       {"bandpass", dsp::FilterType::BandPass}},
                      where);
    t.cutoff = num(j, "cutoff", t.cutoff, kHertz, where);
    t.cutoffEnd = num(j, "cutoffEnd", t.cutoffEnd, kHertzOrOff, where);
    t.cutoffSweep = num(j, "cutoffSweep", t.cutoffSweep, kSeconds, where);
    t.q = num(j, "q", t.q, Range{0.05, 50}, where);
    t.vibratoRate = num(j, "vibratoRate", t.vibratoRate, Range{0, 100}, where);
    t.vibratoDepth = num(j, "vibratoDepth", t.vibratoDepth, Range{0, 24}, where);
    t.tremoloRate = num(j, "tremoloRate", t.tremoloRate, Range{0, 100}, where);
    t.tremoloDepth = num(j, "tremoloDepth", t.tremoloDepth, kUnitRange, where);
    t.delay = num(j, "delay", t.delay, kSeconds, where);
    t.repeat = integer(j, "repeat", 1, 1, 64, where);
    t.interval = num(j, "interval", t.interval, kSeconds, where);
    t.repeatPitch = num(j, "repeatPitch", t.repeatPitch, Range{-48, 48}, where);
    t.mods = parseMods(j, params, where);
    return t;
}

// An absent key gives an empty list and no error; callers that need entries check for that
// themselves, as chords and melody layers do.
std::vector<int> intList(const json& j, const char* key, int lo, int hi, const std::string& where) {
    std::vector<int> out;
    const json* v = read::find(j, key);
    if (!v) return out;
    Status listed = read::list(*v, 4096, "a list of integers", [&](const json& element, size_t) -> Status {
        Result<long long> n = read::integer(element, lo, hi);
        // The callback reports through its Status, which becomes the message thrown below. Values
        // already collected are dropped with `out` when that happens.
        if (!n) return Error{n.error()};
        out.push_back(static_cast<int>(*n));
        return {};
    });
    if (!listed) fail(where, std::string("\"") + key + "\": " + listed.error());
    return out;
}

// Called for the piece, where "chords" is required, and for a section only when it has the key. In
// both cases an empty array is an error, so an empty chord list in a section can only mean that
// the key was left out.
std::vector<Chord> parseChords(const json& j, const std::string& where) {
    std::vector<Chord> out;
    auto chords = j.find("chords");
    if (chords == j.end() || !chords->is_array() || chords->empty() || chords->size() > 256)
        fail(where, "\"chords\" must be a non-empty array");
    for (size_t i = 0; i < chords->size(); ++i) {
        const json& c = (*chords)[i];
        std::string cw = where + " chord " + std::to_string(i);
        if (!c.is_object()) fail(cw, "must be an object");
        Chord chord;
        chord.notes = intList(c, "notes", 0, 127, cw);
        // Has to precede the bass default, which reads `notes.front()` and needs at least one
        // note.
        if (chord.notes.empty() || chord.notes.size() > 8) fail(cw, "needs 1..8 notes");
        // The default bass is an octave under the first note listed, not the lowest: [60, 64, 67]
        // gives 48, and [67, 60, 64] gives 55.
        chord.bass = integer(c, "bass", chord.notes.front() - 12, 0, 127, cw);
        chord.beats = integer(c, "beats", 4, 1, 64, cw);
        out.push_back(std::move(chord));
    }
    return out;
}

MelodyVariation parseVariation(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "must be an object");
    MelodyVariation v;
    // The upper bound of 2^30 keeps the seed within int for the reader, and non-negative for the
    // cast to unsigned.
    v.seed = static_cast<uint32_t>(integer(j, "seed", 1, 0, 1 << 30, where));
    v.shift = integer(j, "shift", 0, -48, 48, where);
    v.octave = integer(j, "octave", 0, -3, 3, where);
    v.offset = integer(j, "offset", 0, 0, 4096, where);
    v.invert = flag(j, "invert", false, where);
    v.rhythm = num(j, "rhythm", 0, kUnitRange, where);
    v.ornament = num(j, "ornament", 0, kUnitRange, where);
    v.fit = flag(j, "fit", true, where);
    return v;
}

// Reads `m.layers` to resolve "mute", so the layers must already be parsed. Without the key
// `m.sections` stays empty, which stands for a single section of the piece's own chords.
void parseSections(const json& j, const std::vector<ParameterDef>& params, MusicRecipe& m, const std::string& where) {
    const json* sections = read::find(j, "sections");
    if (!sections) return;
    if (!sections->is_array() || sections->empty() || sections->size() > 64)
        fail(where, "\"sections\" must be an array of 1..64");
    for (size_t i = 0; i < sections->size(); ++i) {
        const json& sj = (*sections)[i];
        std::string sw = where + " section " + std::to_string(i);
        if (!sj.is_object()) fail(sw, "must be an object");
        MusicSection section;
        section.name = text(sj, "name", std::to_string(i), sw);
        // Errors about the name itself are located by index; from here on the section's name is
        // used. An unnamed section is called by its index, so the third one is "2".
        sw = where + " section \"" + read::cut(section.name) + "\"";
        if (read::find(sj, "chords")) section.chords = parseChords(sj, sw);
        if (const json* melody = read::find(sj, "melody")) {
            // Set by the presence of the key alone: an empty "melody" object still turns variation
            // on, with seed 1 and fitting to the harmony.
            section.varied = true;
            section.melody = parseVariation(*melody, sw + " melody");
        }
        section.transpose = integer(sj, "transpose", 0, -12, 12, sw);
        if (const json* when = read::find(sj, "when")) {
            const std::string ww = sw + " \"when\"";
            if (!when->is_object()) fail(ww, "must be an object");
            const std::string name = text(*when, "param", "", ww);
            for (size_t p = 0; p < params.size(); ++p)
                if (params[p].name == name) section.whenParam = static_cast<int>(p);
            // Also the guard for the index below, since `whenParam` is still -1 if no name
            // matched.
            if (section.whenParam < 0) fail(ww, "no parameter \"" + read::cut(name) + "\"");
            const ParameterDef& def = params[static_cast<size_t>(section.whenParam)];
            // A bound left out falls back to the parameter's own end, so a condition can be
            // one-sided: only "min": 0.5 on a 0..1 parameter gives [0.5, 1].
            section.whenMin = num(*when, "min", def.min, Range{-1e6, 1e6}, ww);
            section.whenMax = num(*when, "max", def.max, Range{-1e6, 1e6}, ww);
        }
        if (const json* mute = read::find(sj, "mute")) {
            Status listed =
                read::list(*mute, kMaxMusicLayers, "a list of layer names", [&](const json& name, size_t) -> Status {
                    Result<std::string> layer = read::text(name);
                    if (!layer) return Error{layer.error()};
                    for (size_t l = 0; l < m.layers.size(); ++l)
                        if (m.layers[l].name == *layer) {
                            // The bit position is the layer's index in `m.layers`: with layers
                            // pad, bass, lead, muting "lead" sets 1 << 2 = 4. The layer limit of
                            // 16 keeps the shift inside the 32-bit mask. Naming a layer twice
                            // changes nothing, and of two layers sharing a name only the first is
                            // muted.
                            section.muted |= 1u << l;
                            return {};
                        }
                    return Error{"no layer \"" + read::cut(*layer) + "\""};
                });
            if (!listed) fail(sw, "\"mute\": " + listed.error());
        }
        m.sections.push_back(std::move(section));
    }
}

void parseMusic(const json& j, const std::vector<ParameterDef>& params, MusicRecipe& m) {
    const std::string where = "music";
    m.tempo = num(j, "tempo", m.tempo, Range{20, 300}, where);
    m.stepsPerBeat = integer(j, "stepsPerBeat", 2, 1, 8, where);
    m.gain = num(j, "gain", m.gain, kGain, where);
    m.cutoff = num(j, "cutoff", m.cutoff, kHertz, where);
    m.q = num(j, "q", m.q, Range{0.05, 50}, where);
    m.echoBeats = num(j, "echoBeats", m.echoBeats, Range{0, 64}, where);
    m.echoFeedback = num(j, "echoFeedback", m.echoFeedback, Range{0, 0.95}, where);
    m.echoMix = num(j, "echoMix", m.echoMix, kUnitRange, where);
    // The echo's damping is a one-pole low-pass: at or below 0 Hz it no longer decays but grows.
    m.echoDamp = num(j, "echoDamp", m.echoDamp, kHertz, where);
    // The echo length in seconds is beats * 60 / tempo. The default 0.75 beats at tempo 80 is
    // 0.5625 s, but at tempo 20 it is 2.25 s and is refused, so a slow piece must set a shorter
    // "echoBeats". The check applies even when "echoMix" is 0.
    if (m.echoBeats <= 0 || m.echoBeats * 60.0f / m.tempo > 2.0f) fail(where, "the echo must be within 2 seconds");
    // Tested again after narrowing to float, with the end itself excluded: 0.94999999 lies below
    // 0.95 as a double but rounds to 0.95f, and is refused here.
    if (m.echoFeedback >= 0.95f) fail(where, "\"echoFeedback\" must be below 0.95");
    m.mods = parseMods(j, params, where);

    m.chords = parseChords(j, where);
    auto layers = j.find("layers");
    // An empty array passes, unlike the layers of an effect, but the key itself must be there.
    if (layers == j.end() || !layers->is_array() || layers->size() > static_cast<size_t>(kMaxMusicLayers))
        fail(where, "\"layers\" must be an array of at most " + std::to_string(kMaxMusicLayers));
    for (size_t i = 0; i < layers->size(); ++i) {
        const json& l = (*layers)[i];
        std::string lw = where + " layer " + std::to_string(i);
        if (!l.is_object()) fail(lw, "must be an object");
        MusicLayer layer;
        // The default name is a real one: a section can mute an unnamed third layer as "layer2".
        layer.name = text(l, "name", "layer" + std::to_string(i), lw);
        lw = where + " layer \"" + read::cut(layer.name) + "\"";
        layer.play = choice(l, "play", MusicPlay::Chord,
                            {{"chord", MusicPlay::Chord},
                             {"bass", MusicPlay::Bass},
                             {"arp", MusicPlay::Arp},
                             {"melody", MusicPlay::Melody},
                             {"hit", MusicPlay::Hit}},
                            lw);
        auto inst = l.find("instrument");
        if (inst == l.end()) fail(lw, "needs an \"instrument\"");
        // The instrument may carry its own "follow" list, kept in its `mods` apart from the
        // layer's list read further down.
        layer.instrument = parseTone(*inst, params, lw + " instrument");
        layer.pattern = text(l, "pattern", "x", lw);
        if (layer.pattern.empty() || layer.pattern.size() > 4096) fail(lw, "\"pattern\" must hold 1..4096 steps");
        // Unlike chord notes, -1 is allowed here and marks a rest.
        layer.notes = intList(l, "notes", -1, 127, lw);
        if (layer.play == MusicPlay::Melody && layer.notes.empty()) fail(lw, "a melody needs \"notes\"");
        layer.gate = num(l, "gate", layer.gate, Range{0.001, 4096}, lw);
        layer.octave = integer(l, "octave", 0, -4, 4, lw);
        layer.gain = num(l, "gain", layer.gain, kGain, lw);
        layer.echoSend = num(l, "echoSend", layer.echoSend, kUnitRange, lw);
        layer.velocityVariation = num(l, "velocityVariation", layer.velocityVariation, kUnitRange, lw);
        layer.mods = parseMods(l, params, lw);
        m.layers.push_back(std::move(layer));
    }

    // Only now are all the layer names known; any earlier, every "mute" entry would be reported as
    // an unknown layer.
    parseSections(j, params, m, where);
    if (const json* passes = read::find(j, "passes")) {
        if (!passes->is_array() || passes->empty() || passes->size() > 64)
            fail(where, "\"passes\" must be an array of 1..64");
        for (size_t i = 0; i < passes->size(); ++i) {
            const json& pj = (*passes)[i];
            const std::string pw = where + " pass " + std::to_string(i);
            if (!pj.is_object()) fail(pw, "must be an object");
            MusicPass pass;
            pass.transpose = integer(pj, "transpose", 0, -12, 12, pw);
            // Same bound as a melody seed, so it too fits an int. The default 0 leaves the
            // sections' seeds unmoved by this pass.
            pass.reseed = static_cast<uint32_t>(integer(pj, "reseed", 0, 0, 1 << 30, pw));
            m.passes.push_back(pass);
        }
    }
    m.fadeIn = num(j, "fadeIn", 0, Range{0, 60}, where);
    m.scale = intList(j, "scale", 0, 11, where);
    if (m.scale.size() > 12) fail(where, "\"scale\" holds at most 12 pitch classes");
    // Kept last because the score is derived from the chords, layers, sections, passes and scale
    // set above; a field assigned after this call would not be reflected in it. A refusal by the
    // builder is reported as a fault of the recipe like any other.
    if (Status built = buildMusicScore(m); !built) fail(where, built.error());
}

}  // namespace

// The part of the recipe that `kind` does not select keeps its default values. On a fault the
// half-filled recipe is discarded and only the message is returned.
Result<SoundRecipe> parseSoundRecipe(const json& j, const std::vector<ParameterDef>& params) {
    SoundRecipe out;
    try {
        if (!j.is_object()) return Error{"sound: must be an object"};
        // Inside the try because an unknown "type" throws like any other bad field. Without the
        // key the sound is an effect.
        out.kind = choice(j, "type", RecipeKind::Effect, {{"effect", RecipeKind::Effect}, {"music", RecipeKind::Music}},
                          "sound");
        if (out.kind == RecipeKind::Music) {
            parseMusic(j, params, out.music);
            return out;
        }
        out.effect.pitchVariation = num(j, "pitchVariation", 0, Range{0, 24}, "sound");
        out.effect.gainVariation = num(j, "gainVariation", 0, kUnitRange, "sound");
        auto layers = j.find("layers");
        if (layers == j.end() || !layers->is_array() || layers->empty() || layers->size() > 16)
            return Error{"sound: \"layers\" must be an array of 1..16 tones"};
        for (size_t i = 0; i < layers->size(); ++i) {
            std::string where = "sound layer " + std::to_string(i);
            out.effect.layers.push_back(parseTone((*layers)[i], params, where));
            // A one-shot must end by itself: a sustained tone needs a hold time to release it.
            const ToneRecipe& t = out.effect.layers.back();
            // Checked here and not in parseTone because a music instrument may sustain without a
            // hold, its note length coming from the layer's gate. A tone with sustain 0 needs no
            // hold, as its decay already takes it to silence.
            if (t.sustain > 0 && t.hold <= 0) fail(where, "a sustained tone needs \"hold\" > 0");
        }
        return out;
    } catch (const RecipeError& e) {
        // The text already carries its location, so it is passed on unchanged; the library's own
        // exceptions below know nothing of it and get the "sound: " prefix.
        return Error{e.what()};
    } catch (const nlohmann::json::exception& e) {
        return Error{std::string("sound: ") + e.what()};
    }
}

}  // namespace engine
