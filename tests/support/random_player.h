#pragma once
// A player who presses at random: the game scene played from seeded random input (keys and
// pointer presses at random places, each held for a random length, with idle spells between),
// checking after every frame what must always hold:
// - the seed is inside the world and, underground, inside the tunnels' outline;
// - no modal traps the player: none (a popup, the pause menu, the settings, the book, the
//   controls screen) has a timer of its own, so one that has stayed up for a minute of random
//   play is backed out of with the pad's B, which must close every one within eight presses;
// - the time scale is 1 whenever no modal is open;
// - progress never falls and no plant once grown is lost, also across a return to the title
//   (after which the game is continued from its save) and across quitting: a press of Exit (or
//   Yes to the quit question) ends the program, which is then started again on the same data
//   directory and continued from its save;
// - no error line is logged, also while a quitting program shuts down.
// The same seed gives the same run (headless frames are fixed), so a failure is replayed by
// its seed and frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/input_events.h"
#include "engine/core/math.h"
#include "tests/support/test_runtime.h"

namespace engine {
class Renderer;
}

namespace testing_support {

// True when `p` lies inside the closed outline `poly` (even-odd rule): the tunnels' test.
bool insideOutline(const std::vector<engine::Vec2>& poly, engine::Vec2 p);

class RandomPlayer {
public:
    // `grown`: before the first frame the root's death and about half of the others (chosen
    // by the seed) are taken as done, their plants grown and their spawn points open, so that
    // the player reaches the tunnels, the cave and the plateau as well as the meadow; the seed
    // starts at one of the open spawn points.
    explicit RandomPlayer(uint64_t seed, bool grown = false);
    // Plays at least `frames` more frames (a back-out may end a few beyond); the first broken
    // rule (with the seed and the frame in its text), or nullopt when every frame kept them.
    std::optional<std::string> play(uint64_t frames);
    uint64_t framesPlayed() const { return m_frame; }
    // Deaths, respawns and returns to the title seen so far (so a run can say what it did).
    int deaths() const { return m_deaths; }
    int returnsToTitle() const { return m_returns; }
    int relaunches() const { return m_relaunches; }
    uint64_t framesUnderground() const { return m_framesUnderground; }
    int backOuts() const { return m_backOuts; }
    int maxProgress() const { return m_maxProgress; }

private:
    // A program started on the game scene: on a fresh data directory, or on a copy of the
    // files of `from` (a program that has just quit).
    void launch(const TempDir* from);
    std::optional<std::string> relaunch();
    std::optional<std::string> errorLine(const TestRuntime& rt) const;
    void feed();
    void pressPointerSomewhere();
    std::optional<std::string> check();
    std::optional<std::string> backOut();
    std::string failure(const std::string& what) const;

    uint64_t m_seed;
    std::mt19937_64 m_rng;
    std::unique_ptr<TestRuntime> m_rt;
    engine::Renderer* m_renderer = nullptr;
    std::vector<engine::Vec2> m_tunnels;
    struct Held {
        engine::Key key;
        int framesLeft;
    };
    std::vector<Held> m_keys;
    int m_pointerLeft = 0;
    engine::Vec2 m_pointerAt{};
    engine::Vec2 m_pointerTo{};
    int m_idleLeft = 0;
    uint64_t m_frame = 0;
    uint64_t m_modalSince = 0;
    bool m_modalOpen = false;
    bool m_wasDead = false;
    int m_deaths = 0;
    int m_returns = 0;
    int m_relaunches = 0;
    uint64_t m_framesUnderground = 0;
    int m_backOuts = 0;
    int m_maxProgress = 0;
    std::set<std::string> m_grown;
};

}  // namespace testing_support
