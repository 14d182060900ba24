#pragma once
// The title's menu: Continue (shown only when a saved game exists), New game, Support and
// Credits, wired to the buttons when the menu starts. Continue and New game go through the
// music manager, which loads the game scene once the sound is ready.
//
// Support is the support offer (game/ui/support_offer.h) without a thanks message; the menu is
// the advertisement's listener.

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/core/signal.h"
#include "game/ads/ads_manager.h"
#include "game/ui/support_offer.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game {

class StartMenu : public engine::Component, public IAdsShowListener {
public:
    static void fields(engine::Fields<StartMenu>& f);
    engine::Ref<engine::Button> continueButton;
    engine::Ref<engine::Button> newGameButton;
    engine::Ref<engine::Button> supportButton;
    engine::Ref<engine::Button> creditButton;

    void onContinueButton();
    void onNewGameButton();
    // Prepares the advertisement and asks "supportDialog"; YES runs onConfirmSupport.
    void onSupportButton();
    void onConfirmSupport();
    // A popup with the credits and a BACK caption.
    void onCreditButton();
    // The advertisement asked for here has not ended yet.
    bool supportRunning() const { return support.running(); }
    // The broker's report that the advertisement ended, however it ended.
    void supportEnded() { support.ended(); }

    // How the support advertisement went: logged only; nothing is granted for support.
    void OnAdsShowStart(const std::string& placementId) override;
    void OnAdsShowClick(const std::string& placementId) override;
    void OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) override;
    void OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) override;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    struct Wired {
        engine::Ref<engine::Button> button;
        engine::Signal<>::Id id = 0;
    };
    void wire(Wired& slot, engine::Ref<engine::Button>& button, void (StartMenu::*action)());
    Wired m_wired[4];
    SupportOffer support;  // the offer made here, running from the confirmation to its end
};

}  // namespace game
