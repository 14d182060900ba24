/*
 * Carries one support offer from the question to the end of its advertisement. ask prepares the
 * advertisement and opens the popup; the caller's YES action is expected to lead to confirm, which
 * starts the show with the given object as listener. That listener forwards the reports here,
 * where they are logged and isActive is cleared at the end.
 */
#include "game/ui/support_offer.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/ads/support_ad_offer.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"

namespace game {

void SupportOffer::ask(engine::Runtime& runtime, std::function<void()> onYes) {
    // Loading starts before the question is answered, which gives the advertisement the reading
    // time to get ready. Without a broker the question is still asked, and confirm logs the lack.
    if (auto* ads = runtime.system<SupportAdOffer>()) ads->Load();
    PopupDialogue::Instance()->createPopupDialogue(Dialogues::getDialog("supportDialog"), std::move(onYes),
                                                   PopupDialogue::caption("YES"));
}

void SupportOffer::confirm(engine::Runtime& runtime, engine::SceneObject& listener) {
    engine::log::info("pop up for hint");
    // Set before ShowAd, so that a report arriving during that call already finds the offer
    // running and its clearing of the flag is not overwritten afterwards.
    isActive = true;
    if (auto* ads = runtime.system<SupportAdOffer>()) {
        ads->ShowAd(listener);
        return;
    }
    engine::log::warning("no ad broker: the support advertisement cannot be shown");
    // No show was started, so no report will come to end the offer; it ends here.
    isActive = false;
}

void SupportOffer::OnAdsShowStart(const std::string&) { engine::log::info("Ovra Ads Start show."); }

void SupportOffer::OnAdsShowClick(const std::string&) { engine::log::info("Ovra Ads  show click."); }

void SupportOffer::OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) {
    if (isActive && placementId == AdsManager::Instance()->_unitId && state == AdsShowCompletionState::COMPLETED)
        engine::log::info("Ovra Ads Rewarded Ad Completed");
    // Any completion report ends the offer, including one for another placement or a show that was
    // skipped; only the log line above depends on those.
    isActive = false;
}

void SupportOffer::OnAdsShowFailure(const std::string&, AdsShowError error, const std::string& message) {
    // A request refused because one is already on its way: that one is still running.
    if (error == AdsShowError::ALREADY_SHOWING) {
        engine::log::warning("Ovra Ads Show refused: " + message);
        return;
    }
    isActive = false;
    engine::log::error(std::string("Ovra Ads Show Failed: ") + engine::nameOf(error) + " - " + message);
}

}  // namespace game
