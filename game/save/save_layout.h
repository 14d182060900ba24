#pragma once
// The record's classes as the save stream carries them: their names, member layouts and
// library. The one description the encoder and both decoders share (game/save only).

#include <array>
#include <cstdint>
#include <string>

#include "engine/serialization/nrbf_graph.h"
#include "game/save/save_codec.h"
#include "game/save/serialized_game.h"

namespace game {

namespace save_layout {

namespace nrbf = engine::nrbf;

inline constexpr const char* kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline const std::string kStringType = std::string("System.String, ") + kMscorlib;
inline const std::string kBooleanType = std::string("System.Boolean, ") + kMscorlib;
inline const std::string kDictionaryClass = "SerializedDictionary`2[[" + kStringType + "],[" + kBooleanType + "]]";
inline const std::string kStringListClass = "System.Collections.Generic.List`1[[" + kStringType + "]]";
inline const std::string kBooleanListClass = "System.Collections.Generic.List`1[[" + kBooleanType + "]]";
inline constexpr const char* kGameClass = "SerializedGame";
inline constexpr const char* kVectorClass = "SerializedVector";

// The three maps of the record, in field order, with their member names.
using Dictionary = SerializedDictionary<std::string, bool>;
inline constexpr std::array<const char*, 3> kDictionaryFields = {"plantUnlocked", "plantHinted", "isTriggered"};
inline std::array<const Dictionary*, 3> dictionaries(const SerializedGame& g) {
    return {&g.plantUnlocked, &g.plantHinted, &g.isTriggered};
}
inline std::array<Dictionary*, 3> dictionaries(SerializedGame& g) {
    return {&g.plantUnlocked, &g.plantHinted, &g.isTriggered};
}

[[noreturn]] inline void fail(const std::string& what) { throw SaveFormatError(what); }

// The record's classes as the encoder writes them (library id 2).
struct Layouts {
    static constexpr int32_t kLibrary = 2;
    nrbf::ClassLayout game, vector, dictionary, stringList, booleanList;
};
const Layouts& layouts();

}  // namespace save_layout

}  // namespace game
