#pragma once
// The support offer's way to the ad broker: the menus ask the runtime for a SupportAdOffer;
// this one hands their requests to AdsManager. On the mainland-China path the show first
// forgets any earlier hint request, so that watching for support never grants a hint.

#include "game/ads/ads_manager.h"
#include "game/ui/start_menu.h"

class AdsSupportOffer : public SupportAdOffer {
public:
    // `china`: the region path taken (the build's flag; tests take both).
    explicit AdsSupportOffer(engine::Runtime&, bool china = AdsManager::isChina) : m_china(china) {}
    void Load() override;
    void ShowAd(engine::SceneObject& listener) override;

private:
    bool m_china;
};
