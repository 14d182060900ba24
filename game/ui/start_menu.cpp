/*
 * Connects the title's four buttons to their actions and passes advertisement reports on to the
 * support offer. onStart wires each button and keeps its listener id in m_wired, from which
 * onDestroy takes the listeners off again. Continue and New game hand over to the music manager,
 * while Support and Credits open popups. Support's answer comes back through onConfirmSupport,
 * with the menu's own object passed as the listener.
 */
#include "game/ui/start_menu.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "game/audio/music_manager.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"

namespace game {

void StartMenu::fields(engine::Fields<StartMenu>& f) {
    f.field("continueButton", &StartMenu::continueButton)
        .field("newGameButton", &StartMenu::newGameButton)
        .field("supportButton", &StartMenu::supportButton)
        .field("creditButton", &StartMenu::creditButton);
}

void StartMenu::wire(Wired& slot, engine::Ref<engine::Button>& button, void (StartMenu::*action)()) {
    engine::Button* b = button.get();
    // An unset button leaves its slot empty, with id 0, and onDestroy then skips it.
    if (!b) return;
    engine::Ref<StartMenu> self(this);
    slot.button = button;
    // The click goes through a reference to the menu, so it does nothing once the menu is gone;
    // the member pointer lets one lambda serve all four actions.
    slot.id = b->onClick.add([self, action] {
        StartMenu* me = self.get();
        if (me) (me->*action)();
    });
}

void StartMenu::onStart() {
    MusicManager* music = MusicManager::Instance();
    // Without a music manager Continue is hidden as well, since its action could not start
    // anything.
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
    engine::Ref<StartMenu> self(this);
    // The popup keeps this callback until it is answered, so the menu is looked up again at that
    // moment rather than assumed to be alive.
    support.ask(runtime(), [self] {
        if (StartMenu* me = self.get()) me->onConfirmSupport();
    });
}

void StartMenu::onConfirmSupport() { support.confirm(runtime(), object()); }

void StartMenu::onCreditButton() {
    // The empty action makes this a popup with a single button that only closes it.
    PopupDialogue::Instance()->createPopupDialogue(Dialogues::getDialog("credits"), {}, Dialogues::getDialog("BACK"));
}

void StartMenu::OnAdsShowStart(const std::string& placementId) { support.OnAdsShowStart(placementId); }

void StartMenu::OnAdsShowClick(const std::string& placementId) { support.OnAdsShowClick(placementId); }

void StartMenu::OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) {
    support.OnAdsShowComplete(placementId, state);
}

void StartMenu::OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) {
    support.OnAdsShowFailure(placementId, error, message);
}

}  // namespace game
