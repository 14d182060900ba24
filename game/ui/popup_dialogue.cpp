/*
 * Shows modal popups as copies of a template and takes each from arming to destruction.
 * createPopupDialogue places a copy under the canvas and calls Init on it, which wires the buttons
 * and registers the copy with ModalPause. A click then goes through confirm or straight to Hide,
 * which releases the pause and destroys the copy. The list of made popups and the refused flag are
 * static, so lastPopup answers alike on the manager and on a copy.
 */
#include "game/ui/popup_dialogue.h"

#include <exception>
#include <utility>

#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/localization/translator.h"
#include "game/ui/dialogues.h"
#include "game/ui/modal_pause.h"

namespace game {

void PopupDialogue::onCreate() {
    // Takes the place of the duplicate check: every popup is a PopupDialogue too.
    popupTemplate = runtime().resources().locate(kTemplatePath).ok();
}

void PopupDialogue::onStart() {
    if (engine::SceneObject* c = runtime().findObject(kCanvasName)) canvas = c;
}

void PopupDialogue::onDestroy() {
    // A popup destroyed without a click (its scene unloads) no longer holds the game.
    if (m_open) runtime().systemOrAdd<ModalPause>().close(*this);
    m_open = false;
    Singleton<PopupDialogue>::onDestroy();
}

// Drops dead and dying entries first, so the last one left is the newest popup still there. With A
// and B open, closing B makes A the answer. After a refused request the result is null even while
// A is open, so a caller can't take A for the popup it just asked for.
engine::SceneObject* PopupDialogue::lastPopup() const {
    std::erase_if(s_made, [](const engine::Ref<engine::SceneObject>& r) { return !r || r->isDestroying(); });
    return s_refused || s_made.empty() ? nullptr : s_made.back().get();
}

void PopupDialogue::createPopupDialogue(const std::string& t, std::function<void()> y, const std::string& yesString) {
    s_refused = true;  // until the popup is made
    if (!popupTemplate) {
        engine::log::error("popup: no template \"" + kTemplatePath + "\"; the popup is not shown");
        return;
    }
    // The canvas found in onStart may be gone or may not have existed then, so an empty reference
    // is looked up again on each request.
    if (!canvas) {
        engine::log::info("find canvas");
        if (engine::SceneObject* c = runtime().findObject(kCanvasName)) canvas = c;
    }
    if (!canvas) {
        engine::log::error("popup: no \"" + kCanvasName + "\" in the scene to place it on; the popup is not shown");
        return;
    }
    auto* factory = runtime().system<engine::PrefabFactory>();
    if (!factory) {
        engine::log::error("popup: this run makes no prefabs; the popup is not shown");
        return;
    }
    engine::LoadResult made = factory->instantiate(kTemplatePath, canvas.get());
    PopupDialogue* popup = made.ok && !made.roots.empty() ? made.roots[0]->getComponent<PopupDialogue>() : nullptr;
    if (!popup) {
        for (const auto& e : made.errors) engine::log::error(e);
        engine::log::error("popup: \"" + kTemplatePath + "\" did not make a popup; the popup is not shown");
        // Whatever the failed load did make is destroyed, so no unarmed copy stays on the canvas.
        for (auto* root : made.roots) runtime().destroy(root);
        return;
    }
    s_made.emplace_back(&popup->object());
    s_refused = false;
    popup->Init(t, std::move(y), yesString);
}

void PopupDialogue::Init(const std::string& t, std::function<void()> y, const std::string& yesString) {
    if (auto* label = text.get()) label->setText(t);
    // Listeners already on the copy's buttons are cleared, so that a click runs just the one added
    // below.
    if (auto* yes = yesButton.get()) yes->onClick.removeAll();
    if (auto* no = noButton.get()) no->onClick.removeAll();
    m_closing = false;
    // With no action there is nothing to cancel: the no button is hidden and the yes button merely
    // closes, as the title's credits popup does with its BACK caption.
    if (y) {
        if (auto* yes = yesButton.get()) yes->onClick.add([this, y] { confirm(y); });
        if (auto* no = noButton.get()) no->onClick.add([this] { Hide(); });
    } else {
        if (auto* no = noButton.get()) no->object().setActive(false);
        if (auto* yes = yesButton.get()) yes->onClick.add([this] { Hide(); });
    }
    if (auto* yes = yesButton.get())
        if (auto* caption = yes->object().getComponentInChildren<engine::RichLabel>(true)) caption->setText(yesString);
    m_open = true;
    runtime().systemOrAdd<ModalPause>().open(*this);
}

void PopupDialogue::confirm(const std::function<void()>& y) {
    if (m_closing) return;  // the second click of a double click
    // Set before the action runs, so a click that arrives during it is ignored too.
    m_closing = true;
    try {
        y();
    } catch (const std::exception& e) {
        engine::log::error(std::string("popup: the confirm action failed: ") + e.what());
    } catch (...) {
        engine::log::error("popup: the confirm action failed");
    }
    // Reached whether the action returned or threw; without it a failed action would leave the
    // popup open and the game held.
    Hide();
}

void PopupDialogue::Hide() {
    m_closing = true;
    if (m_open) runtime().systemOrAdd<ModalPause>().close(*this);
    // Cleared here so that onDestroy, which follows the destruction below, does not release the
    // pause a second time.
    m_open = false;
    if (!object().isDestroying()) runtime().destroy(&object());
}

std::string PopupDialogue::caption(const std::string& english) {
    Translator* translator = Translator::Instance();
    return translator ? translator->Translate(english) : english;
}

void PopupDialogues::ask(const std::string& dialogKey, std::function<void()> onYes, const std::string& yesCaption) {
    PopupDialogue::Instance()->createPopupDialogue(Dialogues::getDialog(dialogKey), std::move(onYes),
                                                   PopupDialogue::caption(yesCaption));
}

}  // namespace game
