#pragma once
// The menus' modal questions, as the layers below the menus may ask them: the music manager's
// "clear your data and restart?" is one. The ui layer implements it (popups over the canvas,
// with the narration catalogue's texts) and installs it on the runtime through
// game::installGameSystems; the asker needs nothing of the ui.

#include <functional>
#include <string>

#include "engine/core/runtime.h"

namespace game {

class Popups : public engine::RuntimeSystem {
public:
    // Opens a popup with the narration text of `dialogKey` and the confirm caption `yesCaption`
    // (English, as "YES"), both in the display language, and the confirm action `onYes` (empty:
    // no confirm action).
    // Cancelling runs nothing.
    virtual void ask(const std::string& dialogKey, std::function<void()> onYes, const std::string& yesCaption) = 0;
};

// Asks through the runtime's Popups; without one (a runtime made without the game's systems)
// a warning names the question and nothing is asked, so no confirm action runs.
void askPopup(engine::Runtime& runtime, const std::string& dialogKey, std::function<void()> onYes,
              const std::string& yesCaption);

}  // namespace game
