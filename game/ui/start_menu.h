#pragma once
// The title's menu: Continue (shown only when a saved game exists), New game, Support and
// Credits, wired to the buttons when the menu starts. Continue and New game go through the
// music manager, which loads the game scene once the sound is ready.
//
// Support asks for confirmation and then for a rewarded advertisement from the ad broker
// that the runtime carries as a SupportAdOffer (none: a warning, nothing shown). The menu is
// the advertisement's listener: it logs how it went and grants nothing.

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/core/signal.h"
#include "game/ads/ads_manager.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

// The ad broker as the support offer needs it: prepare the rewarded placement, then show it
// with a listener object that hears how it ended.
class SupportAdOffer : public engine::RuntimeSystem {
public:
    virtual void Load() = 0;
    virtual void ShowAd(engine::SceneObject& listener) = 0;
};

// The support offer's notifications, the same for every owner of the offer.
void logSupportShowComplete(bool& isActive, const std::string& placementId, AdsShowCompletionState state);
void logSupportShowFailure(bool& isActive, AdsShowError error, const std::string& message);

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
    bool supportRunning() const { return isActive; }
    // The broker's report that the advertisement ended, however it ended.
    void supportEnded() { isActive = false; }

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
    bool isActive = false;
};
