/*
 * Turns the menu, back, select, book and page keys of a frame into one action on the open panels.
 * onFrame reads the input and takes the first branch that applies, so a press that closes a panel
 * does not also turn a page. Closing goes through backOut, which walks the panels from front to
 * back and stops at the first one it can close. The panel references may be empty, and a missing
 * panel is passed over.
 */
#include "game/ui/back_out.h"

#include "engine/content/component_registry.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/ui_layer.h"
#include "game/core/controls.h"
#include "game/localization/translator.h"
#include "game/save/saved_data.h"
#include "game/ui/controls_screen.h"
#include "game/ui/hide_ui_view.h"
#include "game/ui/hud_controller.h"
#include "game/ui/modal_pause.h"
#include "game/ui/pause_menu.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/settings_controller.h"

namespace game {

void BackOut::fields(engine::Fields<BackOut>& f) {
    f.field("settingsPanel", &BackOut::settingsPanel)
        .field("pauseMenu", &BackOut::pauseMenu)
        .field("hud", &BackOut::hud)
        .field("hideUILayer", &BackOut::hideUILayer)
        .field("controlsScreen", &BackOut::controlsScreen);
}

namespace {
bool shown(const engine::Component* c) { return c && c->object().activeInHierarchy(); }

// Null both without a dialogue instance and without a last popup, so callers test a single
// pointer.
engine::SceneObject* openPopup() {
    PopupDialogue* any = PopupDialogue::CachedInstance();
    return any ? any->lastPopup() : nullptr;
}
}  // namespace

// The stored bindings and the text size are read as a scene with menus starts.
void BackOut::onCreate() {
    controls::loadStored(runtime());
    ControlsScreen::applyTextSize(runtime());
}

// Menu or B ends the frame's handling even when backOut returns false, so the select, book and
// page branches run only in frames without either press.
void BackOut::onFrame() {
    engine::Input& in = runtime().input();
    const bool menu = controls::down(in, "menu");
    const bool back = in.padDown(engine::PadButton::B);
    if (menu || back) {
        backOut(menu);
        return;
    }
    // The hidden interface comes back at a tap anywhere, and the pad's tap is its select button.
    if (HideUIView* v = hideUILayer.get(); shown(v) && controls::padDown(in, "select")) {
        v->hide();
        return;
    }
    HUDController* h = hud.get();
    // Without a HUD or a book the rest of the frame has nothing to act on. The anyPressed test
    // then skips the binding lookups in frames without a press.
    engine::SceneObject* book = h ? h->Book.get() : nullptr;
    if (!book || !in.anyPressed()) return;
    if (controls::down(in, "book")) {
        // Closing the book has no condition, but opening it needs no popup and a ModalPause count
        // of zero, so it cannot open over a screen that holds the game.
        if (book->activeInHierarchy()) h->HideBook();
        else if (!openPopup() && runtime().systemOrAdd<ModalPause>().openCount() == 0) h->ShowBook();
        return;
    }
    if (book->activeInHierarchy() && !openPopup()) turnPages(*book);
}

// The open book's pages turn as the seed would walk (the move bindings) and by the pad's
// shoulders, beside the book's own arrows, D-pad and stick.
void BackOut::turnPages(engine::SceneObject& book) {
    engine::Input& in = runtime().input();
    const bool next = controls::down(in, "move right") || in.padDown(engine::PadButton::RightShoulder);
    const bool back = controls::down(in, "move left") || in.padDown(engine::PadButton::LeftShoulder);
    // Equal means neither direction or both at once; for example, the right shoulder together with
    // "move left" turns nothing.
    if (next == back) return;
    if (auto* control = book.getComponentInChildren<engine::PageCurlBook>())
        control->turn(next ? engine::PageSide::Right : engine::PageSide::Left);
}

bool BackOut::backOut(bool menuKey) {
    // True here means the press is used up, although nothing was closed by this method.
    if (auto* ui = runtime().system<engine::UiLayer>(); ui && ui->holdsBack()) return true;
    if (ControlsScreen* c = controlsScreen.get(); shown(c)) {
        if (c->waitingForKey()) return true;  // Escape cancels the capture itself
        c->close();
        return true;
    }
    if (engine::SceneObject* popup = openPopup()) {
        if (auto* p = popup->getComponent<PopupDialogue>()) p->Hide();
        return true;
    }
    if (HUDController* h = hud.get()) {
        engine::SceneObject* book = h->Book.get();
        if (book && book->activeInHierarchy()) {
            h->HideBook();
            return true;
        }
    }
    if (SettingsController* s = settingsPanel.get(); shown(s)) {
        s->closeSetting();
        return true;
    }
    if (HideUIView* v = hideUILayer.get(); shown(v)) {
        v->hide();
        return true;
    }
    // In a scene with a pause menu this block returns on every path, so the quit question below is
    // reached only where pauseMenu is empty.
    if (PauseMenu* p = pauseMenu.get()) {
        if (p->isOpen()) {
            p->Resume();
            return true;
        }
        if (!menuKey) return false;
        p->open();
        return true;
    }
    if (!menuKey) return false;
    askQuit();
    return true;
}

void BackOut::askQuit() {
    Translator* t = Translator::Instance();
    std::string question = t ? t->Translate(kQuitQuestion) : kQuitQuestion;
    // The answer comes later, when this component may be gone, so the callback holds a Ref and
    // checks it before use.
    engine::Ref<BackOut> self(this);
    PopupDialogue::Instance()->createPopupDialogue(
        question,
        [self] {
            if (BackOut* me = self.get()) saved_data::exitApp(me->runtime());
        },
        PopupDialogue::caption("YES"));
}

}  // namespace game
