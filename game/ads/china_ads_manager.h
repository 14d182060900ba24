#pragma once
// Rewarded videos on the mainland-China path. Initialises the China network with the
// advertising identifier (first "fake", again once the real one arrives), keeps one loaded
// video ready, shows it on request, and when the network verifies the reward marks the plant
// of the current hint request hinted and sends "updatePlant". With no video after 4 seconds
// of real time (also while the game is paused) it hands the request to the global network.
//
// Guarantees beyond the network's: the plant name is cleared after each reward or close and
// for a support show (a support reward never grants an earlier hint); a second request while
// one is pending is refused with a log line; a video is disposed of when closed, replaced or
// dropped; a reward outside the game scene makes no plant registry; game-state work of a
// listener runs on the game thread even when the network calls from its own thread.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/platform/china_ad_network.h"
#include "game/core/singleton.h"

namespace engine {
class Runtime;
class SceneObject;
class Toggle;
}  // namespace engine

namespace game {

class ChinaAdsManager : public Singleton<ChinaAdsManager> {
public:
    class RewardVideoAdListener : public engine::RewardVideoAdCallbacks {
    public:
        explicit RewardVideoAdListener(ChinaAdsManager* m) : chinaAdsManager(m) {}
        void OnError(int code, const std::string& message) override;
        void OnRewardVideoAdLoad(std::shared_ptr<engine::RewardVideoAd> ad) override;
        void OnExpressRewardVideoAdLoad(std::shared_ptr<engine::RewardVideoAd>) override {}
        void OnRewardVideoCached() override;
        void OnRewardVideoCached(std::shared_ptr<engine::RewardVideoAd> ad) override;
        engine::Ref<ChinaAdsManager> chinaAdsManager;
    };
    class RewardAdInteractionListener : public engine::RewardAdInteractionCallbacks {
    public:
        explicit RewardAdInteractionListener(ChinaAdsManager* m) : chinaAdsManager(m) {}
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override;
        void OnVideoSkip() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) override;
        engine::Ref<ChinaAdsManager> chinaAdsManager;
    };
    class RewardAgainAdInteractionListener : public engine::RewardAdInteractionCallbacks {
    public:
        explicit RewardAgainAdInteractionListener(ChinaAdsManager* m) : chinaAdsManager(m) {}
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override {}
        void OnVideoSkip() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) override;
        engine::Ref<ChinaAdsManager> chinaAdsManager;
    };
    class AppDownloadListener : public engine::AppDownloadCallbacks {
    public:
        explicit AppDownloadListener(ChinaAdsManager* m) : example(m) {}
        void OnIdle() override {}
        void OnDownloadActive(int64_t, int64_t, const std::string&, const std::string&) override;
        void OnDownloadPaused(int64_t, int64_t, const std::string&, const std::string&) override;
        void OnDownloadFailed(int64_t, int64_t, const std::string&, const std::string&) override;
        void OnDownloadFinished(int64_t, const std::string&, const std::string&) override;
        void OnInstalled(const std::string&, const std::string&) override;
        engine::Ref<ChinaAdsManager> example;
    };

    std::shared_ptr<engine::RewardVideoAd> rewardAd;
    static inline int mainThreadId = 0;
    bool showDownloadConfirmDialog = false;
    engine::ChinaAdLoader* adNative = nullptr;
    std::string plantName;
    float adTime = 0;
    float adInvalidTime = 180;
    std::string oaid = "fake";
    static inline bool callbackOnMainThread = true;
    // The reward slot's code ID, a setting of the build.
    std::string rewardCodeId = "956824501";

    void ShowRewardAd(engine::SceneObject* listener);
    void LoadRewardAd();
    void OnCallbackThreadChange(engine::Toggle* value);
    // A support show: the reward must not grant the hint of an earlier request.
    void forgetHintRequest() { plantName.clear(); }

    // A show request is on its way: waiting for a video, or a video on screen.
    bool showPending() const { return m_waiting || m_showing; }

    // "True" when called on the thread whose id is mainThreadId.
    static const char* onMainThread();
    // A small per-thread number, as the runtime's managed thread id.
    static int currentThreadId();

protected:
    void onCreate() override;
    void onStart() override;

private:
    engine::ChinaAdLoader& AdNative();
    void fetchOAID();
    void initSDK();
    static void callbackmethod(bool success, const std::string& message);
    engine::Routine waitForVideo(engine::Ref<engine::SceneObject> listener);
    void showStored();
    void rewardVerified(bool rewardVerify);
    void videoLoaded(std::shared_ptr<engine::RewardVideoAd> ad);
    void videoClosed();
    engine::ChinaAdNetwork& network();
    // Runs game-state work of a listener on the game thread (now, when already there).
    static void onGameThread(engine::Ref<ChinaAdsManager> m, std::function<void(ChinaAdsManager&)> work);
    static inline engine::Runtime* s_runtime = nullptr;
    bool m_waiting = false;
    bool m_showing = false;
    std::shared_ptr<engine::RewardVideoAd> m_shown;  // the video on screen
};

}  // namespace game
