#pragma once
// The saved-game record and the map and 3-vector forms it holds. Plain data: the save/load
// manager creates a record, the components write themselves into it, and save_codec.h turns it
// into the save file and back.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ordered_map.h"

namespace game {

// Raised when a record's contents cannot be turned into what a component asks for (a map whose
// lists are absent or too short). Save/load catches it around loading.
class SerializedDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of serialized records; the game never sets these, so they are stored as 0 and false.
struct CSSerializedObject {
    float serializationTime = 0;
    int32_t version = 0;
    bool isValid = false;

    bool operator==(const CSSerializedObject&) const = default;
};

// A 3-vector by value, converting to and from the engine's.
struct SerializedVector {
    float x = 0;
    float y = 0;
    float z = 0;

    SerializedVector() = default;
    SerializedVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    SerializedVector(const engine::Vec3& v) : x(v.x), y(v.y), z(v.z) {}  // NOLINT: implicit by design

    engine::Vec3 GetPos() const { return {x, y, z}; }
    operator engine::Vec3() const { return GetPos(); }  // NOLINT: implicit by design

    bool operator==(const SerializedVector&) const = default;
};

// A map stored as two parallel lists; entry i is (Keys[i], Values[i]). A list is absent (nullopt)
// until a component writes the field, as in a new record.
template <class K, class V>
struct SerializedDictionary {
    std::optional<std::vector<K>> Keys;
    std::optional<std::vector<V>> Values;

    SerializedDictionary() = default;

    // Both lists in the map's enumeration order, so that positions correspond.
    SerializedDictionary(const engine::OrderedMap<K, V>& map) {  // NOLINT: implicit by design
        Keys.emplace();
        Values.emplace();
        Keys->reserve(map.size());
        Values->reserve(map.size());
        for (const auto& [k, v] : map) {
            Keys->push_back(k);
            Values->push_back(v);
        }
    }

    // A new map, set entry by entry in list order: a key that occurs twice keeps its last value
    // (at its first place); values beyond the keys are ignored. Throws SerializedDataError when a
    // list is absent or there are fewer values than keys.
    engine::OrderedMap<K, V> getDictionary() const {
        if (!Keys || !Values) throw SerializedDataError("a serialized dictionary has no key or value list");
        if (Values->size() < Keys->size())
            throw SerializedDataError("a serialized dictionary has " + std::to_string(Keys->size()) +
                                      " keys but only " + std::to_string(Values->size()) + " values");
        engine::OrderedMap<K, V> map;
        map.reserve(Keys->size());
        for (size_t i = 0; i < Keys->size(); ++i) map.set((*Keys)[i], (*Values)[i]);
        return map;
    }
    operator engine::OrderedMap<K, V>() const { return getDictionary(); }  // NOLINT: implicit by design

    bool operator==(const SerializedDictionary&) const = default;
};

// The saved game. Fields in declaration order, as the save file carries them.
struct SerializedGame : CSSerializedObject {
    int32_t progress = 0;
    SerializedVector playerPosition;
    bool isPlayerUnderground = false;
    SerializedDictionary<std::string, bool> plantUnlocked;
    SerializedDictionary<std::string, bool> plantHinted;
    SerializedDictionary<std::string, bool> isTriggered;
    bool isTutorialHidden = false;
    float musicParam = 0;
    bool isGameFinished = false;

    bool operator==(const SerializedGame&) const = default;
};

}  // namespace game
