#include "game/ui/start_menu.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "game/audio/music_manager.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"

void StartMenu::fields(engine::Fields<StartMenu>& f) {
    f.field("continueButton", &StartMenu::continueButton)
        .field("newGameButton", &StartMenu::newGameButton)
        .field("supportButton", &StartMenu::supportButton)
        .field("creditButton", &StartMenu::creditButton);
}

void StartMenu::wire(Wired& slot, engine::Ref<engine::Button>& button, void (StartMenu::*action)()) {
    engine::Button* b = button.get();
    if (!b) return;
    engine::Ref<StartMenu> self(this);
    slot.button = button;
    slot.id = b->onClick.add([self, action] {
        StartMenu* me = self.get();
        if (me) (me->*action)();
    });
}

void StartMenu::onStart() {
    MusicManager* music = MusicManager::Instance();
    if (engine::Button* b = continueButton.get()) b->object().setActive(music && music->hasPreviousGame());
    wire(m_wired[0], continueButton, &StartMenu::onContinueButton);
    wire(m_wired[1], newGameButton, &StartMenu::onNewGameButton);
    wire(m_wired[2], supportButton, &StartMenu::onSupportButton);
    wire(m_wired[3], creditButton, &StartMenu::onCreditButton);
}

void StartMenu::onDestroy() {
    for (Wired& w : m_wired)
        if (engine::Button* b = w.button.get(); b && w.id) b->onClick.remove(w.id);
}

void StartMenu::onContinueButton() {
    if (MusicManager* music = MusicManager::Instance()) music->startGame();
}

void StartMenu::onNewGameButton() {
    if (MusicManager* music = MusicManager::Instance()) music->restartGame();
}

void StartMenu::onSupportButton() {
    if (auto* ads = runtime().system<SupportAdOffer>()) ads->Load();
    engine::Ref<StartMenu> self(this);
    PopupDialogue::Instance()->createPopupDialogue(
        Dialogues::getDialog("supportDialog"),
        [self] {
            if (StartMenu* me = self.get()) me->onConfirmSupport();
        },
        "YES");
}

void StartMenu::onConfirmSupport() {
    engine::log::info("pop up for hint");
    isActive = true;
    if (auto* ads = runtime().system<SupportAdOffer>()) {
        ads->ShowAd(object());
        return;
    }
    engine::log::warning("no ad broker: the support advertisement cannot be shown");
    isActive = false;
}

void StartMenu::onCreditButton() {
    PopupDialogue::Instance()->createPopupDialogue(Dialogues::getDialog("credits"), {}, Dialogues::getDialog("BACK"));
}

// Shared by the two owners of the support offer: the reward log only for the advertisement
// this owner asked for, and only once (a second report finds isActive cleared).
void logSupportShowComplete(bool& isActive, const std::string& placementId, AdsShowCompletionState state) {
    if (isActive && placementId == AdsManager::Instance()->_unitId && state == AdsShowCompletionState::COMPLETED)
        engine::log::info("Ovra Ads Rewarded Ad Completed");
    isActive = false;
}

void logSupportShowFailure(bool& isActive, AdsShowError error, const std::string& message) {
    // A request refused because one is already on its way: that one is still running.
    if (error == AdsShowError::ALREADY_SHOWING) {
        engine::log::warning("Ovra Ads Show refused: " + message);
        return;
    }
    isActive = false;
    engine::log::error(std::string("Ovra Ads Show Failed: ") + engine::nameOf(error) + " - " + message);
}

void StartMenu::OnAdsShowStart(const std::string&) { engine::log::info("Ovra Ads Start show."); }

void StartMenu::OnAdsShowClick(const std::string&) { engine::log::info("Ovra Ads  show click."); }

void StartMenu::OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) {
    logSupportShowComplete(isActive, placementId, state);
}

void StartMenu::OnAdsShowFailure(const std::string&, AdsShowError error, const std::string& message) {
    logSupportShowFailure(isActive, error, message);
}
