#pragma once
// The narration: a fixed catalogue of 30 dialogue keys and their English texts (each text is
// also its own translation key), returned in the display language, and the two panels of
// the game scene that show them: the action panel (hints while the seed stands in an area)
// and the game-over panel (death and growth narration; a tap raises "clickGameOver").
//
// A panel is the parent object of its label. In a headless run every text a panel shows is
// also logged as one line "narration: <text>" (line breaks written as \n), so a run can be
// read without a screen.

#include <string>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/ads/ads_manager.h"
#include "game/core/singleton.h"
#include "game/ui/support_offer.h"
#include "game/world/world_narration.h"

namespace engine {
class Label;
class Button;
}  // namespace engine

namespace game {

class Dialogues : public Singleton<Dialogues>, public WorldNarration, public IAdsShowListener {
public:
    // Scene settings.
    engine::Ref<engine::Label> actionText;
    engine::Ref<engine::Label> gameoverText;
    engine::Ref<engine::Button> gameOverButton;
    engine::Ref<engine::SceneObject> joystick;
    engine::Ref<engine::SceneObject> jumpButton;
    engine::Ref<engine::SceneObject> supportPanel;
    engine::Ref<engine::Button> supportButton;

    // The catalogue, in its order: key -> English text.
    static const engine::OrderedMap<std::string, std::string>& dialogues();
    // The text of `key` in the display language; "" and an error for an unknown key.
    static std::string getDialog(const std::string& key);

    // Joins the keys' texts, one line break between them, into `te` and shows its panel.
    // An unknown key shows a diagnostic in the label and leaves the panel as it was.
    void showText(engine::Label* te, const std::vector<std::string>& dialogTitles);
    void hideText(engine::Label* te);
    void showActionText(const std::string& dialogTitle) override;
    void hideActionText() override;
    void showGameOverText(const std::string& dialogTitle) override;
    // Also hides the controls, shows `imageToShow` (if any) and, at the end of the journey,
    // the support panel.
    void showGameOverText(const std::vector<std::string>& dialogTitle, engine::SceneObject* imageToShow);
    // A routine (not started) that waits `delayTime` seconds of game time, then shows the text.
    engine::Routine showGameOverTextWithTimeDelay(std::vector<std::string> dialogTitle,
                                                  engine::Ref<engine::SceneObject> imageToShow, float delayTime);
    void hideGameOverText() override;
    void endDeathNarration() override;
    void showSupportButton();
    // The game-over support button: prepares the advertisement and asks "supportDialog".
    void onSupportButton();
    // YES: asks for the advertisement and thanks the player at once, however it goes.
    void onConfirmSupport();
    // The support advertisement asked for here has not ended yet.
    bool supportRunning() const { return support.running(); }

    void OnAdsShowStart(const std::string& placementId) override;
    void OnAdsShowClick(const std::string& placementId) override;
    void OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) override;
    void OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) override;
    // The delayed panel of a death, run on this component so that it outlives the hazard.
    void scheduleGameOverText(std::vector<std::string> keys, engine::SceneObject* image, float delaySeconds) override {
        m_pendingGameOver.push_back(startRoutine(
            showGameOverTextWithTimeDelay(std::move(keys), engine::Ref<engine::SceneObject>(image), delaySeconds)));
    }

protected:
    void onStart() override;
    // Keeps the music lowered while a narration panel shows.
    void onFrame() override;

private:
    void logNarration(const std::string& text);
    engine::Ref<engine::SceneObject> imageToShowBefore;
    SupportOffer support;                              // the offer made here, running from the confirmation to its end
    std::vector<engine::RoutineId> m_pendingGameOver;  // deaths' panels not shown yet
};

}  // namespace game
