// record-journey: plays the route with the autopilot from the title, in a fresh data
// directory, headless and in English, and writes the input it gave as a replay file.
//
//   record-journey ROUTE OUT.replay [--assets DIR]
//
// Prints each step as it starts, with its frame; exits 1 when a step did not
// come about (the message says which, when and where the seed was).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "game/app/launcher.h"
#include "tests/journey/journey_pilot.h"

using namespace game;

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--assets")) {
        std::fprintf(stderr, "usage: record-journey ROUTE OUT.replay [--assets DIR]\n");
        return 2;
    }
    auto route = journey::Route::load(argv[1]);
    if (!route) {
        std::fprintf(stderr, "record-journey: %s: %s\n", argv[1], route.error().c_str());
        return 2;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "seedling-journey-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("record-journey: mkdtemp");
        return 1;
    }
    game::LaunchOptions options;
    options.headless = true;
    options.language = "en";
    options.dataDir = tmpl;
    options.recordFile = argv[2];
    if (argc == 5) options.assetsDir = argv[4];
    engine::log::setEchoLevel(engine::LogLevel::Warning);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the steps in order with what goes to stderr

    int exitCode = 0;
    auto session = game::Session::start(options, exitCode);
    if (!session) return exitCode;
    journey::Pilot pilot(*session);
    const journey::Step* last = nullptr;
    pilot.afterFrame = [&](const journey::Step* step) {
        if (step && step != last) std::printf("%6llu  %s\n", session->frame(), step->describe().c_str());
        last = step;
    };
    const engine::Status flown = pilot.fly(*route);
    const unsigned long long frames = session->frame();
    const int finished = session->finish();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    if (!flown) {
        std::fprintf(stderr, "record-journey: %s\n", flown.error().c_str());
        return 1;
    }
    std::printf("record-journey: %llu frames (%.1f s of play) written to %s\n", frames, frames / 60.0, argv[2]);
    return finished;
}
