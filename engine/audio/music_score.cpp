#include "engine/audio/music_score.h"

#include <algorithm>

namespace engine {
namespace {

// xorshift32: small, fast and the same everywhere, so a seed always gives the same melody.
struct Draw {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

int pitchClass(int note) { return ((note % 12) + 12) % 12; }

bool inClasses(int note, const std::vector<int>& classes) {
    return std::find(classes.begin(), classes.end(), pitchClass(note)) != classes.end();
}

// The nearest note whose pitch class is in `classes`; the lower one of two at equal distance.
int nearestIn(int note, const std::vector<int>& classes) {
    for (int d = 0; d < 12; ++d) {
        if (inClasses(note - d, classes)) return note - d;
        if (inClasses(note + d, classes)) return note + d;
    }
    return note;
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Scale degrees count through the octaves: degree 0 is the scale's first pitch class in octave 0.
int toDegree(int note, const std::vector<int>& scale) {
    int snapped = nearestIn(note, scale);
    int octave = floorDiv(snapped, 12);
    int index = static_cast<int>(std::find(scale.begin(), scale.end(), pitchClass(snapped)) - scale.begin());
    return octave * static_cast<int>(scale.size()) + index;
}

int fromDegree(int degree, const std::vector<int>& scale) {
    const int n = static_cast<int>(scale.size());
    return floorDiv(degree, n) * 12 + scale[static_cast<size_t>(degree - floorDiv(degree, n) * n)];
}

std::vector<int> chordClasses(const Chord& chord) {
    std::vector<int> classes;
    for (int note : chord.notes) classes.push_back(pitchClass(note));
    return classes;
}

}  // namespace

std::vector<int> varyMelody(const std::vector<int>& motif, const MelodyVariation& v, const MusicScore& score, int first,
                            int steps, int stepsPerBeat) {
    std::vector<int> out(static_cast<size_t>(steps), -1);
    if (motif.empty() || steps <= 0) return out;
    const std::vector<int>& scale = score.scale;
    int pivot = -1, lo = 127, hi = 0;
    for (int note : motif) {
        if (note < 0) continue;
        if (pivot < 0) pivot = note;
        lo = std::min(lo, note);
        hi = std::max(hi, note);
    }
    if (pivot < 0) return out;  // a motif of rests stays silent

    // The motif moved as a whole: rotated, mirrored, shifted through the scale and folded back
    // into a register near its own, so a large shift does not climb out of the melody's range.
    const int floorNote = lo - 7 + 12 * v.octave, ceilNote = hi + 7 + 12 * v.octave;
    const int pivotDegree = toDegree(pivot, scale);
    std::vector<int> moved(out.size(), -1);
    for (int s = 0; s < steps; ++s) {
        int note = motif[static_cast<size_t>(s + v.offset) % motif.size()];
        if (note < 0) continue;
        int degree = toDegree(note, scale);
        if (v.invert) degree = 2 * pivotDegree - degree;  // steps up become steps down, in the key
        note = fromDegree(degree + v.shift, scale) + 12 * v.octave;
        while (note > ceilNote) note -= 12;
        while (note < floorNote) note += 12;
        moved[static_cast<size_t>(s)] = note;
    }

    // Rhythm and ornament, note by note: every draw happens whatever it decides, so one change
    // does not shift the choices of all the notes after it.
    Draw draw{v.seed * 2654435761u + 0x9E3779B9u};
    if (draw.state == 0) draw.state = 1;
    out = moved;
    auto step = [&](int note, int by) { return fromDegree(toDegree(note, scale) + by, scale); };
    for (int s = 0; s < steps; ++s) {
        const size_t i = static_cast<size_t>(s);
        const float rhythm = draw.unit(), ornament = draw.unit();
        const int kind = draw.below(3), direction = draw.below(2) ? 1 : -1;
        if (moved[i] < 0) continue;
        const bool freeBefore = s > 0 && moved[i - 1] < 0 && out[i - 1] < 0;
        const bool freeAfter = s + 1 < steps && moved[i + 1] < 0 && out[i + 1] < 0;
        const bool chordStart = score.steps[static_cast<size_t>(first + s)].inChord == 0;
        if (rhythm < v.rhythm) {
            if (kind == 0 && freeBefore && !chordStart) {
                // Anticipated: the note comes a step early, across the beat.
                out[i - 1] = out[i];
                out[i] = -1;
                continue;
            }
            if (kind == 1 && freeAfter) {
                // Split: a passing note towards the next one fills the rest after it.
                int next = -1;
                for (int k = s + 2; k < steps && next < 0; ++k) next = moved[static_cast<size_t>(k)];
                out[i + 1] = step(out[i], next >= 0 && next < out[i] ? -1 : 1);
                continue;
            }
            if (kind == 2 && !chordStart) {
                out[i] = -1;  // dropped: a breath in the line
                continue;
            }
        }
        if (ornament < v.ornament && freeAfter) out[i + 1] = step(out[i], direction);
    }

    // In harmony with what sounds under it: chord tones on the beat, the scale between.
    for (int s = 0; s < steps; ++s) {
        int& note = out[static_cast<size_t>(s)];
        if (note < 0) continue;
        const MusicScore::Step& at = score.steps[static_cast<size_t>(first + s)];
        if (v.fit && at.inChord % stepsPerBeat == 0) note = nearestIn(note, chordClasses(score.chords[at.chord]));
        else note = nearestIn(note, scale);
        // An ornament at the edge of the register may step past it: back by an octave, which
        // keeps its place in the chord.
        while (note > ceilNote) note -= 12;
        while (note < floorNote) note += 12;
        note = std::clamp(note, 0, 127);
    }
    return out;
}

Status buildMusicScore(MusicRecipe& r) {
    MusicScore score;
    std::vector<MusicSection> implicit;
    const std::vector<MusicSection>* sections = &r.sections;
    if (sections->empty()) {
        implicit.push_back(MusicSection{});
        sections = &implicit;
    }

    // The key: given, or every pitch class the chords use.
    score.scale = r.scale;
    if (score.scale.empty()) {
        auto addChords = [&](const std::vector<Chord>& chords) {
            for (const Chord& c : chords)
                for (int note : c.notes)
                    if (!inClasses(note, score.scale)) score.scale.push_back(pitchClass(note));
        };
        addChords(r.chords);
        for (const MusicSection& s : *sections) addChords(s.chords);
    }
    std::sort(score.scale.begin(), score.scale.end());
    score.scale.erase(std::unique(score.scale.begin(), score.scale.end()), score.scale.end());

    std::vector<MusicPass> passes = r.passes;
    if (passes.empty()) passes.push_back(MusicPass{});
    const size_t sectionCount = sections->size();
    auto transposed = [](std::vector<Chord> chords, int by) {
        for (Chord& c : chords) {
            for (int& note : c.notes) note = std::clamp(note + by, 0, 127);
            c.bass = std::clamp(c.bass + by, 0, 127);
        }
        return chords;
    };

    std::vector<int> sectionFirst;
    for (size_t p = 0; p < passes.size(); ++p) {
        for (size_t si = 0; si < sectionCount; ++si) {
            const MusicSection& section = (*sections)[si];
            const std::vector<Chord> chords =
                transposed(section.chords.empty() ? r.chords : section.chords, passes[p].transpose + section.transpose);
            const size_t index = p * sectionCount + si;
            sectionFirst.push_back(static_cast<int>(score.steps.size()));
            score.sectionStart.push_back(static_cast<int>(score.steps.size()));
            score.sectionOf.push_back(static_cast<uint16_t>(si));
            int inSection = 0;
            for (const Chord& chord : chords) {
                const int steps = chord.beats * r.stepsPerBeat;
                if (score.steps.size() + static_cast<size_t>(steps) > static_cast<size_t>(kMaxScoreSteps))
                    return Error{std::string("the form is longer than ")
                                     .append(std::to_string(kMaxScoreSteps))
                                     .append(" steps")};
                score.chords.push_back(chord);
                for (int k = 0; k < steps; ++k) {
                    MusicScore::Step step;
                    step.chord = static_cast<uint16_t>(score.chords.size() - 1);
                    step.section = static_cast<uint16_t>(index);
                    step.inSection = static_cast<uint16_t>(inSection++);
                    step.inChord = static_cast<uint16_t>(k);
                    score.steps.push_back(step);
                }
            }
            score.muted.push_back(section.muted);
        }
    }
    sectionFirst.push_back(static_cast<int>(score.steps.size()));

    const std::vector<int> key = score.scale;
    score.melody.resize(r.layers.size());
    for (size_t l = 0; l < r.layers.size(); ++l) {
        const MusicLayer& layer = r.layers[l];
        if (layer.play != MusicPlay::Melody) continue;
        std::vector<int>& line = score.melody[l];
        for (size_t p = 0; p < passes.size(); ++p) {
            for (size_t si = 0; si < sectionCount; ++si) {
                const MusicSection& section = (*sections)[si];
                const size_t index = p * sectionCount + si;
                const int first = sectionFirst[index], steps = sectionFirst[index + 1] - first;
                // The melody works in the section's key: its motif and its scale moved with the chords.
                const int by = passes[p].transpose + section.transpose;
                std::vector<int> motif = layer.notes;
                for (int& note : motif)
                    if (note >= 0) note = std::clamp(note + by, 0, 127);
                if (!section.varied && p == 0) {
                    for (int k = 0; k < steps; ++k) line.push_back(motif[static_cast<size_t>(k) % motif.size()]);
                    continue;
                }
                score.scale.clear();
                for (int pc : key) score.scale.push_back(pitchClass(pc + by));
                std::sort(score.scale.begin(), score.scale.end());
                // A later pass varies even the section that first played the motif as written.
                MelodyVariation v = section.melody;
                if (!section.varied) {
                    v.rhythm = 0.2f;
                    v.ornament = 0.15f;
                }
                v.seed += passes[p].reseed;
                std::vector<int> varied = varyMelody(motif, v, score, first, steps, r.stepsPerBeat);
                line.insert(line.end(), varied.begin(), varied.end());
                score.scale = key;
            }
        }
    }
    score.scale = key;
    r.score = std::move(score);
    return {};
}

}  // namespace engine
