/*
 * Stands in for a global and a China ad network, answering their initialise, load and show calls
 * as an AdScript says. Delayed work waits in m_timed until beginFrame finds it due, and answers
 * reach the listeners through dispatch, which picks the thread. Shows of both kinds pass through
 * play, which keeps m_showing, and then present, which either runs on timers or opens a card.
 * adNetworks makes the network on first use, from an environment variable, unless the runtime
 * already has one.
 */
#include "engine/platform/ad_networks.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/ui/test_ad_card.h"

namespace engine {

const char* nameOf(AdsShowCompletionState v) {
    switch (v) {
        case AdsShowCompletionState::SKIPPED: return "SKIPPED";
        case AdsShowCompletionState::COMPLETED: return "COMPLETED";
        case AdsShowCompletionState::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}
// The table is indexed by the enum's value, so its order must follow the enum. The unsigned cast
// turns a negative value into a huge one, and the one bound check then catches it too.
const char* nameOf(AdsShowError v) {
    static const char* names[] = {"NOT_INITIALIZED", "NOT_READY",       "VIDEO_PLAYER_ERROR", "INVALID_ARGUMENT",
                                  "NO_CONNECTION",   "ALREADY_SHOWING", "INTERNAL_ERROR",     "UNKNOWN"};
    auto i = static_cast<unsigned>(v);
    return i < 8 ? names[i] : "UNKNOWN";
}
const char* nameOf(AdsLoadError v) {
    static const char* names[] = {"INITIALIZE_FAILED", "INTERNAL_ERROR", "INVALID_ARGUMENT",
                                  "NO_FILL",           "TIMEOUT",        "UNKNOWN"};
    auto i = static_cast<unsigned>(v);
    return i < 6 ? names[i] : "UNKNOWN";
}
const char* nameOf(AdsInitializationError v) {
    static const char* names[] = {"UNKNOWN", "INTERNAL_ERROR", "INVALID_ARGUMENT", "AD_BLOCKER_DETECTED"};
    auto i = static_cast<unsigned>(v);
    return i < 4 ? names[i] : "UNKNOWN";
}

// Reads comma-separated words over the defaults, so "nofill, load-delay=2" gives fill = false and
// loadDelay = 2. A later word overrides an earlier one, and the first bad word fails the whole
// text.
Result<AdScript> parseAdScript(std::string_view text) {
    AdScript s;
    auto fail = [](std::string why) { return Error{std::move(why)}; };
    size_t pos = 0;
    // The last word sets end to the text's size and pos to one past it, which ends the loop:
    // "skip" gives end = 4 and pos = 5. An empty text makes one pass with an empty word.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        pos = end + 1;
        // Lets doubled and trailing commas pass, and an empty text mean the defaults.
        if (word.empty()) continue;
        std::string_view key = word, value;
        if (size_t eq = word.find('='); eq != std::string_view::npos) {
            key = word.substr(0, eq);
            value = word.substr(eq + 1);
        }
        // Writes `out` only on success. The value is copied because strtof needs a terminated
        // string, and a leftover such as the "s" of "2s" is refused. Writing the test as !(f >= 0)
        // refuses NaN as well as negative numbers, and the upper bound refuses infinity.
        auto seconds = [&](float& out) -> bool {
            std::string v(value);
            char* rest = nullptr;
            float f = std::strtof(v.c_str(), &rest);
            if (v.empty() || *rest != '\0' || !(f >= 0) || f > 3600) return false;
            out = f;
            return true;
        };
        bool ok = true;
        if (key == "fill") s.fill = true;
        else if (key == "nofill") s.fill = false;
        else if (key == "init-error") s.initError = true;
        else if (key == "load-error") s.loadError = true;
        else if (key == "show-error") s.showError = true;
        else if (key == "skip") s.skip = true;
        else if (key == "scripted") s.scripted = true;
        else if (key == "thread") s.callbacksOnThread = true;
        else if (key == "init-delay") ok = seconds(s.initDelay);
        else if (key == "load-delay") ok = seconds(s.loadDelay);
        else if (key == "video") ok = seconds(s.videoSeconds) && s.videoSeconds > 0;
        else if (key == "skip-after") ok = seconds(s.skipAfter);
        else return fail("unknown ad setting '" + std::string(word) + "'");
        if (!ok) return fail("ad setting '" + std::string(word) + "' needs seconds from 0 to 3600");
        // Timed settings without a value have already failed above, so what this catches is a flag
        // that was given one, such as "skip=1".
        if (value.empty() != (key != "init-delay" && key != "load-delay" && key != "video" && key != "skip-after"))
            return fail("ad setting '" + std::string(word) + "' is malformed");
    }
    return s;
}

namespace {

// A reward video of the scripted network. Its listener calls go where their flags ask.
class ScriptedRewardVideo : public RewardVideoAd, public std::enable_shared_from_this<ScriptedRewardVideo> {
public:
    // Has to be owned by a shared_ptr, because showing calls shared_from_this. The network is held
    // by reference and must outlive the video.
    ScriptedRewardVideo(ScriptedAdNetwork& network, int serial, std::string codeId)
        : m_network(network), m_serial(serial), m_codeId(std::move(codeId)) {}

