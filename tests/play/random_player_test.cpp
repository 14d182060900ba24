// The game scene under a player who presses at random, for 50,000 frames (about 14 minutes of
// play) from a new game and 50,000 more in a world half grown (the tunnels, the cave and the
// plateau open): every rule of tests/support/random_player.h holds after every frame. A
// failure names its seed and frame; `random-player-soak --seed S --frames N [--grown]` plays
// it again.
// Under the sanitizers, where a frame costs four times as much, each plays 10,000 frames: the
// new game from the same seed, the grown world from one that gets into the tunnels and quits
// and starts the program again within them (the Release seed goes underground only after
// 40,000).

#include <gtest/gtest.h>

#include "tests/support/random_player.h"
#include "tests/support/sanitized.h"

namespace {

using testing_support::kSanitized;

constexpr uint64_t kFrames = kSanitized ? 10000 : 50000;

TEST(RandomPlayer, RandomInputFromANewGameKeepsEveryRule) {
    constexpr uint64_t kSeed = 20261230;
    testing_support::RandomPlayer player(kSeed);
    const auto broken = player.play(kFrames);
    EXPECT_FALSE(broken) << *broken;
    EXPECT_GE(player.framesPlayed(), kFrames);
    // It played: the seed died at least once (the Y key alone sees to that).
    EXPECT_GT(player.deaths(), 0);
}

TEST(RandomPlayer, RandomInputInAWorldHalfGrownKeepsEveryRule) {
    constexpr uint64_t kSeed = kSanitized ? 3 : 20261231;
    testing_support::RandomPlayer player(kSeed, true);
    const auto broken = player.play(kFrames);
    EXPECT_FALSE(broken) << *broken;
    EXPECT_GE(player.framesPlayed(), kFrames);
    // It went where the tunnels' rule is checked.
    EXPECT_GT(player.framesUnderground(), 0u);
}

}  // namespace
