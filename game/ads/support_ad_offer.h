#pragma once
// The support offer's way to the ad broker: the menus ask the runtime for a SupportAdOffer
// (an interface, so tests can stand in for the broker); AdsSupportOffer hands their requests
// to AdsManager. On the mainland-China path the show first forgets any earlier hint request,
// so that watching for support never grants a hint.

#include "engine/core/runtime.h"
#include "game/ads/ads_manager.h"

namespace engine {
class SceneObject;
}

namespace game {

// The ad broker as the support offer needs it: prepare the rewarded placement, then show it
// with a listener object that hears how it ended.
class SupportAdOffer : public engine::RuntimeSystem {
public:
    virtual void Load() = 0;
    virtual void ShowAd(engine::SceneObject& listener) = 0;
};

class AdsSupportOffer : public SupportAdOffer {
public:
    // `china`: the region path taken (the build's flag; tests take both).
    explicit AdsSupportOffer(engine::Runtime&, bool china = AdsManager::isChina) : m_china(china) {}
    void Load() override;
    void ShowAd(engine::SceneObject& listener) override;

private:
    bool m_china;
};

}  // namespace game
