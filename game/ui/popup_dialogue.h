#pragma once
// A modal question over the game: a message, a confirm button with the caller's caption and,
// when there is a confirm action, a cancel button. Game time stands still while any modal is
// open (ModalPause). The same class is the popup manager (the instance reached through
// Singleton<PopupDialogue>) and each popup: a fresh copy of the prefab "UI/PopupDialog"
// placed under the canvas "MainCanvas", whose root carries its own PopupDialogue.
//
// A popup runs its action at most once (a double click does not run it twice), closes even
// when the action throws, and is refused with a log line when the template or the canvas is
// missing.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/core/popups.h"
#include "game/core/singleton.h"

namespace engine {
class RichLabel;
class Button;
}  // namespace engine

namespace game {

class PopupDialogue : public Singleton<PopupDialogue> {
public:
    static inline const std::string kTemplatePath = "UI/PopupDialog";
    static inline const std::string kCanvasName = "MainCanvas";

    // Set in the template.
    engine::Ref<engine::RichLabel> text;
    engine::Ref<engine::Button> yesButton;
    engine::Ref<engine::Button> noButton;

    // Opens a popup with message `t`, confirm action `y` (may be empty) and caption `yesString`.
    void createPopupDialogue(const std::string& t, std::function<void()> y, const std::string& yesString);
    // Fills and arms a fresh copy; called on the copy by createPopupDialogue.
    void Init(const std::string& t, std::function<void()> y, const std::string& yesString);
    // Closes this popup.
    void Hide();
    // `english` (a button's caption, as "YES") in the display language.
    static std::string caption(const std::string& english);

    // The newest popup still on screen, whichever PopupDialogue made it (empty when the last
    // request was refused), for the callers that follow it. Shared by every instance: once a
    // popup closes, the next Instance() read may find another PopupDialogue, and a popup
    // still open must not be lost with the one that closed.
    engine::SceneObject* lastPopup() const;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void confirm(const std::function<void()>& y);
    bool popupTemplate = false;  // the template resource exists
    engine::Ref<engine::SceneObject> canvas;
    static inline std::vector<engine::Ref<engine::SceneObject>> s_made;  // oldest first
    static inline bool s_refused = false;
    bool m_open = false;     // armed and holding the game
    bool m_closing = false;  // a button has been clicked
};

// The game's Popups (game/core/popups.h): the popup manager with the narration catalogue's
// texts (Dialogues::getDialog).
class PopupDialogues final : public Popups {
public:
    explicit PopupDialogues(engine::Runtime&) {}
    void ask(const std::string& dialogKey, std::function<void()> onYes, const std::string& yesCaption) override;
};

}  // namespace game
