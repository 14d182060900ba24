#include "game/app/launcher.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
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
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "game/ads/support_ad_offer.h"
#include "game/core/save_status.h"
#include "game/game_components.h"
#include "game/localization/system_language.h"
#include "game/ui/save_notice.h"

namespace game {

namespace {
bool parseNumber(const std::string& s, unsigned long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

// The window's place from the last run (when there was one): size, position, display, full
// screen. --fullscreen wins over a stored windowed state.
void restoreWindow(engine::Preferences& prefs, engine::SdlWindow& window, bool fullscreen) {
    if (!prefs.hasKey(kWindowWidthKey)) {
        if (fullscreen) window.setFullscreen(true);
        return;
    }
    engine::WindowPlacement p;
    p.x = prefs.getInt(kWindowXKey);
    p.y = prefs.getInt(kWindowYKey);
    p.width = prefs.getInt(kWindowWidthKey);
    p.height = prefs.getInt(kWindowHeightKey);
    p.display = prefs.getInt(kWindowDisplayKey);
    p.fullscreen = fullscreen || prefs.getInt(kWindowFullScreenKey) != 0;
    window.place(p);
}

void storeWindow(engine::Preferences& prefs, const engine::SdlWindow& window) {
    const engine::WindowPlacement p = window.placement();
    prefs.setInt(kWindowXKey, p.x);
    prefs.setInt(kWindowYKey, p.y);
    prefs.setInt(kWindowWidthKey, p.width);
    prefs.setInt(kWindowHeightKey, p.height);
    prefs.setInt(kWindowDisplayKey, p.display);
    prefs.setInt(kWindowFullScreenKey, p.fullscreen ? 1 : 0);
}

std::string launchUsage() {
    return "usage: seedling [options]\n"
           "  --headless          run without a window (fixed 1/60 s frames)\n"
           "  --frames N          run N frames, then exit\n"
           "  --scene INDEX       start in scene INDEX of the build list (0 title, 1 game)\n"
           "  --data-dir DIR      keep saves and settings in DIR (one instance at a time)\n"
           "  --no-save           when another instance uses the data directory, run without saving\n"
           "                      instead of refusing to start\n"
           "  --assets DIR        load scenes and resources from DIR (beats $SEEDLING_ASSETS)\n"
           "  --replay FILE       play input recorded in FILE (headless, without --frames: up to its\n"
           "                      last input)\n"
           "  --record FILE       record the input of this run to FILE\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --audio-out FILE    write the sound of the run to a WAV file\n"
           "  --fullscreen        start in full screen\n"
           "  --fixed-frames      in a window too, count every frame as 1/60 s (a replay plays as\n"
           "                      recorded)\n"
           "  --language en|zh    the language of this run (beats the locale and a stored choice)\n"
           "  --lenient           keep running past errors in scene files\n"
           "  --renderer auto|gpu|software\n"
           "                      how a window draws: auto takes a real GPU when there is one and\n"
           "                      our own painter straight into the window otherwise\n"
           "  --stats             at exit, print the frame count and the median, 99th percentile and\n"
           "                      longest time to make a frame, and the frames over 16.7 ms\n"
           "  --components        list the component types scene files can use, with their fields\n"
           "  --help, --version\n";
}

engine::Result<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    std::string error;  // set by value() below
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
        else if (a == "--stats") o.stats = true;
        else if (a == "--renderer") {
            if (!value(o.renderer)) return engine::Error{error};
            if (o.renderer != "auto" && o.renderer != "gpu" && o.renderer != "software") {
                error = "--renderer needs auto, gpu or software, got '" + o.renderer + "'";
                return engine::Error{error};
            }
        } else if (a == "--no-save") o.noSave = true;
        else if (a == "--fixed-frames") o.fixedFrames = true;
        else if (a == "--frames") {
            unsigned long long n = 0;
            if (!value(v)) return engine::Error{error};
            if (!parseNumber(v, n)) {
                error = "--frames needs a whole number, got '" + v + "'";
                return engine::Error{error};
            }
            o.frames = n;
        } else if (a == "--scene") {
            unsigned long long n = 0;
            if (!value(v)) return engine::Error{error};
            if (!parseNumber(v, n) || n > 1000) {
                error = "--scene needs a build index, got '" + v + "'";
                return engine::Error{error};
            }
            o.scene = static_cast<int>(n);
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return engine::Error{error};
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return engine::Error{error};
            // An empty value would silently mean the default directory: the player's own saves.
            if (o.dataDir.empty()) {
                error = "--data-dir needs a directory, got an empty value";
                return engine::Error{error};
            }
        } else if (a == "--replay") {
            if (!value(o.replayFile)) return engine::Error{error};
        } else if (a == "--record") {
            if (!value(o.recordFile)) return engine::Error{error};
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return engine::Error{error};
        } else if (a == "--audio-out") {
            if (!value(o.audioOutFile)) return engine::Error{error};
        } else if (a == "--language") {
            if (!value(v)) return engine::Error{error};
            if (v != "en" && v != "zh") {
                error = "--language needs en or zh, got '" + v + "'";
                return engine::Error{error};
            }
            o.language = v;
        } else {
            error = "unknown option '" + a + "'";
            return engine::Error{error};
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
        if (engine::Status target = engine::checkOutputTarget(*file); !target) {
            engine::log::error(std::string(what) + ": " + target.error());
            ok = false;
        }
        // A missing directory is a mistyped path, not one to make: the run fails rather than
        // leave its output somewhere no one looks.
        const std::filesystem::path parent = std::filesystem::path(*file).parent_path();
        std::error_code ec;
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
            engine::log::error(std::string(what) + ": the directory " + parent.string() + " does not exist");
            ok = false;
        }
    }
    return ok;
}

engine::RuntimeDef runtimeDefinition(const LaunchOptions& options, bool headless, bool fixedFrames) {
    engine::RuntimeDef def;
    def.dataDirectory = engine::resolveDataDirectory(options.dataDir);
    if (!options.assetsDir.empty()) def.assetRoot = options.assetsDir;  // beats $SEEDLING_ASSETS
    def.headless = headless;
    if (!fixedFrames) def.fixedFrameTime.reset();
    return def;
}

// SIGTERM, SIGHUP and SIGINT end the run as a quit does, quit save included, in a window and
// headless alike: the handler only notes the signal; the loop ends at the next frame.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void noteStopSignal(int signal) { g_stopSignal = signal; }
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Near enough the process's start: the figure a player waits through.
const double g_processStart = steadySeconds();

}  // namespace

