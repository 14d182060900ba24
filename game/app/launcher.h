#pragma once
// The seedling program: command line, window or headless run.

#include <signal.h>

#include <memory>
#include <optional>

#include <string>
#include <vector>
#include "engine/core/frame_stats.h"

#include "engine/core/result.h"

namespace engine {
class DirectoryLock;
class ComponentRegistry;
class Preferences;
class Runtime;
class Renderer;
class SdlWindow;
}  // namespace engine

namespace game {

struct LaunchOptions {
    bool headless = false;
    std::optional<unsigned long long> frames;  // run this many frames, then exit
    int scene = 0;
    std::string dataDir;
    std::string assetsDir;  // scenes and resources; empty: $SEEDLING_ASSETS or the installed ones
    std::string replayFile;
    std::string recordFile;
    std::string screenshotFile;  // written after the last frame
    std::string audioOutFile;    // the mix as a WAV file
    bool lenient = false;        // keep running past errors in scene files
    bool fullscreen = false;
    bool fixedFrames = false;  // in a window too, frames of 1/60 s (headless runs always have them)
    std::string language;      // "en" or "zh": the system language for this run; empty: the locale
    bool help = false;
    bool version = false;
    bool listComponents = false;    // print what scene files can use, then exit
    bool stats = false;             // print the frame times at exit
    std::string renderer = "auto";  // "auto", "gpu" or "software" (a window's drawing path)
    // Another instance holds the data directory: run anyway, saving nothing (no saves, no
    // settings, no list of untranslated terms), instead of refusing to start.
    bool noSave = false;
};

// The exit code of a run refused because another instance holds its data directory.
inline constexpr int kDataDirectoryInUseExitCode = 3;

// Parses the command line (the arguments after the program's name).
engine::Result<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args);
std::string launchUsage();

// The window's place, kept in the settings file between runs.
inline const char* const kWindowXKey = "windowX";
inline const char* const kWindowYKey = "windowY";
inline const char* const kWindowWidthKey = "windowWidth";
inline const char* const kWindowHeightKey = "windowHeight";
inline const char* const kWindowDisplayKey = "windowDisplay";
inline const char* const kWindowFullScreenKey = "windowFullScreen";
void restoreWindow(engine::Preferences& prefs, engine::SdlWindow& window, bool fullscreen);
void storeWindow(engine::Preferences& prefs, const engine::SdlWindow& window);

// One run of the program as runSeedling makes it: the runtime with the game's component
// registry and scene builder, the support offer, sound, a replay or a recording, a window or an
// offscreen picture, and the first scene loaded. runSeedling steps it until it is done; tests
// and tools step it themselves and look at the runtime in between. Not copyable.
class Session {
public:
    // The session, or nullptr with `exitCode` set when the run cannot start (the reason is logged).
    static std::unique_ptr<Session> start(const LaunchOptions& options, int& exitCode);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::Runtime& runtime() { return *m_runtime; }
    // What the run draws with; nullptr when nothing draws (no offscreen picture could be made).
    engine::Renderer* renderer() const { return m_renderer; }
    bool headless() const { return m_headless; }
    // One frame (on real time in a window).
    void step();
    // The run has reached its end: a quit, the frames asked for or, headless without a frame
    // count, the last frame of its replay.
    bool done() const;
    unsigned long long frame() const { return m_frame; }
    // Writes what the run was asked to leave behind (screenshot, recording, sound) and delivers
    // the quit; returns the exit code. Call once.
    int finish();

private:
    Session() = default;
    LaunchOptions m_options;
    std::unique_ptr<engine::ComponentRegistry> m_registry;  // outlives the runtime
    struct sigaction m_previousSignals[3]{};                // SIGTERM, SIGHUP, SIGINT as they were before
    std::unique_ptr<engine::DirectoryLock> m_lock;          // released after the runtime's last write
    std::unique_ptr<engine::Runtime> m_runtime;
    engine::SdlWindow* m_window = nullptr;
    engine::Renderer* m_renderer = nullptr;
    bool m_headless = true;
    bool m_fixedFrames = true;  // every frame counts 1/60 s: headless, or asked for
    unsigned long long m_frame = 0;
    std::optional<unsigned long long> m_replayEnd;  // headless, no frame count: stop here
    double m_framePace = 1.0 / 60;                  // seconds per frame in a window
    double m_lastFrame = 0;                         // steady clock, seconds
    engine::FrameStats m_stats;                     // the time each frame took to make
    double m_firstFrameDone = -1;                   // steady clock, seconds
};

// Runs the game; returns the process exit code.
int runSeedling(const LaunchOptions& options);
int runSeedling(int argc, char** argv);

}  // namespace game
