// The music's score: sections unrolled into steps, melodies varied from one motif, and the
// game's own music long enough that a player does not hear it come round again.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_project.h"
#include "engine/audio/music_score.h"
#include "tests/support/failure.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

const EventDescription& gameMusic() {
    static BankData bank;
    if (bank.events.empty()) {
        Result<BankData> loaded =
            loadBankFromProject(testing_support::realAssetRoot() / "audio" / "project.json", "Master");
        EXPECT_EQ(testing_support::failureOf(loaded), "");
        if (loaded) bank = std::move(*loaded);
    }
    for (const auto& e : bank.events)
        if (e->path == "event:/Music/Music") return *e;
    ADD_FAILURE() << "no music event";
    std::abort();
}

// Every note each step starts: (layer, Hz) pairs in layer order.
using StepNotes = std::vector<std::pair<size_t, float>>;
std::vector<StepNotes> notesOfLoop(const MusicRecipe& m) {
    std::vector<StepNotes> out(m.score.steps.size());
    for (size_t s = 0; s < out.size(); ++s)
        forEachNoteAt(m, static_cast<int64_t>(s), 0, [&](size_t l, float hz) { out[s].emplace_back(l, hz); });
    return out;
}

// One music recipe from a JSON "sound" with no parameters.
MusicRecipe music(const std::string& text) {
    Result<SoundRecipe> r = parseSoundRecipe(nlohmann::json::parse(text), {});
    EXPECT_EQ(testing_support::failureOf(r), "");
    return r ? r->music : MusicRecipe{};
}

// C major, two bars of C then G; a motif of eighths with rests; one melody layer.
std::string twoBars(const std::string& sections) {
    return R"({"type": "music", "stepsPerBeat": 2, "scale": [0, 2, 4, 5, 7, 9, 11],
      "chords": [{"notes": [60, 64, 67], "bass": 48}, {"notes": [55, 59, 62], "bass": 43}],
      "layers": [{"name": "tune", "play": "melody", "notes": [60, -1, 62, 64, 65, -1, 67, -1, 69, 67, -1, 65, 64, -1, 62, -1],
                  "instrument": {}},
                 {"name": "bass", "play": "bass", "pattern": "x...", "instrument": {}}],
      "sections": )" +
           sections + "}";
}

TEST(MusicScore, TheGameMusicComesRoundNoSoonerThanTwentyMinutes) {
    const MusicRecipe& m = gameMusic().sound.music;
    const double stepSeconds = 60.0 / (m.tempo * m.stepsPerBeat);
    std::vector<StepNotes> loop = notesOfLoop(m);
    // Sections that stand in for each other (played by the game's state) count once a pass.
    double longestStandIn = 0;
    for (const MusicSection& section : m.sections)
        if (section.whenParam >= 0) {
            double beats = 0;
            for (const Chord& c : section.chords.empty() ? m.chords : section.chords) beats += c.beats;
            longestStandIn = std::max(longestStandIn, beats * m.stepsPerBeat * stepSeconds);
        }
    const double passes = std::max<double>(1, m.passes.size());
    ASSERT_GT(loop.size() * stepSeconds - passes * longestStandIn, 20 * 60.0);
    // No shift by fewer than two minutes' steps maps the notes of the endless loop onto themselves.
    const size_t n = loop.size(), within = static_cast<size_t>(120.0 / stepSeconds);
    for (size_t p = 1; p <= within; ++p) {
        bool differs = false;
        for (size_t s = 0; s < n && !differs; ++s) differs = loop[s] != loop[(s + p) % n];
        EXPECT_TRUE(differs) << "the music repeats after " << p * stepSeconds << " s";
    }
    // Sections that share a progression still differ in their melody: each has its own.
    std::set<std::vector<int>> melodies;
    for (size_t l = 0; l < m.layers.size(); ++l) {
        if (m.layers[l].play != MusicPlay::Melody) continue;
        std::vector<int> first;
        for (size_t s = 0; s < n; ++s) {
            if (m.score.steps[s].inSection == 0 && s > 0) {
                melodies.insert(first);
                first.clear();
            }
            first.push_back(m.score.melody[l][s]);
        }
        melodies.insert(first);
    }
    EXPECT_EQ(melodies.size(), m.sections.size() * m.passes.size());
    EXPECT_EQ(m.score.sectionStart.size(), m.sections.size() * m.passes.size());
}

