#pragma once
// Synthesis recipes: how an event's sound is made. The audio project describes every sound as a
// recipe instead of a recording, so the game sounds the same on every machine with no sample files.
//
// A one-shot effect is a set of tone layers; the music is a loop of chords played by layers of
// instruments (tones triggered by a pattern). Layers can follow the event's named parameters.
// The music may be cut into sections, each its own progression in the piece's key with its own
// variation of the melody's motif, so the loop is long without being written out note by note.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/dsp.h"
#include "engine/core/result.h"

namespace engine {

inline constexpr int kMaxEventParameters = 8;

// A named parameter of an event: range, initial value and how fast it moves towards a new target.
struct ParameterDef {
    std::string name;
    float min = 0, max = 1;
    float initial = 0;
    // Units per second while moving towards a new target; 0 jumps at once.
    float seekSpeed = 0;
};

// Makes a layer follow one parameter. The parameter's position inside [from, to] (clamped to
// 0..1) picks a point between the two ends of each target: gain linearly, cutoff and pitch
// exponentially (they are heard on a log scale). Several modulations multiply.
struct ParamMod {
    int param = -1;
    float from = 0, to = 1;
    float gain[2] = {1, 1};
    float cutoff[2] = {1, 1};
    float pitch[2] = {1, 1};
};

struct ToneRecipe {
    dsp::Wave wave = dsp::Wave::Sine;
    float freq = 440;   // Hz; for instruments the note sets it and this is ignored
    float freqEnd = 0;  // > 0: glide to this frequency over `sweep` seconds
    float sweep = 0.1f;
    float transpose = 0;  // semitones, instruments only
    float gain = 0.5f;
    float pan = 0;
    int unison = 1;    // detuned copies spread across the stereo field
    float detune = 0;  // cents between the outer copies
    float fmRatio = 2, fmIndex = 0;
    float attack = 0.005f, decay = 0.2f, sustain = 0, release = 0.1f;
    float hold = 0;  // one-shot gate length in seconds before the release starts
    dsp::FilterType filter = dsp::FilterType::None;
    float cutoff = 20000, cutoffEnd = 0, cutoffSweep = 0.1f, q = 0.707f;
    float vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    float tremoloRate = 0, tremoloDepth = 0;  // Hz, 0..1
    float delay = 0;                          // effect layers: start offset in seconds
    int repeat = 1;                           // effect layers: retriggers
    float interval = 0.1f;                    // seconds between retriggers
    float repeatPitch = 0;                    // semitones added per retrigger
    std::vector<ParamMod> mods;
};

struct EffectRecipe {
    std::vector<ToneRecipe> layers;
    float pitchVariation = 0;  // random detune per play, +- semitones
    float gainVariation = 0;   // random gain per play, +- fraction
};

enum class MusicPlay { Chord, Bass, Arp, Melody, Hit };

struct MusicLayer {
    std::string name;
    ToneRecipe instrument;
    MusicPlay play = MusicPlay::Chord;
    std::string pattern = "x";  // per step: 'x' plays, anything else rests; repeats
    std::vector<int> notes;     // melody notes per step (MIDI, -1 rest), repeats
    float gate = 1;             // note length in steps; chord layers hold for the whole chord
    int octave = 0;
    float gain = 1;
    float echoSend = 0;
    float velocityVariation = 0;
    std::vector<ParamMod> mods;
};

struct Chord {
    std::vector<int> notes;  // MIDI
    int bass = 36;
    int beats = 4;
};

inline constexpr int kMaxMusicLayers = 16;   // a section's muted layers fit in 32 bits
inline constexpr int kMaxScoreSteps = 8192;  // one pass of the form, all sections

// How a section turns the melody's motif into its own line. Every choice is drawn from `seed`,
// so the same recipe always plays the same notes.
struct MelodyVariation {
    uint32_t seed = 1;
    int shift = 0;        // scale degrees the motif moves by
    int octave = 0;       // octaves on top of the shift
    int offset = 0;       // the motif starts this many steps in (a rotation)
    bool invert = false;  // the contour mirrored around the motif's first note
    float rhythm = 0;     // chance per note of a rhythm change: anticipated, split or dropped
    float ornament = 0;   // chance per note of a neighbour note after it
    // Notes on the beat move to the nearest tone of the chord under them, the rest to the
    // scale: what keeps a shifted or inverted motif in harmony.
    bool fit = true;
};

// One section of the form. Without chords it plays the piece's progression.
struct MusicSection {
    std::string name;
    std::vector<Chord> chords;
    bool varied = false;  // false: the motif plays as written
    MelodyVariation melody;
    uint32_t muted = 0;  // bit l: layer l rests through this section
    int transpose = 0;   // semitones: a section in another key area (chords, melody and key)
    // Plays only while the parameter `whenParam` is within [whenMin, whenMax] as the section
    // is due; otherwise the form goes on to the next section that may play (-1: always plays).
    int whenParam = -1;
    float whenMin = 0, whenMax = 1;
};

// One pass through the form. Later passes are not repeats: every section's melody is varied
// afresh (its seed moved by `reseed`) and the whole pass may sit in another key.
struct MusicPass {
    int transpose = 0;  // semitones, chords, bass, melody and key alike
    uint32_t reseed = 0;
};

// The form unrolled once, when the recipe is read: which chord and section sound at each step
// and each melody layer's note there. The generator plays from it; it repeats after `steps`.
struct MusicScore {
    struct Step {
        uint16_t chord = 0;  // index into `chords`
        uint16_t section = 0;
        uint16_t inSection = 0;  // step within its section: patterns start again with each
        uint16_t inChord = 0;    // step within its chord: arpeggios start again with each
    };
    std::vector<Step> steps;
    std::vector<Chord> chords;             // every section's chords, in form order
    std::vector<std::vector<int>> melody;  // per layer, per step: MIDI note or -1; empty if not a melody
    std::vector<uint32_t> muted;           // per section of each pass
    std::vector<int> scale;                // pitch classes of the key, ascending
    // Per section of each pass (in playing order): its first step and whether it may be
    // skipped (the index of the recipe's section it plays, for its condition).
    std::vector<int> sectionStart;
    std::vector<uint16_t> sectionOf;
};

struct MusicRecipe {
    float tempo = 80;
    int stepsPerBeat = 2;
    std::vector<Chord> chords;
    std::vector<MusicSection> sections;  // in the order they play; empty: one section of `chords`
    std::vector<MusicPass> passes;       // empty: one pass as written
    std::vector<int> scale;              // pitch classes; empty: those of the chords
    std::vector<MusicLayer> layers;
    MusicScore score;
    float gain = 1;
    float cutoff = 18000, q = 0.707f;
    std::vector<ParamMod> mods;  // on the whole piece: gain and low-pass cutoff
    float echoBeats = 0.75f, echoFeedback = 0.3f, echoMix = 0.25f, echoDamp = 3500;
    float fadeIn = 0;  // seconds from silence when it starts
};

enum class RecipeKind { Effect, Music };

struct SoundRecipe {
    RecipeKind kind = RecipeKind::Effect;
    EffectRecipe effect;
    MusicRecipe music;
};

// Parses a recipe. Parameter names used by modulations must be among `params`.
// A fault comes back as its message ("sound layer 0: ..."); never throws.
Result<SoundRecipe> parseSoundRecipe(const nlohmann::json& j, const std::vector<ParameterDef>& params);

}  // namespace engine
