/*
 * Hands a question to whichever Popups the runtime holds at the time of the call; without one,
 * onYes is dropped uncalled.
 */
#include "game/core/popups.h"

#include <utility>

#include "engine/core/log.h"

namespace game {

void askPopup(engine::Runtime& runtime, const std::string& dialogKey, std::function<void()> onYes,
              const std::string& yesCaption) {
    if (Popups* popups = runtime.system<Popups>()) {
        popups->ask(dialogKey, std::move(onYes), yesCaption);
        return;
    }
    engine::log::warning("no popups installed: \"" + dialogKey + "\" was not asked");
}

}  // namespace game
