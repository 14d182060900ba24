#include "engine/audio/sound_recipe.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw RecipeError(where + ": " + what);
}

float num(const json& j, const char* key, float fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(where, std::string("\"") + key + "\" must be a number");
    // A value past the float range (1e39) would arrive as infinity and poison the synthesis.
    float v = it->get<float>();
    if (!std::isfinite(v)) fail(where, std::string("\"") + key + "\" is out of range");
    return v;
}

int integer(const json& j, const char* key, int fallback, int lo, int hi, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer()) fail(where, std::string("\"") + key + "\" must be an integer");
    long long v = it->get<long long>();
    if (v < lo || v > hi)
        fail(where, std::string("\"") + key + "\" must be within " + std::to_string(lo) + ".." +
                        std::to_string(hi));
    return static_cast<int>(v);
}

std::string text(const json& j, const char* key, const std::string& fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) fail(where, std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

void pair(const json& j, const char* key, float out[2], const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        fail(where, std::string("\"") + key + "\" must be a pair of numbers");
    out[0] = (*it)[0].get<float>();
    out[1] = (*it)[1].get<float>();
    if (!std::isfinite(out[0]) || !std::isfinite(out[1])) fail(where, std::string("\"") + key + "\" is out of range");
}

dsp::Wave parseWave(const std::string& s, const std::string& where) {
    if (s == "sine") return dsp::Wave::Sine;
    if (s == "triangle") return dsp::Wave::Triangle;
    if (s == "saw") return dsp::Wave::Saw;
    if (s == "square") return dsp::Wave::Square;
    if (s == "noise") return dsp::Wave::Noise;
    if (s == "pink") return dsp::Wave::Pink;
    if (s == "fm") return dsp::Wave::Fm;
    fail(where, "unknown wave \"" + s + "\"");
}

dsp::FilterType parseFilter(const std::string& s, const std::string& where) {
    if (s == "none") return dsp::FilterType::None;
    if (s == "lowpass") return dsp::FilterType::LowPass;
    if (s == "highpass") return dsp::FilterType::HighPass;
    if (s == "bandpass") return dsp::FilterType::BandPass;
    fail(where, "unknown filter \"" + s + "\"");
}

std::vector<ParamMod> parseMods(const json& j, const std::vector<ParameterDef>& params,
                                const std::string& where) {
    std::vector<ParamMod> mods;
    auto it = j.find("follow");
    if (it == j.end()) return mods;
    if (!it->is_array()) fail(where, "\"follow\" must be an array");
    for (const json& m : *it) {
        if (!m.is_object()) fail(where, "\"follow\" entries must be objects");
        ParamMod mod;
        std::string name = text(m, "param", "", where);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name) mod.param = static_cast<int>(i);
        if (mod.param < 0) fail(where, "follows unknown parameter \"" + name + "\"");
        mod.from = params[mod.param].min;
        mod.to = params[mod.param].max;
        float range[2] = {mod.from, mod.to};
        pair(m, "range", range, where);
        if (range[0] == range[1]) fail(where, "\"range\" of \"" + name + "\" is empty");
        mod.from = range[0];
        mod.to = range[1];
        pair(m, "gain", mod.gain, where);
        pair(m, "cutoff", mod.cutoff, where);
        pair(m, "pitch", mod.pitch, where);
        for (float v : {mod.cutoff[0], mod.cutoff[1], mod.pitch[0], mod.pitch[1]})
            if (v <= 0) fail(where, "cutoff and pitch factors must be positive");
        mods.push_back(mod);
    }
    return mods;
}

