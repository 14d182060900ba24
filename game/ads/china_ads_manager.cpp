/*
 * Keeps one rewarded video of the China network in store, shows it on request and hands out the
 * reward. Start-up initialises the SDK at once and again when a device id arrives, and each time
 * asks for a video. A request shows the stored video, or waits a few seconds for one and then
 * falls back to the global network. Network callbacks that change state are passed to the game
 * thread first, so the stored video, the shown video and the flags are changed there. Closing
 * disposes of the video, and a verified reward triggers the plant update and requests the next
 * load.
 */
#include "game/ads/china_ads_manager.h"

#include <atomic>

#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/platform/ad_networks.h"
#include "engine/ui/toggle.h"
#include "game/ads/ads_manager.h"
#include "game/ads/device_id_helper.h"
#include "game/core/event_pool.h"
#include "game/save/plant_manager.h"

namespace game {

using engine::log::error;
using engine::log::info;

namespace {
// Replaces the first "{0}" only; text without the marker comes back unchanged.
std::string fill(std::string text, const char* value) {
    auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}
}  // namespace

// Numbers threads in the order they first call this: the first gets 1, the next 2, and each keeps
// its number. The counter is atomic because network threads may ask at the same time. A number
// means nothing by itself; it is only compared with mainThreadId.
int ChinaAdsManager::currentThreadId() {
    static std::atomic<int> next{1};
    thread_local int id = next++;
    return id;
}

const char* ChinaAdsManager::onMainThread() { return currentThreadId() == mainThreadId ? "True" : "False"; }

// Runs the work at once when already on the main thread, or when there is no runtime to post to;
// otherwise it is queued. The Ref is checked when the work runs, not when it is queued, so work
// for a manager destroyed in between is dropped.
void ChinaAdsManager::onGameThread(engine::Ref<ChinaAdsManager> m, std::function<void(ChinaAdsManager&)> work) {
    auto run = [m, work = std::move(work)] {
        if (auto* manager = m.get()) work(*manager);
    };
    if (currentThreadId() == mainThreadId || !s_runtime) run();
    else s_runtime->post(std::move(run));
}

engine::ChinaAdNetwork& ChinaAdsManager::network() { return engine::chinaAdNetwork(runtime()); }

void ChinaAdsManager::onCreate() {
    // Must be taken on the game thread, since later thread checks compare against this number.
    mainThreadId = currentThreadId();
    s_runtime = &runtime();
}

void ChinaAdsManager::onStart() {
    fetchOAID();
    // Does not wait for the device id, which may come late or not at all. When it does come, the
    // callback above initialises a second time with it.
    initSDK();
}

void ChinaAdsManager::fetchOAID() {
    engine::Ref<ChinaAdsManager> self(this);
    DeviceIDHelper::inst()->getDeviceID(
        [self](const std::exception* err, const std::vector<std::string>& ids) {
            if (err) {
                info(std::string("oaid error ") + err->what());
                return;
            }
            if (ids.empty()) return;
            ChinaAdsManager* m = self.get();
            if (!m) return;
            for (auto& id : ids) {
                info("id: " + id);
                // Each id overwrites the one before, so the last in the list stays: "a", "b"
                // leaves "b".
                m->oaid = id;
            }
            info("succeed load oaid");
            m->initSDK();
        },
        true);
}

void ChinaAdsManager::initSDK() {
    info("init sdk with oaid " + oaid);
    engine::ChinaAdConfig config;
    config.canUseWifiState = false;
    config.canUseLocation = false;
    config.canReadAppList = false;
    config.canUsePhoneState = false;
    config.canWriteExternal = false;
    // Fixed fillers stand in for the hardware ids; of the identifiers set here, only oaid comes
    // from the device.
    config.macAddress = "fake mac address";
    config.imei = "fake";
    config.oaid = oaid;
    network().initialize(config, &ChinaAdsManager::callbackmethod);
    // Requested without waiting for callbackmethod, which only logs the result.
    LoadRewardAd();
}

void ChinaAdsManager::callbackmethod(bool success, const std::string& message) {
    info(std::string(17, '`') + "初始化" + std::string(6, '`') + (success ? "True" : "False") + "-----" + message);
}

engine::ChinaAdLoader& ChinaAdsManager::AdNative() {
    // The loader is created on first use and reused after that, while the permission request below
    // is repeated on each call.
    if (!adNative) adNative = &network().createAdNative();
    network().requestPermissionIfNecessary();
    return *adNative;
}

void ChinaAdsManager::LoadRewardAd() {
    const float now = static_cast<float>(runtime().clock().time());
    if (rewardAd) {
        // Age is counted from the request, not from the arrival of the video. With a limit of 60,
        // a video requested at 100 is kept up to and including 160 and replaced after that.
        if (now - adTime <= adInvalidTime) {
            info("cstest dont dispose ");
            return;
        }
        info("cstest dispose add ");
        if (rewardAd != m_shown) rewardAd->Dispose();  // dropped as too old: its listeners go too
        rewardAd = nullptr;
    }
    engine::AdSlot slot;
    slot.codeId = rewardCodeId;
    slot.supportDeepLink = true;
    slot.imageWidth = 1080;
    slot.imageHeight = 1920;
    slot.userId = "user123";
    slot.mediaExtra = "media_extra";
    slot.orientation = engine::AdOrientation::Horizontal;
    slot.downloadConfirmDialog = showDownloadConfirmDialog;
    info("cstest LoadRewardAd");
    AdNative().LoadRewardVideoAd(slot, std::make_shared<RewardVideoAdListener>(this), callbackOnMainThread);
    // Restarts the age for the video just requested; a return above leaves the old time in place.
    adTime = now;
}

void ChinaAdsManager::ShowRewardAd(engine::SceneObject* listener) {
    if (showPending()) {
        engine::log::warning("a rewarded video is already on its way; this show request is ignored");
        AdsManager::refuseShow(listener, rewardCodeId);
        return;
    }
    if (rewardAd) {
        showStored();
        return;
    }
    LoadRewardAd();
    // The object may be destroyed during the wait, so the routine holds it by Ref and not by
    // pointer.
    startRoutine(waitForVideo(engine::Ref<engine::SceneObject>(listener)));
}

void ChinaAdsManager::showStored() {
    m_showing = true;
    // A second hold on the video: rewardAd may be replaced or cleared by a load while this one is
    // still playing, and videoClosed must still be able to dispose of it.
    m_shown = rewardAd;
    rewardAd->ShowRewardVideoAd();
}

// Polls for the video that the load just requested should bring. m_waiting stays up for the whole
// wait and drops on both ways out, before the show or the fallback starts.
engine::Routine ChinaAdsManager::waitForVideo(engine::Ref<engine::SceneObject> listener) {
    m_waiting = true;
    // Counts 7 down to 0, which gives 8 waits of half a second, about 4 seconds in real time. The
    // store is checked before each wait and once more after the last, 9 times in all.
    int waitTime = 7;
    for (;;) {
        if (rewardAd) {
            m_waiting = false;
            showStored();
            co_return;
        }
        if (waitTime >= 0) {
            --waitTime;
            co_await engine::waitRealSeconds(0.5f);
            continue;
        }
        break;
    }
    m_waiting = false;
    error("请先加载广告");
    // If the object went during the wait this passes null, which showGlobalAd logs and turns away.
    AdsManager::Instance()->showGlobalAd(listener.get());
}

void ChinaAdsManager::videoLoaded(std::shared_ptr<engine::RewardVideoAd> ad) {
    auto extra = ad->GetMediaExtraInfo();
    auto get = [&](const char* key) {
        auto it = extra.find(key);
        return it == extra.end() ? std::string("(none)") : it->second;
    };
    info("OnRewardVideoAdLoad info:  expireTimestamp=" + get("expireTimestamp") +
         ",materialMetaIsFromPreload=" + get("materialMetaIsFromPreload"));
    info(fill("OnRewardVideoAdLoad on main thread: {0}", onMainThread()));
    // The listeners go on before the video is stored, because once rewardAd is set a request or
    // the waiting routine may show it.
    ad->SetRewardAdInteractionListener(std::make_shared<RewardAdInteractionListener>(this), callbackOnMainThread);
    ad->SetAgainRewardAdInteractionListener(std::make_shared<RewardAgainAdInteractionListener>(this),
                                            callbackOnMainThread);
    ad->SetDownloadListener(std::make_shared<AppDownloadListener>(this), callbackOnMainThread);
    info("cstest add reward ad " + ad->toString());
    // A stored video that was never shown is replaced: dispose of it, so its listeners go.
    if (rewardAd && rewardAd != ad && rewardAd != m_shown) rewardAd->Dispose();
    // If the old video is the one playing, it was not disposed of above; m_shown still holds it
    // until it closes.
    rewardAd = std::move(ad);
}

// Ends a show, whether the video was closed or failed to play, and lets the next request in.
void ChinaAdsManager::videoClosed() {
    m_showing = false;
    if (rewardAd) {
        rewardAd->Dispose();
        rewardAd = nullptr;
        info("cstest dispose add ");
    }
    // Usually m_shown is the video disposed of just above, and the check avoids doing it twice. It
    // matters when the store was changed during the show and the two differ.
    if (m_shown && !m_shown->disposed()) m_shown->Dispose();
    m_shown = nullptr;
    plantName.clear();  // the next reward belongs to the next request only
}

// Relies on plantName, which videoClosed clears: the verification must arrive before the close for
// the plant hint to appear. The update event fires for any verified reward, with or without a
// plant name.
void ChinaAdsManager::rewardVerified(bool rewardVerify) {
    if (rewardVerify) {
        if (!plantName.empty()) {
            // Only the game scene has a plant registry; a reward elsewhere makes none.
            if (auto* plants = runtime().findFirst<PlantManager>()) plants->showPlantHint(plantName);
            else engine::log::warning("reward for plant " + plantName + " outside the game scene: no plant registry");
        }
        EventPool::Trigger("updatePlant");
    }
    plantName.clear();
    // Usually called while the video is still open. A stored video within its age limit makes this
    // a no-op; an older one is dropped from the store but not disposed of while it is being shown.
    LoadRewardAd();
}

void ChinaAdsManager::OnCallbackThreadChange(engine::Toggle* value) {
    // A null toggle counts as off. The new value applies to loads and listener registrations made
    // from now on; those already made keep the value they were given.
    callbackOnMainThread = value && value->isOn();
    info(std::string("callbackOnMainThread = ") + (callbackOnMainThread ? "True" : "False"));
}

// ---- listeners

void ChinaAdsManager::RewardVideoAdListener::OnError(int /*code*/, const std::string& message) {
    error("OnRewardError: " + message + "  on main thread: " + onMainThread());
}

void ChinaAdsManager::RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<engine::RewardVideoAd> ad) {
    // The lambda holds its own share of the video, which keeps it alive until the game thread
    // takes it over.
    onGameThread(chinaAdsManager, [ad](ChinaAdsManager& m) { m.videoLoaded(ad); });
}

