#include "game/ui/hud_controller.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/ui/page_curl_book.h"
#include "game/audio/audio_manager.h"

void HUDController::fields(engine::Fields<HUDController>& f) { f.field("Book", &HUDController::Book); }

void HUDController::onStart() {
    engine::SceneObject* book = Book.get();
    auto* control = book ? book->getComponentInChildren<engine::PageCurlBook>(true) : nullptr;
    if (!control) return;
    control->spineCrossed.add([] {
        if (AudioManager* audio = AudioManager::Instance()) audio->playTurnPage();
    });
}

void HUDController::ShowBook() {
    engine::SceneObject* book = Book.get();
    if (!book) {
        engine::log::warning("HUDController: no book to show");
        return;
    }
    book->setActive(true);
    if (auto* control = book->getComponentInChildren<engine::PageCurlBook>(true)) control->refresh();
    if (AudioManager* audio = AudioManager::Instance()) audio->playOpenBook();
}

void HUDController::HideBook() {
    if (engine::SceneObject* book = Book.get()) book->setActive(false);
    if (AudioManager* audio = AudioManager::Instance()) audio->playCloseBook();
}