ToneRecipe parseTone(const json& j, const std::vector<ParameterDef>& params, const std::string& where) {
    if (!j.is_object()) fail(where, "must be an object");
    ToneRecipe t;
    t.wave = parseWave(text(j, "wave", "sine", where), where);
    t.freq = num(j, "freq", t.freq, where);
    t.freqEnd = num(j, "freqEnd", t.freqEnd, where);
    t.sweep = num(j, "sweep", t.sweep, where);
    t.transpose = num(j, "transpose", t.transpose, where);
    t.gain = num(j, "gain", t.gain, where);
    t.pan = num(j, "pan", t.pan, where);
    t.unison = integer(j, "unison", 1, 1, 8, where);
    t.detune = num(j, "detune", t.detune, where);
    t.fmRatio = num(j, "fmRatio", t.fmRatio, where);
    t.fmIndex = num(j, "fmIndex", t.fmIndex, where);
    t.attack = num(j, "attack", t.attack, where);
    t.decay = num(j, "decay", t.decay, where);
    t.sustain = num(j, "sustain", t.sustain, where);
    t.release = num(j, "release", t.release, where);
    t.hold = num(j, "hold", t.hold, where);
    t.filter = parseFilter(text(j, "filter", "none", where), where);
    t.cutoff = num(j, "cutoff", t.cutoff, where);
    t.cutoffEnd = num(j, "cutoffEnd", t.cutoffEnd, where);
    t.cutoffSweep = num(j, "cutoffSweep", t.cutoffSweep, where);
    t.q = num(j, "q", t.q, where);
    t.vibratoRate = num(j, "vibratoRate", t.vibratoRate, where);
    t.vibratoDepth = num(j, "vibratoDepth", t.vibratoDepth, where);
    t.tremoloRate = num(j, "tremoloRate", t.tremoloRate, where);
    t.tremoloDepth = num(j, "tremoloDepth", t.tremoloDepth, where);
    t.delay = num(j, "delay", t.delay, where);
    t.repeat = integer(j, "repeat", 1, 1, 64, where);
    t.interval = num(j, "interval", t.interval, where);
    t.repeatPitch = num(j, "repeatPitch", t.repeatPitch, where);
    if (t.freq <= 0 || t.freq > 20000) fail(where, "\"freq\" must be within (0, 20000]");
    if (t.freqEnd < 0 || t.cutoff <= 0 || t.cutoffEnd < 0) fail(where, "frequencies must be positive");
    for (float v : {t.sweep, t.attack, t.decay, t.release, t.hold, t.delay, t.interval, t.cutoffSweep})
        if (v < 0 || v > 60) fail(where, "times must be within 0..60 seconds");
    if (t.sustain < 0 || t.sustain > 1) fail(where, "\"sustain\" must be within 0..1");
    if (t.gain < 0 || t.gain > 4) fail(where, "\"gain\" must be within 0..4");
    t.mods = parseMods(j, params, where);
    return t;
}

std::vector<int> intList(const json& j, const char* key, int lo, int hi, const std::string& where) {
    std::vector<int> out;
    auto it = j.find(key);
    if (it == j.end()) return out;
    if (!it->is_array()) fail(where, std::string("\"") + key + "\" must be an array");
    if (it->size() > 4096) fail(where, std::string("\"") + key + "\" is too long");
    for (const json& v : *it) {
        if (!v.is_number_integer()) fail(where, std::string("\"") + key + "\" must hold integers");
        int n = v.get<int>();
        if (n < lo || n > hi) fail(where, std::string("\"") + key + "\" holds a value out of range");
        out.push_back(n);
    }
    return out;
}

