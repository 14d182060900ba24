#pragma once
// The seedling program: command line, window or headless run.

#include <optional>
#include <string>
#include <vector>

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
    std::string language;  // "en" or "zh": the system language for this run; empty: the locale
    bool help = false;
    bool version = false;
    bool listComponents = false;  // print what scene files can use, then exit
};

// Parses the command line; on error returns nullopt and sets `error`.
std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args, std::string& error);
std::string launchUsage();

// Runs the game; returns the process exit code.
int runSeedling(const LaunchOptions& options);
int runSeedling(int argc, char** argv);

}  // namespace game
