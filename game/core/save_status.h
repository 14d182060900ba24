#pragma once
// What became of the game's saves, for the player and the program to hear of: the save manager
// reports each save written or failed (the failure from the writer's thread) and tells of a load
// that is not exactly the game played; the on-screen notice shows each new notice once, and a
// headless run exits non-zero when its last save failed. One per runtime
// (runtime().systemOrAdd<SaveStatus>()).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "engine/core/runtime.h"

namespace game {

class SaveStatus final : public engine::RuntimeSystem {
public:
    explicit SaveStatus(engine::Runtime&) : m_state(std::make_shared<State>()) {}

    // What a save's end reports: written, or the error. Safe from any thread, and after this
    // system is gone (it then does nothing).
    std::function<void(const engine::Status& saved)> reporter() const;
    void report(const engine::Status& saved) const { reporter()(saved); }

    // A notice for the player that is no failure of a save (an English text the translation
    // table holds, such as kUncertainLoadNotice). Safe from any thread.
    void tell(const std::string& notice) const;

    // How the last save that ended went (a success when none was tried).
    engine::Status lastSave() const;
    // Counts failures since the start.
    uint64_t failures() const;
    // Counts notices since the start (each failure brings one) and gives the newest, which the
    // screen shows once.
    struct Notice {
        uint64_t count = 0;
        std::string text;  // English
    };
    Notice newestNotice() const;

private:
    struct State {
        mutable std::mutex mutex;
        engine::Status lastSave;
        uint64_t failures = 0;
        Notice notice;
    };
    std::shared_ptr<State> m_state;
};

// The player's words for a load that may not be the game played (two files of an older save that
// differ, nothing telling which is right), and for a save found damaged with nothing to recover.
inline constexpr const char* kUncertainLoadNotice = "the save was damaged: the game may not be exactly as you left it";
inline constexpr const char* kDamagedLoadNotice = "the save was damaged: a new game begins; the damaged files are kept";

// The player's words for a failed save, an English text the translation table holds: "could
// not save: the disk is full" and the like, from the error a write gave.
std::string saveFailureNotice(std::string_view error);

}  // namespace game
