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

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/core/singleton.h"

namespace engine {
class RichLabel;
class Button;
}  // namespace engine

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

    // The popup created last by this manager (empty when refused), for the callers that
    // follow it.
    engine::SceneObject* lastPopup() const { return m_lastPopup.get(); }

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void confirm(const std::function<void()>& y);
    bool popupTemplate = false;  // the template resource exists
    engine::Ref<engine::SceneObject> canvas;
    engine::Ref<engine::SceneObject> m_lastPopup;
    bool m_open = false;     // armed and holding the game
    bool m_closing = false;  // a button has been clicked
};
