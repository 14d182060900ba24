#include "game/ui/hud_controller.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/ui/page_curl_book.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/ui/modal_pause.h"

namespace game {

namespace {

// The book's hold on game time, kept on the book's own object: however the book goes away
// (closed, hidden by other code, destroyed) the hold goes with it.
class BookHold final : public engine::Component {
public:
    void hold() {
        runtime().systemOrAdd<ModalPause>().open(*this);
        m_held = true;
    }
    // Only a hold it took: a book hidden while closed leaves game time alone.
    void release() {
        if (!m_held) return;
        m_held = false;
        if (auto* pause = runtime().system<ModalPause>()) pause->close(*this);
    }

protected:
    void onDisable() override { release(); }
    void onDestroy() override { release(); }

private:
    bool m_held = false;
};

}  // namespace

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
    BookHold* hold = book->getComponent<BookHold>();
    if (!hold) hold = book->addComponent<BookHold>();
    hold->hold();
    if (auto* control = book->getComponentInChildren<engine::PageCurlBook>(true)) control->refresh();
    if (AudioManager* audio = AudioManager::Instance()) audio->playOpenBook();
}

void HUDController::onFrame() {
    engine::SceneObject* book = Book.get();
    if (MusicManager* music = MusicManager::CachedInstance()) music->duck("book", book && book->activeInHierarchy());
}

void HUDController::HideBook() {
    if (engine::SceneObject* book = Book.get()) {
        if (BookHold* hold = book->getComponent<BookHold>()) hold->release();
        book->setActive(false);
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->playCloseBook();
}

}  // namespace game
