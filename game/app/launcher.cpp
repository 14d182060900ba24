#include "game/app/launcher.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/audio/audio_runtime.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/data_dir.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "game/game_components.h"

namespace game {
namespace {
bool parseNumber(const std::string& s, unsigned long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

std::string launchUsage() {
    return "usage: seedling [options]\n"
           "  --headless          run without a window (fixed 1/60 s frames)\n"
           "  --frames N          run N frames, then exit\n"
           "  --scene INDEX       start in scene INDEX of the build list (0 title, 1 game)\n"
           "  --data-dir DIR      keep saves and settings in DIR\n"
           "  --replay FILE       play input recorded in FILE\n"
           "  --record FILE       record the input of this run to FILE\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --audio-out FILE    write the sound of the run to a WAV file\n"
           "  --fullscreen        start in full screen\n"
           "  --lenient           keep running past errors in scene files\n"
           "  --components        list the component types scene files can use, with their fields\n"
           "  --help, --version\n";
}

std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args, std::string& error) {
    LaunchOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--components") o.listComponents = true;
        else if (a == "--lenient") o.lenient = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--frames") {
            unsigned long long n = 0;
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, n)) {
                error = "--frames needs a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--scene") {
            unsigned long long n = 0;
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, n) || n > 1000) {
                error = "--scene needs a build index, got '" + v + "'";
                return std::nullopt;
            }
            o.scene = static_cast<int>(n);
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--replay") {
            if (!value(o.replayFile)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOutFile)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

int runSeedling(const LaunchOptions& options) {
    if (options.help) {
        std::fputs(launchUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("seedling %s\n", SEEDLING_VERSION);
        return 0;
    }
    // The program's own registry: it outlives the runtime below, which loads scenes with it.
    engine::ComponentRegistry registry;
    registerAllComponents(registry);
    if (options.listComponents) {
        std::fputs(registry.describe().c_str(), stdout);
        return 0;
    }
    bool headless = options.headless;
    if (!headless && !engine::SdlWindow::displayAvailable()) {
        std::fputs("seedling: no display found; running headless\n", stderr);
        headless = true;
    }

    engine::RuntimeDef def;
    def.dataDirectory = engine::resolveDataDirectory(options.dataDir);
    def.headless = headless;
    if (!headless) def.fixedFrameTime.reset();
    engine::Runtime runtime(def);
    engine::installSceneBuilder(runtime, registry, options.lenient ? engine::LoadMode::Lenient : engine::LoadMode::Strict);
    // Sound from the first frame: the WAV capture, the null device headless, the sound card
    // in a window (a missing card logs one line and the game plays on silent).
    if (!options.audioOutFile.empty()) engine::setAudioLaunchOutput(options.audioOutFile);
    engine::audioOf(runtime);
    engine::log::info("data directory: " + runtime.dataDirectory().string());

    if (!options.replayFile.empty()) {
        std::string err;
        auto script = engine::InputScript::load(options.replayFile, &err);
        if (!script) {
            engine::log::error("replay: " + err);
            return 2;
        }
        runtime.input().setScript(std::move(*script));
    }
    if (!options.recordFile.empty()) runtime.input().startRecording();

    engine::SdlWindow* window = nullptr;
    if (!headless) {
        engine::WindowDef wd;
        wd.fullscreen = options.fullscreen;
        window = runtime.addSystem<engine::SdlWindow>(runtime, wd);
        if (!window->ok()) return 1;
    }
    // Drawing: into the window, or into an offscreen picture of the design size.
    engine::Renderer* renderer = nullptr;
    if (window) {
        renderer = runtime.addSystem<engine::Renderer>(runtime, *window);
    } else {
        auto offscreen = std::make_unique<engine::OffscreenBackend>(1334, 750);
        if (offscreen->ok()) renderer = runtime.addSystem<engine::Renderer>(runtime, std::move(offscreen));
    }

    if (options.scene >= runtime.sceneCount()) {
        engine::log::error("scene " + std::to_string(options.scene) + " is not in the build list (" +
                           std::to_string(runtime.sceneCount()) + " scenes)");
        return 2;
    }
    if (!runtime.loadSceneNow(options.scene) && !options.lenient) return 2;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // Frames no faster than the display shows them: vsync usually waits already, but not
    // with a software renderer or a minimised window, which would otherwise spin a core.
    const auto framePace = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (window ? window->refreshRate() : 60)));
    unsigned long long frame = 0;
    while (!runtime.quitRequested() && (!options.frames || frame < *options.frames)) {
        if (!headless) {
            auto now = Clock::now();
            runtime.setRealFrameTime(std::chrono::duration<float>(now - last).count());
            last = now;
        }
        runtime.step();
        ++frame;
        if (!headless) std::this_thread::sleep_until(last + framePace - std::chrono::microseconds(500));
    }
    if (!options.screenshotFile.empty()) {
        // The state after the last frame, drawn once more and written before quitting.
        if (!renderer || !renderer->saveScreenshot(options.screenshotFile).empty()) {
            if (!renderer) engine::log::error("screenshot: nothing draws in this run");
            return 1;
        }
    }
    runtime.quit();
    runtime.run(0);  // delivers the quit to the components

    if (!options.recordFile.empty()) {
        std::string err = engine::writeFileAtomic(options.recordFile, runtime.input().recorded().serialize());
        if (!err.empty()) engine::log::error("record: " + err);
    }
    return 0;
}

int runSeedling(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = parseLaunchOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "seedling: %s\n%s", error.c_str(), launchUsage().c_str());
        return 64;
    }
    return runSeedling(*options);
}

}  // namespace game
