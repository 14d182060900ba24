#pragma once
// The saved game as everyone but the save manager sees it: whether one exists, clearing it,
// saving the running one and leaving the app. The only home of these queries: the title's
// music manager, the settings panel and the save manager itself all come here. Existence and
// clearing look at the save files in the data directory directly (save_integrity.h), so the
// title can decide on Continue before any save manager exists; saving goes to the saver
// installed on the runtime (a GameSaver system; nothing is saved, with a warning, while none
// is installed).

#include <functional>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"

namespace game {

namespace saved_data {

// The running game's save step, one per runtime. The save manager sets it once its game has
// loaded (so no file is written before it was read) and clears it when it goes.
class GameSaver final : public engine::RuntimeSystem {
public:
    explicit GameSaver(engine::Runtime&, std::function<void()> save = {}) : m_save(std::move(save)) {}
    void save() {
        if (installed()) m_save();
    }
    void set(std::function<void()> save) {
        m_save = std::move(save);
        m_owner.reset();
        m_owned = false;
    }
    // A saver that lasts as long as `owner` does: once it is destroyed nothing is installed.
    void set(engine::Component& owner, std::function<void()> save) {
        m_save = std::move(save);
        m_owner = &owner;
        m_owned = true;
    }
    bool installed() const { return static_cast<bool>(m_save) && (!m_owned || m_owner.get()); }

private:
    std::function<void()> m_save;
    engine::Ref<engine::Component> m_owner;
    bool m_owned = false;
};

// Whether a game to continue is stored in the runtime's data directory (hasStoredSave; a save
// still on its way counts). A link counts: the save manager's load sets aside what it cannot read.
bool hasSavedData(engine::Runtime& runtime);
// Removes "gamesave.save" and its integrity record; "saveload.json" stays.
void clearSavedData(engine::Runtime& runtime);
// Saves the running game through the installed GameSaver.
void saveGame(engine::Runtime& runtime);
// The exit button: saves a started game (logging "exit button"), then asks the runtime to
// quit. A game has started once its save manager has loaded it and installed its saver.
void exitApp(engine::Runtime& runtime);

}  // namespace saved_data

}  // namespace game
