#pragma once
// The desktop's ad networks: one network object serves both the global and the mainland-China
// interfaces, shaped by an AdScript (fill or no fill, delays, errors, how a video ends, and
// whether answers come from a thread of its own).
//
//   ScriptedAdNetwork  plays each advertisement by the script, on timers, drawing nothing:
//                      the fake the tests drive.
//   TestAdNetwork      the same fill and errors, but each advertisement is the test card
//                      (engine/ui/test_ad_card.h) on screen, ended by the player.
//
// adNetworks(runtime) adds the one the setting names when the runtime has none: the
// environment variable SEEDLING_ADS (see parseAdScript), so a tester chooses every path
// without rebuilding. Delays are real seconds: they run on while the game is paused.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/runtime.h"
#include "engine/platform/china_ad_network.h"
#include "engine/platform/global_ad_network.h"

namespace engine {

struct AdScript {
    bool fill = true;                // false: every load reports no fill
    float initDelay = 0;             // seconds until initialisation ends (0: at once)
    float loadDelay = 0.5f;          // seconds until a load answers
    bool initError = false;          // initialisation fails
    bool loadError = false;          // loads fail with an internal error (not a no fill)
    bool showError = false;          // showing fails with a video player error
    bool skip = false;               // scripted videos are skipped instead of watched to the end
    float videoSeconds = 15;         // length of a video
    float skipAfter = 5;             // when the skip button appears
    bool scripted = false;           // no card: play by the script (ScriptedAdNetwork)
    bool callbacksOnThread = false;  // answers start on a thread of the network's own
};

// A comma-separated setting: "fill", "nofill", "init-delay=S", "load-delay=S", "init-error",
// "load-error", "show-error", "skip", "video=S", "skip-after=S", "scripted", "thread".
// Empty gives the defaults. A failure names the unknown or malformed word.
Result<AdScript> parseAdScript(std::string_view text);

// The Chinese network's codes for a load that found nothing or failed.
inline constexpr int kChinaNoFillCode = 20001;
inline constexpr int kChinaLoadErrorCode = 40000;

// One played advertisement, as the network's two faces report it.
struct AdPlayback {
    std::function<void()> started, clicked, finished, skipped, closed;
};

class ScriptedAdNetwork : public RuntimeSystem, public GlobalAdNetwork, public ChinaAdNetwork, public ChinaAdLoader {
public:
    ScriptedAdNetwork(Runtime& runtime, AdScript script);
    ~ScriptedAdNetwork() override;

    AdScript& script() { return m_script; }

    // GlobalAdNetwork
    void initialize(const std::string& gameId, bool testMode,
                    std::shared_ptr<AdsInitializationListener> listener) override;
    bool isInitialized() const override { return m_initialized; }
    void load(const std::string& placementId, std::shared_ptr<AdsLoadListener> listener) override;
    void show(const std::string& placementId, std::shared_ptr<AdsShowListener> listener) override;

    // ChinaAdNetwork and its loader
    void initialize(const ChinaAdConfig& config, std::function<void(bool, const std::string&)> done) override;
    ChinaAdLoader& createAdNative() override;
    void requestPermissionIfNecessary() override {}
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdCallbacks> listener,
                           bool callbackOnMainThread) override;

    // What the game asked for, for tests.
    int globalInitializations() const { return m_globalInits; }
    int globalShows() const { return m_globalShows; }
    int chinaInitializations() const { return m_chinaInits; }
    int chinaLoads() const { return m_chinaLoads; }
    int adNativesMade() const { return m_adNatives; }
    int playbacks() const { return m_playbacks; }
    bool showing() const { return m_showing; }
    const ChinaAdConfig& lastConfig() const { return m_lastConfig; }
    const AdSlot& lastSlot() const { return m_lastSlot; }

    // Hands `fn` to the caller's thread of choice: the game thread through Runtime::post, or
    // (onMainThread false with the script's own thread) straight from a worker thread.
    void dispatch(std::function<void()> fn, bool onMainThread);
    // Plays one advertisement; the callbacks arrive on the game thread. Sets showing().
    void play(const std::string& what, AdPlayback playback);

    void beginFrame() override;

protected:
    // How an advertisement is played: by the script's timers here, by the card in the test
    // network. `playback.closed` must come last, exactly once.
    virtual void present(const std::string& what, AdPlayback playback);
    Runtime& runtime() { return m_runtime; }
    // Runs `fn` on the game thread after `seconds` of real time.
    void after(float seconds, std::function<void()> fn);

private:
    struct Timed {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    Runtime& m_runtime;
    AdScript m_script;
    std::vector<Timed> m_timed;
    uint64_t m_nextOrder = 0;
    std::mutex m_threadsLock;
    std::vector<std::thread> m_threads;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_chinaInitialized = false;
    bool m_showing = false;
    std::set<std::string> m_loaded;
    int m_globalInits = 0, m_globalShows = 0, m_chinaInits = 0, m_chinaLoads = 0, m_adNatives = 0, m_playbacks = 0;
    int m_videoSerial = 0;
    ChinaAdConfig m_lastConfig;
    AdSlot m_lastSlot;
};

// The desktop network a player sees: advertisements are the test card.
class TestAdNetwork : public ScriptedAdNetwork {
public:
    TestAdNetwork(Runtime& runtime, AdScript script) : ScriptedAdNetwork(runtime, script) {}

protected:
    void present(const std::string& what, AdPlayback playback) override;
};

// The runtime's ad network (both faces), adding the one SEEDLING_ADS names when none is there.
ScriptedAdNetwork* adNetworks(Runtime& runtime);
GlobalAdNetwork& globalAdNetwork(Runtime& runtime);
ChinaAdNetwork& chinaAdNetwork(Runtime& runtime);

}  // namespace engine
