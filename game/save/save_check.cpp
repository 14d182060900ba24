/*
 * Decides whether a decoded save record is plausible, stopping at the first value out of range.
 * Scalars are tested first, then the three name maps through checkMap, which runs checkName on
 * each key. The helpers return an empty string for a good value and a phrase otherwise, which the
 * callers extend into the final message.
 */
#include "game/save/save_check.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

std::string checkName(const std::string& name) {
    if (name.size() > kMaxSavedNameBytes) return "a name of " + std::to_string(name.size()) + " bytes";
    // Unsigned, because bytes of 0x80 and above in UTF-8 names could be negative as plain char and
    // pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return "the name \"" + name.substr(0, 40) + "\" with a control character";
    return {};
}

std::string checkMap(const char* field, const SerializedDictionary<std::string, bool>& d) {
    // An absent list, or fewer values than keys, is the record's own fault and refused when a
    // component converts it (SerializedDataError); here only what a flipped bit makes.
    size_t keys = d.Keys ? d.Keys->size() : 0, values = d.Values ? d.Values->size() : 0;
    // Tested before the names, so at most kMaxSavedEntries keys are ever walked.
    if (keys > kMaxSavedEntries || values > kMaxSavedEntries)
        return std::string(field) + " has " + std::to_string(std::max(keys, values)) + " entries";
    if (!d.Keys) return {};
    for (const std::string& k : *d.Keys)
        if (std::string why = checkName(k); !why.empty()) return std::string(field) + " holds " + why;
    return {};
}

}  // namespace

engine::Status checkSavedGame(const SerializedGame& g) {
    using engine::Error;
    if (g.progress < kMinSavedProgress || g.progress > kMaxSavedProgress)
        return Error{"progress " + std::to_string(g.progress) + " is outside " + std::to_string(kMinSavedProgress) +
                     "-" + std::to_string(kMaxSavedProgress)};
    if (g.version < 0) return Error{"version " + std::to_string(g.version) + " is negative"};
    // The finite test is needed beside the limit, since NaN compares false with everything and
    // would slip past it.
    for (float v : {g.playerPosition.x, g.playerPosition.y, g.playerPosition.z})
        if (!std::isfinite(v) || std::fabs(v) > kMaxSavedCoordinate)
            return Error{"the seed's position " + std::to_string(v) + " is outside the world"};
    if (!std::isfinite(g.musicParam) || !std::isfinite(g.serializationTime)) return Error{"a number is not finite"};
    for (auto [field, map] : {std::pair{"plantUnlocked", &g.plantUnlocked}, std::pair{"plantHinted", &g.plantHinted},
                              std::pair{"isTriggered", &g.isTriggered}})
        if (std::string why = checkMap(field, *map); !why.empty()) return Error{why};
    return {};
}

}  // namespace game