    void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionCallbacks> l, bool main) override {
        m_listener = std::move(l);
        m_listenerMain = main;
    }
    void SetAgainRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionCallbacks> l, bool main) override {
        m_again = std::move(l);
        m_againMain = main;
    }
    void SetDownloadListener(std::shared_ptr<AppDownloadCallbacks> l, bool main) override {
        m_download = std::move(l);
        m_downloadMain = main;
    }
    std::map<std::string, std::string> GetMediaExtraInfo() const override {
        // A test video is good for an hour from its load, as the network's own are.
        return {{"expireTimestamp", std::to_string(static_cast<long long>(std::time(nullptr)) + 3600)},
                {"materialMetaIsFromPreload", "false"}};
    }
    void ShowRewardVideoAd() override {
        // The playback's callbacks hold this pointer, so the video lives until they are gone even
        // if the game lets go of it.
        auto self = shared_from_this();
        // Wraps a listener method into a function for AdPlayback. The listener is looked up when
        // the event happens, not when the show starts, so one replaced or released meanwhile gets
        // no later events. The dispatched call holds its own pointer, which keeps the listener
        // alive until it has run.
        auto call = [self](auto member) {
            return [self, member] {
                if (auto l = self->m_listener)
                    self->m_network.dispatch([l, member] { member(*l); }, self->m_listenerMain);
            };
        };
        // A refused show reports OnVideoError and nothing else, with no OnAdClose after it.
        // m_shown is still false if another advertisement was in the way, so this video can be
        // shown once that one has closed.
        if (m_disposed || m_shown || m_network.showing() || m_network.script().showError) {
            log::warning("test reward video " + toString() + " cannot play");
            call([](RewardAdInteractionCallbacks& l) { l.OnVideoError(); })();
            return;
        }
        m_shown = true;
        AdPlayback p;
        p.started = call([](RewardAdInteractionCallbacks& l) { l.OnAdShow(); });
        p.clicked = call([](RewardAdInteractionCallbacks& l) { l.OnAdVideoBarClick(); });
        // The only place that reports a reward: a skipped video goes through p.skipped and gets
        // none.
        p.finished = [self, call] {
            call([](RewardAdInteractionCallbacks& l) { l.OnVideoComplete(); })();
            call([](RewardAdInteractionCallbacks& l) { l.OnRewardVerify(true, 1, "hint"); })();
        };
        p.skipped = call([](RewardAdInteractionCallbacks& l) { l.OnVideoSkip(); });
        p.closed = call([](RewardAdInteractionCallbacks& l) { l.OnAdClose(); });
        m_network.play("China test network: reward video " + m_codeId, std::move(p));
    }
    void Dispose() override {
        // A playback under way is not stopped. Its closing still clears the network's m_showing,
        // but the released listener no longer hears of it.
        m_disposed = true;
        m_listener.reset();
        m_again.reset();
        m_download.reset();
    }
    bool disposed() const override { return m_disposed; }
    std::string toString() const override { return "TestRewardVideo#" + std::to_string(m_serial); }

private:
    ScriptedAdNetwork& m_network;
    int m_serial;
    std::string m_codeId;
    std::shared_ptr<RewardAdInteractionCallbacks> m_listener, m_again;
    std::shared_ptr<AppDownloadCallbacks> m_download;
    bool m_listenerMain = true, m_againMain = true, m_downloadMain = true;
    bool m_disposed = false, m_shown = false;
};

}  // namespace

