#pragma once
// What a record read from a file must be to count as a game this build could have saved. A
// bit flipped in a file can still decode (progress 100 read as 228, a name with a control
// character in it); such a record is damaged, not a different game.
//
// Plant and trigger names are checked for form only (at most kMaxSavedNameBytes, no control
// characters; a hazard that grows no plant unlocks the empty name): the save layer knows no
// world, so a name the world does not know does not make a record damaged and a save from a
// newer world is not thrown away by an older one. The registry that loads a name decides: the
// plant registry keeps it; the trigger registry names the marks no trigger carries, once, and
// like any mark nothing carries they are not in the next save. A name changed by a flipped bit
// is caught before, by the integrity record (save_integrity.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/result.h"
#include "game/save/serialized_game.h"

namespace game {

inline constexpr int32_t kMinSavedProgress = 0;
inline constexpr int32_t kMaxSavedProgress = 100;
// Far more plants, hints and triggers than any world holds.
inline constexpr size_t kMaxSavedEntries = 4096;
inline constexpr size_t kMaxSavedNameBytes = 256;
// Metres from the world's origin; the world is a few hundred wide.
inline constexpr float kMaxSavedCoordinate = 1.0e5f;

// Succeeds when every value of `game` is in range; else fails with the first thing wrong.
engine::Status checkSavedGame(const SerializedGame& game);

}  // namespace game
