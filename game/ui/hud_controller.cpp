#include "game/ui/hud_controller.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "game/audio/audio_manager.h"

void HUDController::fields(engine::Fields<HUDController>& f) { f.field("Book", &HUDController::Book); }

void HUDController::ShowBook() {
    engine::SceneObject* book = Book.get();
    if (!book) {
        engine::log::warning("HUDController: no book to show");
        return;
    }
    book->setActive(true);
    if (auto* pages = book->getComponentInChildren<BookPageRefresh>(true)) pages->refreshPageImages();
    if (AudioManager* audio = AudioManager::Instance()) audio->playOpenBook();
}

void HUDController::HideBook() {
    if (engine::SceneObject* book = Book.get()) book->setActive(false);
    if (AudioManager* audio = AudioManager::Instance()) audio->playCloseBook();
}
