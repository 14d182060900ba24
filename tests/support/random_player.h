#pragma once
// A player who presses at random: the game scene played from seeded random input (keys and
// pointer presses at random places, each held for a random length, with idle spells between),
// checking after every frame what must always hold:
// - the seed is inside the world and, underground, inside the tunnels' outline;
// - no modal stays open for a minute without any input (none has a longer timer);
// - the time scale is 1 whenever no modal is open;
// - progress never falls and no plant once grown is lost (also across a return to the title,
//   after which the game is continued from its save);
// - no error line is logged.
// The same seed gives the same run (headless frames are fixed), so a failure is replayed by
// its seed and frame. The Exit button is the one place never pressed: it ends the program.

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

class RandomPlayer {
public:
    explicit RandomPlayer(uint64_t seed);
    // Plays up to `frames` more frames; the first broken rule (with the seed and the frame in
    // its text), or nullopt when every frame kept them.
    std::optional<std::string> play(uint64_t frames);
    uint64_t framesPlayed() const { return m_frame; }
    // Deaths, respawns and returns to the title seen so far (so a run can say what it did).
    int deaths() const { return m_deaths; }
    int returnsToTitle() const { return m_returns; }
    int maxProgress() const { return m_maxProgress; }

private:
    void feed();
    void pressPointerSomewhere();
    std::optional<std::string> check();
    std::string failure(const std::string& what) const;
    bool underExitButton(engine::Vec2 at);

    uint64_t m_seed;
    std::mt19937_64 m_rng;
    TestRuntime m_rt;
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
    uint64_t m_lastInputFrame = 0;
    uint64_t m_modalSince = 0;
    bool m_modalOpen = false;
    bool m_wasDead = false;
    int m_deaths = 0;
    int m_returns = 0;
    int m_maxProgress = 0;
    std::set<std::string> m_grown;
};

}  // namespace testing_support
