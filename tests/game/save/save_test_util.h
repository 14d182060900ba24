#pragma once
// Helpers shared by the save tests: exact record comparison and the fixtures' expected values.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/save/serialized_game.h"
#include "tests/support/test_runtime.h"

using namespace game;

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

}  // namespace save_test
