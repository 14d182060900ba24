#pragma once
// The music's score: its form of sections unrolled into steps, the melody of each section worked
// out from the motif, and the notes every layer starts at a step. Built once when a recipe is
// read; the generator and the tests read the same notes from it.

#include <cstdint>
#include <string>

#include "engine/audio/dsp.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/result.h"

namespace engine {

// Fills `recipe.score` from its chords, sections, scale and layers (already read). Fails on a
// form longer than kMaxScoreSteps.
Status buildMusicScore(MusicRecipe& recipe);

// The melody a variation makes of `motif` over `steps` steps of `score`, starting at `first`:
// one MIDI note or -1 per step. Deterministic in the variation's seed.
std::vector<int> varyMelody(const std::vector<int>& motif, const MelodyVariation& variation, const MusicScore& score,
                            int first, int steps, int stepsPerBeat);

// Calls `play(layer, hz)` for every note that starts at `step` of the endless loop, layer by
// layer, except for the layers whose bit is set in `skip` or that rest in the step's section.
// Real-time: no allocation.
template <class Fn>
void forEachNoteAt(const MusicRecipe& recipe, int64_t step, uint32_t skip, Fn&& play) {
    const MusicScore& score = recipe.score;
    if (score.steps.empty()) return;
    const size_t at = static_cast<size_t>(step % static_cast<int64_t>(score.steps.size()));
    const MusicScore::Step& s = score.steps[at];
    const Chord& chord = score.chords[s.chord];
    skip |= score.muted[s.section];
    for (size_t l = 0; l < recipe.layers.size(); ++l) {
        if (skip & (1u << l)) continue;
        const MusicLayer& layer = recipe.layers[l];
        const float shift = static_cast<float>(12 * layer.octave) + layer.instrument.transpose;
        if (layer.play == MusicPlay::Melody) {
            int note = score.melody[l][at];
            if (note >= 0) play(l, dsp::midiToHz(static_cast<float>(note) + shift));
            continue;
        }
        const std::string& pattern = layer.pattern;
        if (pattern[s.inSection % pattern.size()] != 'x') continue;
        switch (layer.play) {
            case MusicPlay::Chord:
                for (int note : chord.notes) play(l, dsp::midiToHz(static_cast<float>(note) + shift));
                break;
            case MusicPlay::Bass: play(l, dsp::midiToHz(static_cast<float>(chord.bass) + shift)); break;
            case MusicPlay::Arp: {
                // Each chord's arpeggio starts from its first note: count this chord's earlier hits.
                size_t hits = 0;
                for (int k = s.inSection - s.inChord; k < s.inSection; ++k)
                    hits += pattern[static_cast<size_t>(k) % pattern.size()] == 'x';
                play(l, dsp::midiToHz(static_cast<float>(chord.notes[hits % chord.notes.size()]) + shift));
                break;
            }
            case MusicPlay::Hit: play(l, layer.instrument.freq); break;
            case MusicPlay::Melody: break;
        }
    }
}

}  // namespace engine