void parseMusic(const json& j, const std::vector<ParameterDef>& params, MusicRecipe& m) {
    const std::string where = "music";
    m.tempo = num(j, "tempo", m.tempo, where);
    if (m.tempo < 20 || m.tempo > 300) fail(where, "\"tempo\" must be within 20..300");
    m.stepsPerBeat = integer(j, "stepsPerBeat", 2, 1, 8, where);
    m.gain = num(j, "gain", m.gain, where);
    m.cutoff = num(j, "cutoff", m.cutoff, where);
    m.q = num(j, "q", m.q, where);
    m.echoBeats = num(j, "echoBeats", m.echoBeats, where);
    m.echoFeedback = num(j, "echoFeedback", m.echoFeedback, where);
    m.echoMix = num(j, "echoMix", m.echoMix, where);
    m.echoDamp = num(j, "echoDamp", m.echoDamp, where);
    if (m.echoBeats <= 0 || m.echoBeats * 60.0f / m.tempo > 2.0f) fail(where, "the echo must be within 2 seconds");
    if (m.echoFeedback < 0 || m.echoFeedback >= 0.95f) fail(where, "\"echoFeedback\" must be within 0..0.95");
    // The echo's damping is a one-pole low-pass: at or below 0 Hz it no longer decays but grows.
    if (!(m.echoDamp > 0)) fail(where, "\"echoDamp\" must be a positive frequency");
    m.mods = parseMods(j, params, where);

    auto chords = j.find("chords");
    if (chords == j.end() || !chords->is_array() || chords->empty() || chords->size() > 256)
        fail(where, "\"chords\" must be a non-empty array");
    for (size_t i = 0; i < chords->size(); ++i) {
        const json& c = (*chords)[i];
        std::string cw = where + " chord " + std::to_string(i);
        if (!c.is_object()) fail(cw, "must be an object");
        Chord chord;
        chord.notes = intList(c, "notes", 0, 127, cw);
        if (chord.notes.empty() || chord.notes.size() > 8) fail(cw, "needs 1..8 notes");
        chord.bass = integer(c, "bass", chord.notes.front() - 12, 0, 127, cw);
        chord.beats = integer(c, "beats", 4, 1, 64, cw);
        m.chords.push_back(std::move(chord));
    }

    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->size() > 16)
        fail(where, "\"layers\" must be an array of at most 16");
    for (size_t i = 0; i < layers->size(); ++i) {
        const json& l = (*layers)[i];
        std::string lw = where + " layer " + std::to_string(i);
        if (!l.is_object()) fail(lw, "must be an object");
        MusicLayer layer;
        layer.name = text(l, "name", "layer" + std::to_string(i), lw);
        lw = where + " layer \"" + layer.name + "\"";
        std::string play = text(l, "play", "chord", lw);
        if (play == "chord") layer.play = MusicPlay::Chord;
        else if (play == "bass") layer.play = MusicPlay::Bass;
        else if (play == "arp") layer.play = MusicPlay::Arp;
        else if (play == "melody") layer.play = MusicPlay::Melody;
        else if (play == "hit") layer.play = MusicPlay::Hit;
        else fail(lw, "unknown \"play\" \"" + play + "\"");
        auto inst = l.find("instrument");
        if (inst == l.end()) fail(lw, "needs an \"instrument\"");
        layer.instrument = parseTone(*inst, params, lw + " instrument");
        layer.pattern = text(l, "pattern", "x", lw);
        if (layer.pattern.empty() || layer.pattern.size() > 4096) fail(lw, "\"pattern\" must hold 1..4096 steps");
        layer.notes = intList(l, "notes", -1, 127, lw);
        if (layer.play == MusicPlay::Melody && layer.notes.empty()) fail(lw, "a melody needs \"notes\"");
        layer.gate = num(l, "gate", layer.gate, lw);
        layer.octave = integer(l, "octave", 0, -4, 4, lw);
        layer.gain = num(l, "gain", layer.gain, lw);
        layer.echoSend = num(l, "echoSend", layer.echoSend, lw);
        layer.velocityVariation = num(l, "velocityVariation", layer.velocityVariation, lw);
        if (layer.gate <= 0) fail(lw, "\"gate\" must be positive");
        layer.mods = parseMods(l, params, lw);
        m.layers.push_back(std::move(layer));
    }
}

}  // namespace

std::string parseSoundRecipe(const json& j, const std::vector<ParameterDef>& params, SoundRecipe& out) {
    try {
        if (!j.is_object()) return "sound: must be an object";
        std::string type = text(j, "type", "effect", "sound");
        if (type == "music") {
            out.kind = RecipeKind::Music;
            parseMusic(j, params, out.music);
            return {};
        }
        if (type != "effect") return "sound: unknown type \"" + type + "\"";
        out.kind = RecipeKind::Effect;
        out.effect.pitchVariation = num(j, "pitchVariation", 0, "sound");
        out.effect.gainVariation = num(j, "gainVariation", 0, "sound");
        auto layers = j.find("layers");
        if (layers == j.end() || !layers->is_array() || layers->empty() || layers->size() > 16)
            return "sound: \"layers\" must be an array of 1..16 tones";
        for (size_t i = 0; i < layers->size(); ++i) {
            std::string where = "sound layer " + std::to_string(i);
            out.effect.layers.push_back(parseTone((*layers)[i], params, where));
            // A one-shot must end by itself: a sustained tone needs a hold time to release it.
            const ToneRecipe& t = out.effect.layers.back();
            if (t.sustain > 0 && t.hold <= 0) fail(where, "a sustained tone needs \"hold\" > 0");
        }
        return {};
    } catch (const RecipeError& e) {
        return e.what();
    } catch (const nlohmann::json::exception& e) {
        return std::string("sound: ") + e.what();
    }
}

}  // namespace engine
