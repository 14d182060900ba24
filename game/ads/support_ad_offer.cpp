/*
 * Passes load and show requests to AdsManager with the region flag given at construction, so both
 * take the same path.
 */
#include "game/ads/support_ad_offer.h"

#include "game/ads/ads_manager.h"
#include "game/ads/china_ads_manager.h"

namespace game {

void AdsSupportOffer::Load() { AdsManager::Instance()->LoadFor(m_china); }

void AdsSupportOffer::ShowAd(engine::SceneObject& listener) {
    if (m_china) ChinaAdsManager::Instance()->forgetHintRequest();
    AdsManager::Instance()->ShowAdFor(&listener, m_china);
}

}  // namespace game
