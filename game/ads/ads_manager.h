#pragma once
// The ad broker: every rewarded advertisement goes through it. A caller hands it the scene
// object that wants to hear how the advertisement ended; on the mainland-China path the
// China manager serves it (and falls back to the global network), otherwise the global
// network shows the rewarded placement and reports to the object's IAdsShowListener.
//
// The region flag `isChina` is class-wide: reading it needs no broker and creates none. It is
// the game's region (game/core/region.h) under the broker's name; nothing changes it while the
// game runs. Code that decides by the flag takes its value as an argument where it can, so
// tests cover both (ShowAdFor, LoadFor).
//
// Every show request is answered: a network that cannot be initialised reports
// NOT_INITIALIZED to the listener; a listener destroyed before the answer is not called; a
// second request while one is on its way is refused with a log line and answered at once with
// ALREADY_SHOWING (on either path).

#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/platform/global_ad_network.h"
#include "game/core/region.h"
#include "game/core/singleton.h"

namespace engine {
class SceneObject;
}

namespace game {

// What a component implements to hear how a rewarded advertisement shown for its object ended.
class IAdsShowListener : public engine::AdsShowListener {};

using engine::AdsInitializationError;
using engine::AdsLoadError;
using engine::AdsShowCompletionState;
using engine::AdsShowError;

class AdsManager : public Singleton<AdsManager>,
                   public engine::AdsInitializationListener,
                   public engine::AdsLoadListener {
public:
    std::string _androidAdGameId = "Interstitial_Android";
    std::string _iOsAdGameId = "Interstitial_iOS";
    std::string _gameId;
    std::string _iOsAdUnitId = "Rewarded_iOS";
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _unitId;
    std::string _iosInterstitial = "Interstitial_iOS";
    std::string _androidInterstitial = "Interstitial_Android";
    std::string _interstitialId;
    bool testMode = true;
    static inline const bool& isChina = game::regionIsChina;

    using SerializableObject::Load;  // the saved game's, beside this one that loads an ad
    void Load();
    void ShowAd(engine::SceneObject* listener);
    void showGlobalAd(engine::SceneObject* listener);
    // ShowAd with the region as an argument.
    void ShowAdFor(engine::SceneObject* listener, bool china);
    void LoadFor(bool china);

    void OnInitializationComplete() override;
    void OnInitializationFailed(AdsInitializationError error, const std::string& message) override;
    void OnAdsAdLoaded(const std::string& placementId) override;
    void OnAdsFailedToLoad(const std::string& placementId, AdsLoadError error, const std::string& message) override;

    // The first live IAdsShowListener among `listener`'s components, or nullptr.
    static IAdsShowListener* showListenerOf(engine::SceneObject* listener);
    // Answers a show request refused because another is on its way.
    static void refuseShow(engine::SceneObject* listener, const std::string& placementId);

    // A global show is on its way (shown or waiting for its answer).
    bool globalShowPending() const { return m_globalPending; }

    // The flag as the log writes it.
    static const char* flagText(bool b) { return b ? "True" : "False"; }

protected:
    void onCreate() override;

private:
    void ShowAd(engine::Ref<engine::Component> owner, IAdsShowListener* showListener);
    engine::GlobalAdNetwork* network();
    // Forwards the network's calls to this broker while it lives.
    std::shared_ptr<engine::AdsLoadListener> loadListener();
    bool m_globalPending = false;
};

}  // namespace game
