#pragma once
// The menus' view of the saved game: whether one exists, clearing it, saving the running one
// and leaving the app. Existence and clearing look at "gamesave.save" in the data directory
// directly, so the title can decide on Continue before any save manager exists; saving goes
// to the saver installed on the runtime (a GameSaver system; nothing is saved, with a
// warning, while none is installed).

#include <functional>
#include <utility>

#include "engine/core/runtime.h"

namespace saved_data {

// The running game's save step, one per runtime. The save manager sets it once its game has
// loaded (so no file is written before it was read) and clears it when it goes.
class GameSaver final : public engine::RuntimeSystem {
public:
    GameSaver(engine::Runtime&, std::function<void()> save) : m_save(std::move(save)) {}
    void save() {
        if (m_save) m_save();
    }
    void set(std::function<void()> save) { m_save = std::move(save); }
    bool installed() const { return static_cast<bool>(m_save); }

private:
    std::function<void()> m_save;
};

// Whether "gamesave.save" exists in the runtime's data directory.
bool hasSavedData(engine::Runtime& runtime);
// Removes "gamesave.save"; "saveload.json" stays. Nothing when there is none.
void clearSavedData(engine::Runtime& runtime);
// Saves the running game through the installed GameSaver.
void saveGame(engine::Runtime& runtime);
// Saves a started game (logging "exit button"), then asks the runtime to quit.
void exitApp(engine::Runtime& runtime);

}  // namespace saved_data