std::unique_ptr<Session> Session::start(const LaunchOptions& options, int& exitCode) {
    exitCode = 0;
    std::unique_ptr<Session> s(new Session);
    s->m_options = options;
    // Before the window: SDL then leaves these signals to us.
    g_stopSignal = 0;
    struct sigaction stop {};
    stop.sa_handler = noteStopSignal;
    sigemptyset(&stop.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &stop, &s->m_previousSignals[i]);
    s->m_registry = std::make_unique<engine::ComponentRegistry>();
    registerAllComponents(*s->m_registry);
    std::error_code ec;
    if (!options.assetsDir.empty() && !std::filesystem::is_directory(options.assetsDir, ec)) {
        engine::log::error("assets: " + options.assetsDir + " is not a directory");
        exitCode = 2;
        return nullptr;
    }
    if (!outputTargetsUsable(options)) {
        exitCode = 1;
        return nullptr;
    }
    s->m_headless = options.headless;
    if (!s->m_headless && !engine::SdlWindow::displayAvailable()) {
        std::fputs("seedling: no display found; running headless\n", stderr);
        s->m_headless = true;
    }
    const bool headless = s->m_headless;
    s->m_fixedFrames = headless || options.fixedFrames;

    if (!options.language.empty()) setSystemLanguageOverride(options.language);
    engine::RuntimeDef def = runtimeDefinition(options, headless, s->m_fixedFrames);
    // One instance per data directory, held before anything reads or cleans it up: the start's
    // removal of temporary files then only meets files of runs that are over.
    if (!def.dataDirectory.empty()) {
        auto lock = engine::DirectoryLock::acquire(def.dataDirectory);
        if (!lock && !options.noSave) {
            engine::log::error("data directory: " + lock.error() + "; quitting (--no-save runs without saving)");
            exitCode = kDataDirectoryInUseExitCode;
            return nullptr;
        }
        if (lock) s->m_lock = std::move(*lock);
        else {
            engine::log::warning("data directory: " + lock.error() + "; running without saving (--no-save)");
            def.dataDirectory.clear();
        }
    }
    s->m_runtime = std::make_unique<engine::Runtime>(def);
    engine::Runtime& runtime = *s->m_runtime;
    engine::installSceneBuilder(runtime, *s->m_registry,
                                options.lenient ? engine::LoadMode::Lenient : engine::LoadMode::Strict);
    game::installGameSystems(runtime);
    runtime.addSystem<AdsSupportOffer>(runtime);  // the menus' Support buttons reach the ad broker
    installSaveNotice(runtime);                   // a failed save is shown, whatever the scene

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
        const engine::Status captured = capture ? capture->status() : engine::Error{"the sound is not captured"};
        if (!captured) {
            if (capture) (void)capture->finish();  // reported here, not again on the way out
            engine::log::error("audio-out: " + captured.error());
            exitCode = 1;
            return nullptr;
        }
    }
    // Sounds are heard from the main camera: placed across its view and fading beyond it.
    audio.setListenerSource([]() -> std::optional<engine::Listener> {
        engine::Camera* camera = engine::Camera::main();
        if (!camera) return std::nullopt;
        engine::WorldView view = camera->view();
        if (view.pixelsPerMetre <= 0) return std::nullopt;
        return engine::Listener{
            {view.center.x, view.center.y, 0},
            {0.5f * view.pixels.w / view.pixelsPerMetre, 0.5f * view.pixels.h / view.pixelsPerMetre}};
    });
    // Headless frames are counted, not timed: the banks are in before the first one, so the
    // title's Continue or New game switches scenes in the same frame on every run and a
    // replayed input meets the game where its recording did.
    if (s->m_fixedFrames) audio.waitForBanks();
    engine::log::info("data directory: " + runtime.dataDirectory().string());

    if (!options.replayFile.empty()) {
        auto script = engine::InputScript::load(options.replayFile);
        if (!script) {
            engine::log::error("replay: " + script.error());
            exitCode = 2;
            return nullptr;
        }
        // Nothing can come after the last replayed input of a run without a keyboard.
        if (headless && !options.frames) s->m_replayEnd = script->lastFrame() + 1;
        runtime.input().setScript(std::move(*script));
    }
    if (!options.recordFile.empty()) runtime.input().startRecording();

    if (!headless) {
        engine::WindowDef wd;
        wd.fullscreen = options.fullscreen;
        wd.renderer = options.renderer == "gpu"        ? engine::RendererChoice::Gpu
                      : options.renderer == "software" ? engine::RendererChoice::Software
                                                       : engine::RendererChoice::Auto;
        s->m_window = runtime.addSystem<engine::SdlWindow>(runtime, wd);
        if (!s->m_window->ok()) {
            exitCode = 1;
            return nullptr;
        }
        restoreWindow(runtime.prefs(), *s->m_window, options.fullscreen);
        // Frames no faster than the display shows them: vsync usually waits already, but not
        // with a software renderer or a minimised window, which would otherwise spin a core.
        s->m_framePace = 1.0 / s->m_window->refreshRate();
    }
    // Drawing: into the window, or into an offscreen picture of the design size.
    if (s->m_window) {
        s->m_renderer = runtime.addSystem<engine::Renderer>(runtime, *s->m_window);
    } else {
        auto offscreen =
            std::make_unique<engine::OffscreenBackend>(engine::kDesignPixelsWide, engine::kDesignPixelsHigh);
        if (offscreen->ok()) s->m_renderer = runtime.addSystem<engine::Renderer>(runtime, std::move(offscreen));
        // Nobody sees the frames of a run that takes no picture: the renderer still moves the
        // cameras and routes the pointer, so play is the same, but paints nothing. A run that
        // measures its frames draws them, or the figures would leave out the drawing.
        if (s->m_renderer && options.screenshotFile.empty() && !options.stats) s->m_renderer->setDrawing(false);
    }

    if (options.scene >= runtime.sceneCount()) {
        engine::log::error("scene " + std::to_string(options.scene) + " is not in the build list (" +
                           std::to_string(runtime.sceneCount()) + " scenes)");
        exitCode = 2;
        return nullptr;
    }
    if (!runtime.loadSceneNow(options.scene) && !options.lenient) {
        exitCode = 2;
        return nullptr;
    }
    s->m_lastFrame = steadySeconds();
    return s;
}

