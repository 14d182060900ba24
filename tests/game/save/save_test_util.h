/*
 * Finds test data, reads files as raw bytes and turns a JSON description of a record into a
 * SerializedGame to check a decoded one against. A test can take a path from fixture(), read it
 * with slurp(), build the wanted value with expectedRecord() and pass both records to
 * expectSameRecord(). Floats are given and compared as bit patterns, so decimal rounding can
 * neither hide nor cause a difference. The functions keep no state.
 */
#pragma once
// Helpers shared by the save tests: exact record comparison and the fixtures' expected values.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/save/serialized_game.h"
#include "tests/support/test_runtime.h"

namespace save_test {

inline std::filesystem::path fixture(const std::string& name) { return testing_support::testDataDir() / "nrbf" / name; }

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string, the same as an empty file, so a test that cares must check for existence itself.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Field by field, floats by their bits (so -0 differs from 0 and a NaN equals itself).
inline void expectSameRecord(const SerializedGame& a, const SerializedGame& b) {
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(bits(a.playerPosition.x), bits(b.playerPosition.x));
    EXPECT_EQ(bits(a.playerPosition.y), bits(b.playerPosition.y));
    EXPECT_EQ(bits(a.playerPosition.z), bits(b.playerPosition.z));
    EXPECT_EQ(a.isPlayerUnderground, b.isPlayerUnderground);
    EXPECT_EQ(a.plantUnlocked, b.plantUnlocked);
    EXPECT_EQ(a.plantHinted, b.plantHinted);
    EXPECT_EQ(a.isTriggered, b.isTriggered);
    EXPECT_EQ(a.isTutorialHidden, b.isTutorialHidden);
    EXPECT_EQ(bits(a.musicParam), bits(b.musicParam));
    EXPECT_EQ(a.isGameFinished, b.isGameFinished);
    EXPECT_EQ(bits(a.serializationTime), bits(b.serializationTime));
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.isValid, b.isValid);
}

// The record a NAME.expected.json describes (floats as "0x..." bit patterns, lists or null).
inline SerializedGame expectedRecord(const nlohmann::json& j) {
    // Base 16 accepts the "0x" prefix: "0x3f800000" becomes the bits of 1.0f. Text that does not
    // start with a number makes stoul throw.
    auto f = [](const nlohmann::json& v) {
        return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(v.get<std::string>(), nullptr, 16)));
    };
    // A null list leaves the optional unset, which is not the same as an empty list. The two sides
    // are independent, so a dictionary with keys but no values can be described too.
    auto dict = [](const nlohmann::json& d) {
        SerializedDictionary<std::string, bool> out;
        if (!d["Keys"].is_null()) out.Keys = d["Keys"].get<std::vector<std::string>>();
        if (!d["Values"].is_null()) out.Values = d["Values"].get<std::vector<bool>>();
        return out;
    };
    // `j` must hold each member read below, because operator[] on a const json object requires the
    // key to exist.
    SerializedGame g;
    g.progress = j["progress"].get<int32_t>();
    g.playerPosition = {f(j["playerPosition"]["x"]), f(j["playerPosition"]["y"]), f(j["playerPosition"]["z"])};
    g.isPlayerUnderground = j["isPlayerUnderground"].get<bool>();
    g.plantUnlocked = dict(j["plantUnlocked"]);
    g.plantHinted = dict(j["plantHinted"]);
    g.isTriggered = dict(j["isTriggered"]);
    g.isTutorialHidden = j["isTutorialHidden"].get<bool>();
    g.musicParam = f(j["musicParam"]);
    g.isGameFinished = j["isGameFinished"].get<bool>();
    g.serializationTime = f(j["serializationTime"]);
    g.version = j["version"].get<int32_t>();
    g.isValid = j["isValid"].get<bool>();
    return g;
}

}  // namespace save_test