void ChinaAdsManager::RewardVideoAdListener::OnRewardVideoCached() {
    info(fill("OnRewardVideoCached  on main thread: {0}", onMainThread()));
}

void ChinaAdsManager::RewardVideoAdListener::OnRewardVideoCached(std::shared_ptr<engine::RewardVideoAd>) {
    info(fill("OnRewardVideoCached RewardVideoAd ad on main thread: {0}", onMainThread()));
}

void ChinaAdsManager::RewardAdInteractionListener::OnAdShow() {
    info(fill("rewardVideoAd show  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAdInteractionListener::OnAdVideoBarClick() {
    info(fill("rewardVideoAd bar click  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAdInteractionListener::OnAdClose() {
    info(fill("rewardVideoAd close  on main thread: {0}", onMainThread()));
    // This and OnVideoError are the callbacks that end a show; skip and complete only log.
    onGameThread(chinaAdsManager, [](ChinaAdsManager& m) { m.videoClosed(); });
}
void ChinaAdsManager::RewardAdInteractionListener::OnVideoSkip() {
    info(fill("rewardVideoAd skip  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAdInteractionListener::OnVideoComplete() {
    // Playing to the end grants nothing by itself; the reward waits for OnRewardVerify.
    info(fill("rewardVideoAd complete  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAdInteractionListener::OnVideoError() {
    error(fill("rewardVideoAd error  on main thread: {0}", onMainThread()));
    // A video that cannot play ends the request: nothing else will come for it.
    onGameThread(chinaAdsManager, [](ChinaAdsManager& m) { m.videoClosed(); });
}
void ChinaAdsManager::RewardAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                                  const std::string& rewardName) {
    info(std::string("rewardVideoAd verify:") + (rewardVerify ? "True" : "False") +
         " amount:" + std::to_string(rewardAmount) + " name:" + rewardName + " on main thread: " + onMainThread());
    // Only the verdict is passed on. Amount and name go to the log, and the plant to reward comes
    // from plantName.
    onGameThread(chinaAdsManager, [rewardVerify](ChinaAdsManager& m) { m.rewardVerified(rewardVerify); });
}

// The callbacks for a repeated viewing only log. They leave the store and the show flags alone,
// and a verified repeat grants no further reward.
void ChinaAdsManager::RewardAgainAdInteractionListener::OnAdShow() {
    info(fill("again rewardVideoAd show  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAgainAdInteractionListener::OnAdVideoBarClick() {
    info(fill("again rewardVideoAd bar click  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAgainAdInteractionListener::OnVideoSkip() {
    info(fill("again rewardVideoAd skip  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAgainAdInteractionListener::OnVideoComplete() {
    info(fill("again rewardVideoAd complete  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAgainAdInteractionListener::OnVideoError() {
    error(fill("again rewardVideoAd error  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::RewardAgainAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                                       const std::string& rewardName) {
    info(std::string("again rewardVideoAd verify:") + (rewardVerify ? "True" : "False") +
         " amount:" + std::to_string(rewardAmount) + " name:" + rewardName + " on main thread: " + onMainThread());
}

// Download progress is logged and nothing more; no state of the manager depends on it, so these
// need no hop to the game thread.
void ChinaAdsManager::AppDownloadListener::OnDownloadActive(int64_t, int64_t, const std::string&, const std::string&) {
    info(fill("下载中，点击下载区域暂停  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::AppDownloadListener::OnDownloadPaused(int64_t, int64_t, const std::string&, const std::string&) {
    info(fill("下载暂停，点击下载区域继续  on main thread: {0} ", onMainThread()));
}
void ChinaAdsManager::AppDownloadListener::OnDownloadFailed(int64_t, int64_t, const std::string&, const std::string&) {
    error(fill("下载失败，点击下载区域重新下载  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::AppDownloadListener::OnDownloadFinished(int64_t, const std::string&, const std::string&) {
    info(fill("下载完成  on main thread: {0}", onMainThread()));
}
void ChinaAdsManager::AppDownloadListener::OnInstalled(const std::string&, const std::string&) {
    info(fill("安装完成，点击下载区域打开  on main thread: {0}", onMainThread()));
}

}  // namespace game
