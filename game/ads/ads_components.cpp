/*
 * Binds the advertising and device-identifier components to the names that the registry knows them
 * by. Each chain ties a string to a member pointer, so renaming a member leaves the string as it
 * was, while changing a string changes the name looked up.
 */
#include "game/ads/ads_components.h"

#include "engine/content/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ads/ads_manager.h"
#include "game/ads/china_ads_manager.h"
#include "game/ads/device_id_helper.h"

namespace game {

void registerAdsComponents(engine::ComponentRegistry& registry) {
    // Both platforms' ids are registered side by side, because AdsManager::onCreate picks one set
    // only once it knows the running platform.
    registry.add<AdsManager>("AdsManager")
        .field("_androidAdGameId", &AdsManager::_androidAdGameId)
        .field("_iOsAdGameId", &AdsManager::_iOsAdGameId)
        .field("_iOsAdUnitId", &AdsManager::_iOsAdUnitId)
        .field("_androidAdUnitId", &AdsManager::_androidAdUnitId)
        .field("_iosInterstitial", &AdsManager::_iosInterstitial)
        .field("_androidInterstitial", &AdsManager::_androidInterstitial)
        .field("testMode", &AdsManager::testMode);
    registry.add<ChinaAdsManager>("ChinaAdsManager")
        .field("showDownloadConfirmDialog", &ChinaAdsManager::showDownloadConfirmDialog)
        .field("adInvalidTime", &ChinaAdsManager::adInvalidTime)
        .field("rewardCodeId", &ChinaAdsManager::rewardCodeId);
    registry.add<DeviceIDHelperObject>("DeviceIDHelperObject");
    registry.add<Main>("Main")
        .field("getOaidBtn", &Main::getOaidBtn)
        .field("logdb", &Main::logdb)
        .operation("onBtn", &Main::onBtn);
}

}  // namespace game
