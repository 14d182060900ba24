// The game's page: the same session as the desktop program's, stepped once per animation frame
// by the browser instead of by a loop of its own (a page must return to the browser to draw).
// The page (shell.html) has already mounted the data directory from the browser's storage and
// turned its address's query into the command line.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/app/launcher.h"

using namespace game;

namespace {

std::unique_ptr<game::Session> g_session;

void frame() {
    if (!g_session->done()) {
        g_session->step();
        return;
    }
    const int code = g_session->finish();
    g_session.reset();
    emscripten_cancel_main_loop();
    EM_ASM(
        {
            if (Module.seedlingEnded) Module.seedlingEnded($0);
        },
        code);
}

}  // namespace

// The page calls this when it goes out of sight: the browser stops its animation frames then,
// so one frame runs now to let the game take the pause (and save) before the page may be
// frozen or closed.
extern "C" EMSCRIPTEN_KEEPALIVE void seedlingPageHidden() {
    if (g_session && !g_session->done()) g_session->step();
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = game::parseLaunchOptions(args);
    if (!options) {
        std::fprintf(stderr, "seedling: %s\n", options.error().c_str());
        return 64;
    }
    int exitCode = 0;
    g_session = game::Session::start(*options, exitCode);
    if (!g_session) return exitCode;
    // 0 frames a second: on the browser's animation frames. main returns; the page lives on.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