// What keeps a varied motif in harmony: on the beat a tone of the chord beneath, elsewhere the
// key, and never far from the motif's own register.
TEST(MusicScore, VariedMelodiesKeepToTheChordsTheKeyAndTheRegister) {
    const MusicRecipe& m = gameMusic().sound.music;
    for (size_t l = 0; l < m.layers.size(); ++l) {
        const MusicLayer& layer = m.layers[l];
        if (layer.play != MusicPlay::Melody) continue;
        int lo = 127, hi = 0;
        for (int note : layer.notes)
            if (note >= 0) lo = std::min(lo, note), hi = std::max(hi, note);
        for (size_t s = 0; s < m.score.steps.size(); ++s) {
            const MusicScore::Step& at = m.score.steps[s];
            int note = m.score.melody[l][s];
            const MusicSection& section = m.sections[m.score.sectionOf[at.section]];
            const size_t pass = at.section / m.sections.size();
            if (note < 0 || (!section.varied && pass == 0)) continue;
            const MelodyVariation& v = section.melody;
            // Each section keeps to its own key area: the piece's key moved as the pass and
            // the section move it.
            const int by = m.passes[pass].transpose + section.transpose;
            std::vector<int> key;
            for (int pc : m.score.scale) key.push_back(((pc + by) % 12 + 12) % 12);
            EXPECT_GE(note, lo + by - 8 + 12 * v.octave) << "step " << s;
            EXPECT_LE(note, hi + by + 8 + 12 * v.octave) << "step " << s;
            const std::vector<int>& heard =
                at.inChord % m.stepsPerBeat == 0 ? m.score.chords[at.chord].notes : std::vector<int>{};
            auto classOf = [](int x) { return x % 12; };
            if (!heard.empty()) {
                EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](int c) { return classOf(c) == classOf(note); }))
                    << "step " << s << " note " << note << " is no tone of its chord";
            }
            EXPECT_NE(std::find(key.begin(), key.end(), classOf(note)), key.end())
                << "step " << s << " note " << note << " is outside the key";
        }
    }
}

TEST(MusicScore, ShiftAndInversionMoveTheMotifThroughTheKey) {
    struct Case {
        const char* variation;
        std::vector<int> firstBar;  // the tune's first eight steps
    };
    const Case cases[] = {
        // As written: no variation at all.
        {R"({"name": "plain"})", {60, -1, 62, 64, 65, -1, 67, -1}},
        // Up two degrees of C major, nothing fitted: a third up, in the key.
        {R"({"name": "up", "melody": {"shift": 2, "fit": false}})", {64, -1, 65, 67, 69, -1, 71, -1}},
        // Mirrored around its first note by degrees: C D E F G becomes C B A G F.
        {R"({"name": "mirror", "melody": {"invert": true, "fit": false}})", {60, -1, 59, 57, 55, -1, 53, -1}},
        // Rotated by four steps and an octave up.
        {R"({"name": "late", "melody": {"offset": 4, "octave": 1, "fit": false}})", {77, -1, 79, -1, 81, 79, -1, 77}},
        // Fitted: the notes on the beat move to the C chord (C E G), the others stay in the key.
        {R"({"name": "fit", "melody": {"shift": 1}})", {60, -1, 64, 65, 67, -1, 67, -1}},
    };
    for (const Case& c : cases) {
        MusicRecipe m = music(twoBars(std::string("[") + c.variation + "]"));
        std::vector<int> bar(m.score.melody[0].begin(), m.score.melody[0].begin() + 8);
        EXPECT_EQ(bar, c.firstBar) << c.variation;
        EXPECT_TRUE(m.score.melody[1].empty());  // the bass plays the chords, not a line
    }
}

