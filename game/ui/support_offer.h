#pragma once
// The support offer, one flow for both of its owners (the title's StartMenu and the game-over
// panel's Dialogues): Support prepares the rewarded placement and asks "supportDialog"; YES
// logs "pop up for hint" and asks the runtime's SupportAdOffer for the advertisement with the
// owner's object as its listener (no broker: a warning, nothing shown). The owner forwards
// the broker's show notifications here; they only log, and nothing is granted for support.

#include <functional>
#include <string>

#include "game/ads/ads_manager.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace game {

class SupportOffer {
public:
    // The support button: prepares the advertisement, then the question; YES runs `onYes`.
    void ask(engine::Runtime& runtime, std::function<void()> onYes);
    // The confirmation: the advertisement, heard by `listener` (the owner's object).
    void confirm(engine::Runtime& runtime, engine::SceneObject& listener);

    // The advertisement asked for here has not ended yet.
    bool running() const { return isActive; }
    // The broker's report that the advertisement ended, however it ended.
    void ended() { isActive = false; }

    void OnAdsShowStart(const std::string& placementId);
    void OnAdsShowClick(const std::string& placementId);
    // The reward log only for the advertisement asked for here, and only once (a second report
    // finds it over).
    void OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state);
    void OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message);

private:
    bool isActive = false;  // from the confirmation until the advertisement's end is reported
};

}  // namespace game
