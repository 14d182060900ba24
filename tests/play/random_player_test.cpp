// The game scene under a player who presses at random, for 50,000 frames (about 14 minutes of
// play) from a new game and 50,000 more in a world half grown (the tunnels, the cave and the
// plateau open): every rule of tests/support/random_player.h holds after every frame. A
// failure names its seed and frame; `random-player-soak --seed S --frames N [--grown]` plays
// it again.

#include <gtest/gtest.h>

#include "tests/support/random_player.h"

namespace {

TEST(RandomPlayer, FiftyThousandFramesOfRandomInputKeepEveryRule) {
    constexpr uint64_t kSeed = 20261230;
    testing_support::RandomPlayer player(kSeed);
    const auto broken = player.play(50000);
    EXPECT_FALSE(broken) << *broken;
    EXPECT_GE(player.framesPlayed(), 50000u);
    // It played: the seed died at least once (the Y key alone sees to that).
    EXPECT_GT(player.deaths(), 0);
}

TEST(RandomPlayer, FiftyThousandFramesInAWorldHalfGrownKeepEveryRule) {
    constexpr uint64_t kSeed = 20261231;
    testing_support::RandomPlayer player(kSeed, true);
    const auto broken = player.play(50000);
    EXPECT_FALSE(broken) << *broken;
    EXPECT_GE(player.framesPlayed(), 50000u);
    // It went where the tunnels' rule is checked.
    EXPECT_GT(player.framesUnderground(), 0u);
}

}  // namespace