Session::~Session() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &m_previousSignals[i], nullptr);
}

bool Session::done() const {
    if (g_stopSignal != 0) {
        engine::log::info(std::string("stopping on ") +
                          (g_stopSignal == SIGTERM  ? "SIGTERM"
                           : g_stopSignal == SIGHUP ? "SIGHUP"
                                                    : "SIGINT") +
                          ": quitting as the game does (the quit save included)");
        g_stopSignal = 0;
        m_runtime->quit();
        return true;
    }
    if (m_runtime->quitRequested()) return true;
    if (m_options.frames && m_frame >= *m_options.frames) return true;
    return m_replayEnd && m_frame >= *m_replayEnd;
}

void Session::step() {
    const double begin = steadySeconds();
    if (!m_headless) {
        if (!m_fixedFrames) m_runtime->setRealFrameTime(static_cast<float>(begin - m_lastFrame));
        m_lastFrame = begin;
    }
    m_runtime->step();
    ++m_frame;
    // The frame's own cost (input, logic, drawing, presenting), not the wait for the next one.
    const double end = steadySeconds();
    m_stats.add((end - begin) * 1000.0);
    if (m_firstFrameDone < 0) m_firstFrameDone = end;
#ifndef __EMSCRIPTEN__  // the browser calls each frame on its own display clock
    if (!m_headless) {
        const double wake = m_lastFrame + m_framePace - 0.0005;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, wake - steadySeconds())));
    }