ScriptedAdNetwork::ScriptedAdNetwork(Runtime& runtime, AdScript script) : m_runtime(runtime), m_script(script) {}

ScriptedAdNetwork::~ScriptedAdNetwork() {
    std::vector<std::thread> threads;
    {
        // The threads are taken out under the lock and joined outside it, because a callback that
        // is still running may call dispatch, which takes the same lock. They must be joined, as
        // destroying a joinable std::thread ends the program.
        std::lock_guard lock(m_threadsLock);
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

// Runs fn in one of three ways: on a new thread (which posts it to the runtime if onMainThread is
// set), posted to the runtime, or right here before returning. With threads, two separate calls
// may finish in either order, so callbacks whose order matters belong in one fn.
void ScriptedAdNetwork::dispatch(std::function<void()> fn, bool onMainThread) {
    // A page without threads takes the script's "thread" as the game thread's post.
    if (m_script.callbacksOnThread && kThreadsAvailable) {
        Runtime* rt = &m_runtime;
        std::lock_guard lock(m_threadsLock);
        m_threads.emplace_back([rt, fn = std::move(fn), onMainThread]() mutable {
            if (onMainThread) rt->post(std::move(fn));
            else fn();
        });
        return;
    }
    if (onMainThread) m_runtime.post(std::move(fn));
    else fn();  // no thread of its own: this is the game thread already
}

// Even a delay of 0 waits for beginFrame; fn is never run inside this call. m_nextOrder numbers
// the entries so that equal due times keep the order of the calls.
void ScriptedAdNetwork::after(float seconds, std::function<void()> fn) {
    m_timed.push_back({m_runtime.clock().unscaledTime() + seconds, m_nextOrder++, std::move(fn)});
}

void ScriptedAdNetwork::beginFrame() {
    const double now = m_runtime.clock().unscaledTime();
    // Due entries are moved out before any of them runs, since a callback may call after, and
    // growing m_timed would invalidate the iterator. What a callback adds waits for the next
    // beginFrame, even with no delay.
    std::vector<Timed> due;
    for (auto it = m_timed.begin(); it != m_timed.end();) {
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = m_timed.erase(it);
        } else {
            ++it;
        }
    }
    // One long frame can make several entries due, and they still run in time order: those due at
    // 1.0 (order 4), 1.0 (order 2) and 0.5 run as 0.5, order 2, order 4.
    std::sort(due.begin(), due.end(),
              [](const Timed& a, const Timed& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& t : due) t.fn();
}

void ScriptedAdNetwork::initialize(const std::string& gameId, bool testMode,
                                   std::shared_ptr<AdsInitializationListener> listener) {
    ++m_globalInits;
    log::info("global test network: initialise " + gameId + (testMode ? " (test mode)" : ""));
    auto answer = [this, listener](bool ok) {
        if (!listener) return;
        dispatch(
            [listener, ok] {
                if (ok) listener->OnInitializationComplete();
                else
                    listener->OnInitializationFailed(AdsInitializationError::INTERNAL_ERROR,
                                                     "the test network is set to fail initialisation");
            },
            true);
    };
    if (m_initialized) return answer(true);
    if (m_script.initError) return after(m_script.initDelay, [answer] { answer(false); });
    // Without a delay the network counts as initialised before this call returns, so a show or
    // load may follow directly; the listener is still told through dispatch.
    if (m_script.initDelay <= 0) {
        m_initialized = true;
        return answer(true);
    }
    // A second call during initialisation waits its own full delay: with init-delay=2, calls at 0
    // s and 1 s are answered at 2 s and 3 s.
    if (m_initializing) return after(m_script.initDelay, [answer] { answer(true); });
    m_initializing = true;
    after(m_script.initDelay, [this, answer] {
        m_initialized = true;
        m_initializing = false;
        answer(true);
    });
}

void ScriptedAdNetwork::load(const std::string& placementId, std::shared_ptr<AdsLoadListener> listener) {
    // The state is judged when the delay ends, not when load is called. With init-delay=1 and
    // load-delay=2, a load requested together with the initialisation succeeds, because the
    // network is ready by then.
    after(m_script.loadDelay, [this, placementId, listener] {
        std::function<void()> answer;
        if (!m_initialized) {
            answer = [=] {
                listener->OnAdsFailedToLoad(placementId, AdsLoadError::INITIALIZE_FAILED, "not initialised");
            };
        } else if (m_script.loadError) {
            answer = [=] {
                listener->OnAdsFailedToLoad(placementId, AdsLoadError::INTERNAL_ERROR,
                                            "the test network is set to fail loads");
            };
        } else if (!m_script.fill) {
            answer = [=] { listener->OnAdsFailedToLoad(placementId, AdsLoadError::NO_FILL, "no fill"); };
        } else {
            m_loaded.insert(placementId);  // a test placement stays filled once loaded
            answer = [=] { listener->OnAdsAdLoaded(placementId); };
        }
        // Without a listener nobody is told, but a filled placement has been marked as loaded all
        // the same.
        if (listener) dispatch(std::move(answer), true);
    });
}

void ScriptedAdNetwork::show(const std::string& placementId, std::shared_ptr<AdsShowListener> listener) {
    ++m_globalShows;
    if (!listener) return;
    auto fail = [&](AdsShowError e, std::string message) {
        // Captures copies, because the dispatched function may run after show has returned and its
        // arguments are gone.
        dispatch([=] { listener->OnAdsShowFailure(placementId, e, message); }, true);
    };
    if (!m_initialized) return fail(AdsShowError::NOT_INITIALIZED, "the network is not initialised");
    if (m_showing) return fail(AdsShowError::ALREADY_SHOWING, "an advertisement is already showing");
    if (!m_loaded.count(placementId))
        return fail(AdsShowError::NOT_READY, "placement " + placementId + " is not loaded");
    if (m_script.showError) return fail(AdsShowError::VIDEO_PLAYER_ERROR, "the test network is set to fail showing");
    // Shared by the finished and closed callbacks, which outlive this call. It stays false unless
    // finished runs before closed, and closed then reports SKIPPED.
    auto finished = std::make_shared<bool>(false);
    AdPlayback p;
    p.started = [=, this] { dispatch([=] { listener->OnAdsShowStart(placementId); }, true); };
    p.clicked = [=, this] { dispatch([=] { listener->OnAdsShowClick(placementId); }, true); };
    p.finished = [finished] { *finished = true; };
    p.skipped = [] {};
    p.closed = [=, this] {
        auto state = *finished ? AdsShowCompletionState::COMPLETED : AdsShowCompletionState::SKIPPED;
        dispatch([=] { listener->OnAdsShowComplete(placementId, state); }, true);
    };
    play("Global test network: " + placementId, std::move(p));
}

void ScriptedAdNetwork::initialize(const ChinaAdConfig& config, std::function<void(bool, const std::string&)> done) {
    ++m_chinaInits;
    m_lastConfig = config;
    // Readiness here is separate from the global network's m_initialized. Each call waits its
    // delay and gets its own answer, and a failure does not undo an earlier success.
    after(m_script.initDelay, [this, done] {
        bool ok = !m_script.initError;
        if (ok) m_chinaInitialized = true;
        if (done)
            dispatch(
                [done, ok] { done(ok, ok ? "test network ready" : "the test network is set to fail initialisation"); },
                true);
    });
}

ChinaAdLoader& ScriptedAdNetwork::createAdNative() {
    ++m_adNatives;
    // The network is its own loader, so every caller shares the same state and only the counter
    // tells the calls apart.
    return *this;
}

void ScriptedAdNetwork::LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdCallbacks> listener,
                                          bool callbackOnMainThread) {
    ++m_chinaLoads;
    m_lastSlot = slot;
    after(m_script.loadDelay, [this, slot, listener, callbackOnMainThread] {
        if (!listener) return;
        if (!m_chinaInitialized || m_script.loadError) {
            std::string why = m_chinaInitialized ? "the test network is set to fail loads" : "not initialised";
            dispatch([listener, why] { listener->OnError(kChinaLoadErrorCode, why); }, callbackOnMainThread);
        } else if (!m_script.fill) {
            dispatch([listener] { listener->OnError(kChinaNoFillCode, "no fill"); }, callbackOnMainThread);
        } else {
            auto ad = std::make_shared<ScriptedRewardVideo>(*this, ++m_videoSerial, slot.codeId);
            // The three calls travel in one function so that they arrive in this order, even when
            // callbacks run on threads of their own.
            dispatch(
                [listener, ad] {
                    listener->OnRewardVideoAdLoad(ad);
                    listener->OnRewardVideoCached();
                    listener->OnRewardVideoCached(ad);
                },
                callbackOnMainThread);
        }
    });
}

void ScriptedAdNetwork::play(const std::string& what, AdPlayback playback) {
    ++m_playbacks;
    m_showing = true;
    auto closed = std::move(playback.closed);
    // m_showing falls before the caller's callback runs, so a listener that starts the next
    // advertisement from its close event is not refused. Every present must call closed in the
    // end, or all later shows fail as already showing.
    playback.closed = [this, closed] {
        m_showing = false;
        if (closed) closed();
    };
    present(what, std::move(playback));
}

// Start is reported at once and the end comes from a timer, with p copied into it because present
// returns first. Skipped or finished must run before closed, which reads the outcome. closed needs
// no test, as play always sets it.
void ScriptedAdNetwork::present(const std::string& what, AdPlayback p) {
    log::info(what + ": scripted advertisement plays");
    if (p.started) p.started();
    if (m_script.skip) {
        after(m_script.skipAfter, [p] {
            if (p.skipped) p.skipped();
            p.closed();
        });
    } else {
        after(m_script.videoSeconds, [p] {
            if (p.finished) p.finished();
            p.closed();
        });
    }
}

// The card receives both times and the callbacks, but not the script's skip flag, so that flag
// does not decide the outcome here.
void TestAdNetwork::present(const std::string& what, AdPlayback p) {
    TestAdCardDef def;
    def.network = what;
    def.videoSeconds = script().videoSeconds;
    def.skipAfter = script().skipAfter;
    openTestAdCard(runtime(), def, std::move(p.started), std::move(p.clicked), std::move(p.finished),
                   std::move(p.skipped), std::move(p.closed));
}

ScriptedAdNetwork* adNetworks(Runtime& runtime) {
    if (auto* n = runtime.system<ScriptedAdNetwork>()) return n;
    if (runtime.system<GlobalAdNetwork>() || runtime.system<ChinaAdNetwork>()) return nullptr;  // a real SDK
    // Read only when a network has to be made, so changing the variable later does not affect one
    // that exists. Unset, it counts as an empty script.
    const char* env = std::getenv("SEEDLING_ADS");
    Result<AdScript> parsed = parseAdScript(env ? env : "");
    if (!parsed) log::error("SEEDLING_ADS: " + parsed.error() + "; using the test network's defaults");
    // One bad word discards the whole script, including the words before it that were valid.
    const AdScript script = parsed ? *parsed : AdScript{};
    if (script.scripted) return runtime.addSystem<ScriptedAdNetwork>(runtime, script);
    return runtime.addSystem<TestAdNetwork>(runtime, script);
}

GlobalAdNetwork& globalAdNetwork(Runtime& runtime) {
    if (auto* g = runtime.system<GlobalAdNetwork>()) return *g;
    return *adNetworks(runtime);
}

ChinaAdNetwork& chinaAdNetwork(Runtime& runtime) {
    if (auto* c = runtime.system<ChinaAdNetwork>()) return *c;
    return *adNetworks(runtime);
}

}  // namespace engine