TEST(MusicScore, RhythmAndOrnamentAreDrawnFromTheSeedAlone) {
    auto tune = [](const char* melody) {
        MusicRecipe m = music(twoBars(std::string(R"([{"name": "v", "melody": )") + melody + "}]"));
        return m.score.melody[0];
    };
    const std::vector<int> plain = tune(R"({"fit": false})"), fitted = tune("{}");
    const std::vector<int> a = tune(R"({"seed": 5, "rhythm": 0.6, "ornament": 0.6})");
    EXPECT_EQ(a, tune(R"({"seed": 5, "rhythm": 0.6, "ornament": 0.6})"));  // the same every time
    EXPECT_NE(a, tune(R"({"seed": 6, "rhythm": 0.6, "ornament": 0.6})"));
    EXPECT_NE(a, fitted);
    // Every bar still opens with the note the fitted motif opens it with: the changes ornament
    // the line without losing its downbeats.
    EXPECT_EQ(a[0], fitted[0]);
    EXPECT_EQ(a[8], fitted[8]);
    // Ornaments only fill rests: with no rhythm changes every note of the motif stays in place.
    const std::vector<int> ornamented = tune(R"({"seed": 9, "ornament": 1, "fit": false})");
    int added = 0;
    for (size_t s = 0; s < plain.size(); ++s) {
        if (plain[s] >= 0) EXPECT_EQ(ornamented[s], plain[s]) << s;
        else added += ornamented[s] >= 0;
    }
    EXPECT_GT(added, 0);
}

TEST(MusicScore, LaterPassesMoveToAnotherKeyAndVaryEvenTheMotifAsWritten) {
    // Two bars (16 steps) a section, two sections a pass; the second pass a whole tone up with fresh seeds, a section
    // of its own a fourth up.
    std::string text = twoBars(R"([{"name": "A"}, {"name": "A2", "transpose": 5}])");
    text.insert(text.size() - 1, R"(, "passes": [{}, {"transpose": 2, "reseed": 40}])");
    MusicRecipe m = music(text);
    ASSERT_EQ(m.score.steps.size(), 4u * 16u);
    ASSERT_EQ(m.score.sectionStart, (std::vector<int>{0, 16, 32, 48}));
    const auto& tune = m.score.melody[0];
    auto bassAt = [&](size_t step) { return m.score.chords[m.score.steps[step].chord].bass; };
    EXPECT_EQ(bassAt(0), 48);
    EXPECT_EQ(bassAt(16), 53);  // the section a fourth up
    EXPECT_EQ(bassAt(32), 50);  // the second pass a tone up
    EXPECT_EQ(bassAt(48), 55);  // both
    // The motif as written in the first pass, moved with its section's key.
    EXPECT_EQ(std::vector<int>(tune.begin(), tune.begin() + 8), (std::vector<int>{60, -1, 62, 64, 65, -1, 67, -1}));
    EXPECT_EQ(std::vector<int>(tune.begin() + 16, tune.begin() + 24),
              (std::vector<int>{65, -1, 67, 69, 70, -1, 72, -1}));
    // The second pass does not repeat the first a tone up: its melody is varied afresh...
    std::vector<int> up(tune.begin(), tune.begin() + 32);
    for (int& n : up)
        if (n >= 0) n += 2;
    EXPECT_NE(std::vector<int>(tune.begin() + 32, tune.begin() + 64), up);
    // ...in its own key (D major) and on its own chords' tones on the beat.
    const std::vector<int> dMajor = {1, 2, 4, 6, 7, 9, 11};
    for (size_t s = 32; s < 48; ++s) {
        if (tune[s] < 0) continue;
        EXPECT_TRUE(std::count(dMajor.begin(), dMajor.end(), tune[s] % 12)) << s << " " << tune[s];
    }
}

TEST(MusicScore, SectionsPlayTheirOwnChordsAndRestTheirMutedLayers) {
    MusicRecipe m = music(twoBars(R"([{"name": "A"},
        {"name": "B", "chords": [{"notes": [57, 60, 64], "bass": 45, "beats": 2}], "mute": ["tune"]}])"));
    ASSERT_EQ(m.score.steps.size(), 16u + 4u);
    std::vector<StepNotes> loop = notesOfLoop(m);
    // B: four steps of A minor with its bass on the first, and no tune.
    EXPECT_EQ(loop[16], (StepNotes{{1, dsp::midiToHz(45)}}));
    for (size_t s = 16; s < 20; ++s) EXPECT_EQ(m.score.steps[s].section, 1) << s;
    for (size_t s = 17; s < 20; ++s) EXPECT_TRUE(loop[s].empty()) << s;
    // Then the form comes round to A's first step: the tune's C over the C bass.
    StepNotes again;
    forEachNoteAt(m, 20, 0, [&](size_t l, float hz) { again.emplace_back(l, hz); });
    EXPECT_EQ(again, loop[0]);
    EXPECT_EQ(loop[0], (StepNotes{{0, dsp::midiToHz(60)}, {1, dsp::midiToHz(48)}}));
}

}  // namespace
