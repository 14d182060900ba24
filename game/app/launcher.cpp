#include "game/app/launcher.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/data_dir.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "game/ads/support_ad_offer.h"
#include "game/game_components.h"
#include "game/localization/system_language.h"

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
           "  --assets DIR        load scenes and resources from DIR (beats $SEEDLING_ASSETS)\n"
           "  --replay FILE       play input recorded in FILE\n"
           "  --record FILE       record the input of this run to FILE\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --audio-out FILE    write the sound of the run to a WAV file\n"
           "  --fullscreen        start in full screen\n"
           "  --language en|zh    take this as the system language (instead of the locale)\n"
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
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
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
        } else if (a == "--language") {
            if (!value(v)) return std::nullopt;
            if (v != "en" && v != "zh") {
                error = "--language needs en or zh, got '" + v + "'";
                return std::nullopt;
            }
            o.language = v;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

namespace {

// Refuses, before anything runs, outputs that would replace something that is not a regular
// file (writing by rename would turn a device node into a plain file).
bool outputTargetsUsable(const LaunchOptions& options) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"record", &options.recordFile}, {"screenshot", &options.screenshotFile}, {"audio-out", &options.audioOutFile}};
    bool ok = true;
    for (auto& [what, file] : outputs) {
        if (file->empty()) continue;
        if (std::string e = engine::checkOutputTarget(*file); !e.empty()) {
            engine::log::error(std::string(what) + ": " + e);
            ok = false;
        }
    }
    return ok;
}

engine::RuntimeDef runtimeDefinition(const LaunchOptions& options, bool headless) {
    engine::RuntimeDef def;
    def.dataDirectory = engine::resolveDataDirectory(options.dataDir);
    if (!options.assetsDir.empty()) def.assetRoot = options.assetsDir;  // beats $SEEDLING_ASSETS
    def.headless = headless;
    if (!headless) def.fixedFrameTime.reset();
    return def;
}

// What one run draws into and plays from, beside the runtime.
struct RunOutputs {
    engine::SdlWindow* window = nullptr;
    engine::Renderer* renderer = nullptr;
};

// Sound, input and drawing for the run; nullopt with the exit code when one cannot start.
std::optional<RunOutputs> startOutputs(engine::Runtime& runtime, const LaunchOptions& options, bool headless,
                                       int& exitCode) {
    // Sound from the first frame: the WAV capture, the null device headless, the sound card
    // in a window (a missing card logs one line and the game plays on silent).
    engine::AudioSystemDef audioDef;
    if (!options.audioOutFile.empty()) {
        audioDef.output = engine::AudioOutput::Capture;
        audioDef.wavFile = options.audioOutFile;
    }
    engine::AudioSystem& audio = *runtime.addSystem<engine::AudioSystem>(runtime, audioDef);
    if (!options.audioOutFile.empty()) {
        engine::CaptureDevice* capture = audio.capture();
        std::string err = capture ? capture->error() : std::string("the sound is not captured");
        if (!err.empty()) {
            if (capture) capture->finish();  // reported here, not again on the way out
            engine::log::error("audio-out: " + err);
            exitCode = 1;
            return std::nullopt;
        }
    }
    engine::log::info("data directory: " + runtime.dataDirectory().string());

    if (!options.replayFile.empty()) {
        std::string err;
        auto script = engine::InputScript::load(options.replayFile, &err);
        if (!script) {
            engine::log::error("replay: " + err);
            exitCode = 2;
            return std::nullopt;
        }
        runtime.input().setScript(std::move(*script));
    }
    if (!options.recordFile.empty()) runtime.input().startRecording();

    RunOutputs out;
    if (!headless) {
        engine::WindowDef wd;
        wd.fullscreen = options.fullscreen;
        out.window = runtime.addSystem<engine::SdlWindow>(runtime, wd);
        if (!out.window->ok()) {
            exitCode = 1;
            return std::nullopt;
        }
    }
    // Drawing: into the window, or into an offscreen picture of the design size.
    if (out.window) {
        out.renderer = runtime.addSystem<engine::Renderer>(runtime, *out.window);
    } else {
        auto offscreen =
            std::make_unique<engine::OffscreenBackend>(engine::kDesignPixelsWide, engine::kDesignPixelsHigh);
        if (offscreen->ok()) out.renderer = runtime.addSystem<engine::Renderer>(runtime, std::move(offscreen));
        // Nobody sees the frames of a run that takes no picture: the renderer still moves the
        // cameras and routes the pointer, so play is the same, but paints nothing.
        if (out.renderer && options.screenshotFile.empty()) out.renderer->setDrawing(false);
    }
    return out;
}

