/*
 * Holds the outcome of the last save, a failure count and the newest player notice in one state
 * behind one mutex. Save results come in through the callback that reporter() makes, other notices
 * through tell(), and the getters hand out copies taken under the same lock. A failed save also
 * becomes a notice, worded by saveFailureNotice().
 */
#include "game/core/save_status.h"

namespace game {

std::function<void(const engine::Status&)> SaveStatus::reporter() const {
    // A weak reference lets a callback outlive this system; once locked, the state stays alive
    // until the call ends.
    std::weak_ptr<State> weak = m_state;
    return [weak](const engine::Status& saved) {
        std::shared_ptr<State> s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->mutex);
        s->lastSave = saved;
        // A success replaces lastSave but leaves the failure count and the newest notice standing.
        if (saved) return;
        ++s->failures;
        s->notice = {s->notice.count + 1, saveFailureNotice(saved.error())};
    };
}

void SaveStatus::tell(const std::string& notice) const {
    std::lock_guard lock(m_state->mutex);
    // The count rises even for a repeated text, so a reader comparing counts sees it as new.
    m_state->notice = {m_state->notice.count + 1, notice};
}

SaveStatus::Notice SaveStatus::newestNotice() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->notice;
}

engine::Status SaveStatus::lastSave() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lastSave;
}

uint64_t SaveStatus::failures() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->failures;
}

std::string saveFailureNotice(std::string_view error) {
    // The C library's words for the errors a player can do something about.
    struct Reason {
        const char* cause;
        const char* notice;
    };
    static constexpr Reason kReasons[] = {
        {"No space left on device", "could not save: the disk is full"},
        {"Disk quota exceeded", "could not save: the disk is full"},
        {"Read-only file system", "could not save: the disk is read-only"},
        {"Permission denied", "could not save: no permission to write the save"},
        {"Operation not permitted", "could not save: no permission to write the save"},
    };
    // A substring search, since the system's words may stand inside a longer message; the first
    // match wins.
    for (const Reason& r : kReasons)
        if (error.find(r.cause) != std::string_view::npos) return r.notice;
    return "could not save: the save file could not be written";
}

}  // namespace game
