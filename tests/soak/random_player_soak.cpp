// The random player's soak, run by hand: random-player-soak [--seed S] [--frames N] [--grown]
// (defaults: a seed from the clock, 1,000,000 frames, a new game; --grown starts in a world
// half grown, see random_player.h). Prints the seed first, then progress every 100,000
// frames, and the first broken rule with its frame; exits 1 on one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/random_player.h"

int main(int argc, char** argv) {
    uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t frames = 1000000;
    bool grown = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--frames" && i + 1 < argc) frames = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--grown") grown = true;
        else {
            std::fprintf(stderr, "usage: random-player-soak [--seed S] [--frames N] [--grown]\n");
            return 2;
        }
    }
    std::printf("random player: seed %llu, %llu frames, %s\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(frames), grown ? "a world half grown" : "a new game");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    testing_support::RandomPlayer player(seed, grown);
    while (player.framesPlayed() < frames) {
        const uint64_t chunk = std::min<uint64_t>(100000, frames - player.framesPlayed());
        if (auto broken = player.play(chunk)) {
            std::printf("%s\n", broken->c_str());
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "%llu frames, %.0f s, %d deaths, %d returns to the title, %d quits and starts, %d back-outs, %llu "
            "frames underground, progress %d\n",
            static_cast<unsigned long long>(player.framesPlayed()), s, player.deaths(), player.returnsToTitle(),
            player.relaunches(), player.backOuts(), static_cast<unsigned long long>(player.framesUnderground()),
            player.maxProgress());
        std::fflush(stdout);
    }
    std::printf("random player: seed %llu held every rule for %llu frames\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(player.framesPlayed()));
    return 0;
}