void runFrames(engine::Runtime& runtime, const LaunchOptions& options, const RunOutputs& out, bool headless) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // Frames no faster than the display shows them: vsync usually waits already, but not
    // with a software renderer or a minimised window, which would otherwise spin a core.
    const auto framePace = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (out.window ? out.window->refreshRate() : 60)));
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
}

// Writes what the run was asked to leave behind; every output that fails is logged and makes
// the exit code non-zero (a script must not take a truncated file for a result).
int finishOutputs(engine::Runtime& runtime, const LaunchOptions& options, const RunOutputs& out) {
    int exitCode = 0;
    if (!options.screenshotFile.empty()) {
        // The state after the last frame, drawn once more and written before quitting.
        if (!out.renderer) {
            engine::log::error("screenshot: nothing draws in this run");
            exitCode = 1;
        } else if (!out.renderer->saveScreenshot(options.screenshotFile).empty()) {
            exitCode = 1;  // the renderer logged why
        }
    }
    runtime.quit();
    runtime.run(0);  // delivers the quit to the components

    if (!options.recordFile.empty()) {
        std::string err = engine::checkOutputTarget(options.recordFile);
        if (err.empty()) err = engine::writeFileAtomic(options.recordFile, runtime.input().recorded().serialize());
        if (!err.empty()) {
            engine::log::error("record: " + err);
            exitCode = 1;
        }
    }
    if (!options.audioOutFile.empty()) {
        engine::CaptureDevice* capture = runtime.systemOrAdd<engine::AudioSystem>().capture();
        if (std::string err = capture ? capture->finish() : std::string(); !err.empty()) {
            engine::log::error("audio-out: " + err);
            exitCode = 1;
        }
    }
    return exitCode;
}

}  // namespace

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
    std::error_code ec;
    if (!options.assetsDir.empty() && !std::filesystem::is_directory(options.assetsDir, ec)) {
        engine::log::error("assets: " + options.assetsDir + " is not a directory");
        return 2;
    }
    if (!outputTargetsUsable(options)) return 1;
    bool headless = options.headless;
    if (!headless && !engine::SdlWindow::displayAvailable()) {
        std::fputs("seedling: no display found; running headless\n", stderr);
        headless = true;
    }

    if (!options.language.empty()) setSystemLanguageOverride(options.language);
    engine::Runtime runtime(runtimeDefinition(options, headless));
    engine::installSceneBuilder(runtime, registry,
                                options.lenient ? engine::LoadMode::Lenient : engine::LoadMode::Strict);
    runtime.addSystem<AdsSupportOffer>(runtime);  // the menus' Support buttons reach the ad broker
    int exitCode = 0;
    std::optional<RunOutputs> outputs = startOutputs(runtime, options, headless, exitCode);
    if (!outputs) return exitCode;

    if (options.scene >= runtime.sceneCount()) {
        engine::log::error("scene " + std::to_string(options.scene) + " is not in the build list (" +
                           std::to_string(runtime.sceneCount()) + " scenes)");
        return 2;
    }
    if (!runtime.loadSceneNow(options.scene) && !options.lenient) return 2;
    runFrames(runtime, options, *outputs, headless);
    return finishOutputs(runtime, options, *outputs);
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