#endif
}

// Every output that fails is logged and makes the exit code non-zero (a script must not take
// a truncated file for a result).
int Session::finish() {
    engine::Runtime& runtime = *m_runtime;
    int exitCode = 0;
    if (!m_options.screenshotFile.empty()) {
        // The state after the last frame, drawn once more and written before quitting.
        if (!m_renderer) {
            engine::log::error("screenshot: nothing draws in this run");
            exitCode = 1;
        } else if (!m_renderer->saveScreenshot(m_options.screenshotFile)) {
            exitCode = 1;  // the renderer logged why
        }
    }
    if (m_window) storeWindow(runtime.prefs(), *m_window);
    runtime.quit();
    runtime.run(0);  // delivers the quit to the components, and waits for the quit save
    // A run that ends on a failed save lost what was played since the last good one.
    if (SaveStatus* status = runtime.system<SaveStatus>(); status && !status->lastSave()) {
        engine::log::error("the last save failed: " + status->lastSave().error());
        exitCode = 1;
    }
    if (m_options.stats) {
        char timing[96];
        std::snprintf(timing, sizeof timing, ", first frame after %.0f ms, %.2f s in all",
                      (m_firstFrameDone - g_processStart) * 1000.0, steadySeconds() - g_processStart);
        std::printf("stats: %s%s\n", m_stats.summary().c_str(), m_stats.count() ? timing : "");
        std::fflush(stdout);
    }

    if (!m_options.recordFile.empty()) {
        engine::Status written = engine::checkOutputTarget(m_options.recordFile);
        if (written) written = engine::writeFileAtomic(m_options.recordFile, runtime.input().recorded().serialize());
        if (!written) {
            engine::log::error("record: " + written.error());
            exitCode = 1;
        }
    }
    if (!m_options.audioOutFile.empty()) {
        engine::CaptureDevice* capture = runtime.systemOrAdd<engine::AudioSystem>().capture();
        if (engine::Status finished = capture ? capture->finish() : engine::Status{}; !finished) {
            engine::log::error("audio-out: " + finished.error());
            exitCode = 1;
        }
    }
    return exitCode;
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
    if (options.listComponents) {
        engine::ComponentRegistry registry;
        registerAllComponents(registry);
        std::fputs(registry.describe().c_str(), stdout);
        return 0;
    }
    int exitCode = 0;
    std::unique_ptr<Session> session = Session::start(options, exitCode);
    if (!session) return exitCode;
    while (!session->done()) session->step();
    return session->finish();
}

int runSeedling(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::Result<LaunchOptions> options = parseLaunchOptions(args);
    if (!options) {
        std::fprintf(stderr, "seedling: %s\n%s", options.error().c_str(), launchUsage().c_str());
        return 64;
    }
    return runSeedling(*options);
}

}  // namespace game
