#pragma once
// The mainland-China rewarded-video network: initialise with a privacy configuration, make
// the ad-loading object, build an ad slot, load a reward video and show it. Callback names
// are the network's own, so that an Android build can put its real SDK behind this.
//
// `callbackOnMainThread` on a load or a listener registration asks for that listener's calls
// on the game thread (through Runtime::post); false lets them arrive on the network's own
// thread, and the listener must then hand game-state work to the game thread itself.
// Listeners are held by shared pointer until the video is disposed of.
//
// Reached as runtime.system<ChinaAdNetwork>(); see ad_networks.h.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

// What the game lets the network read about the device: nothing personal on this build.
struct ChinaAdConfig {
    bool canUseWifiState = false;
    bool canUseLocation = false;
    bool canReadAppList = false;
    bool canUsePhoneState = false;
    bool canWriteExternal = false;
    std::string macAddress;
    std::string imei;
    std::string oaid;
};

enum class AdOrientation { Vertical, Horizontal };

// Where and how a reward video is asked for.
struct AdSlot {
    std::string codeId;
    bool supportDeepLink = false;
    int imageWidth = 0, imageHeight = 0;
    std::string userId;
    std::string mediaExtra;
    AdOrientation orientation = AdOrientation::Vertical;
    bool downloadConfirmDialog = false;  // ask before an advertised app downloads
};

// The shown video, and its watch-again video (same calls).
class RewardAdInteractionCallbacks {
public:
    virtual ~RewardAdInteractionCallbacks() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoSkip() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) = 0;
};

class AppDownloadCallbacks {
public:
    virtual ~AppDownloadCallbacks() = default;
    virtual void OnIdle() = 0;
    virtual void OnDownloadActive(int64_t totalBytes, int64_t currBytes, const std::string& fileName,
                                  const std::string& appName) = 0;
    virtual void OnDownloadPaused(int64_t totalBytes, int64_t currBytes, const std::string& fileName,
                                  const std::string& appName) = 0;
    virtual void OnDownloadFailed(int64_t totalBytes, int64_t currBytes, const std::string& fileName,
                                  const std::string& appName) = 0;
    virtual void OnDownloadFinished(int64_t totalBytes, const std::string& fileName, const std::string& appName) = 0;
    virtual void OnInstalled(const std::string& fileName, const std::string& appName) = 0;
};

// A loaded reward video. Dispose of it once it is closed or no longer wanted.
class RewardVideoAd {
public:
    virtual ~RewardVideoAd() = default;
    virtual void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionCallbacks> l,
                                                bool callbackOnMainThread) = 0;
    virtual void SetAgainRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionCallbacks> l,
                                                     bool callbackOnMainThread) = 0;
    virtual void SetDownloadListener(std::shared_ptr<AppDownloadCallbacks> l, bool callbackOnMainThread) = 0;
    virtual std::map<std::string, std::string> GetMediaExtraInfo() const = 0;
    virtual void ShowRewardVideoAd() = 0;
    virtual void Dispose() = 0;
    virtual bool disposed() const = 0;
    virtual std::string toString() const = 0;
};

class RewardVideoAdCallbacks {
public:
    virtual ~RewardVideoAdCallbacks() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnRewardVideoCached() = 0;
    virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
};

// Loads videos for slots.
class ChinaAdLoader {
public:
    virtual ~ChinaAdLoader() = default;
    virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdCallbacks> listener,
                                   bool callbackOnMainThread) = 0;
};

class ChinaAdNetwork {
public:
    virtual ~ChinaAdNetwork() = default;
    // `done(success, message)` arrives on the game thread.
    virtual void initialize(const ChinaAdConfig& config, std::function<void(bool, const std::string&)> done) = 0;
    // The ad-loading object (one per network; it lives as long as the network).
    virtual ChinaAdLoader& createAdNative() = 0;
    // Asks the player for the permissions the network wants, where the platform has such.
    virtual void requestPermissionIfNecessary() = 0;
};

}  // namespace engine
