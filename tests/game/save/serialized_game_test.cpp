// The record's map and vector forms and their conversions.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/math.h"
#include "game/save/serialized_game.h"

using namespace game;

using Map = engine::OrderedMap<std::string, bool>;
using Dict = SerializedDictionary<std::string, bool>;

// Checks how the saved record's dictionaries and vectors convert to the engine's map and vector
// types and back. A dictionary is stored as two optional lists, Keys and Values, paired by index;
// assigning a map fills both, and converting back sets the pairs one by one. Absent lists differ
// from empty ones: empty lists give an empty map, absent ones raise an error. The last test shows
// that a new record starts with absent lists.
TEST(SerializedDictionary, MapToListsAndBackKeepsInsertionOrder) {
    Map map;
    // Gives true to apple and mango, false to zebra and banana. The update below turns zebra to
    // true, hence true, true, true, false in insertion order.
    for (const char* k : {"zebra", "apple", "mango", "banana"}) map.set(k, k[0] == 'a' || k[0] == 'm');
    map.set("zebra", true);  // an update keeps the first place
    Dict d = map;
    ASSERT_TRUE(d.Keys && d.Values);
    EXPECT_EQ(*d.Keys, (std::vector<std::string>{"zebra", "apple", "mango", "banana"}));
    EXPECT_EQ(*d.Values, (std::vector<bool>{true, true, true, false}));
    Map back = d;
    EXPECT_EQ(back, map);
}

// Pairs are applied from the front as by set(). For keys a, b, a with values true, true, false, a
// is first true, then b is added, then a becomes false in its old place: a false, b true.
TEST(SerializedDictionary, ListsToMapFollowTheSetRule) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<bool> values;
        Map expected;
    };
    const Case cases[] = {
        {"empty lists give an empty map", {}, {}, {}},
        {"a key twice keeps its first place and its last value",
         {"a", "b", "a"},
         {true, true, false},
         {{"a", false}, {"b", true}}},
        {"values beyond the keys are ignored", {"a"}, {false, true, true}, {{"a", false}}},
        {"keys are compared exactly",
         {"Lotus", "lotus", "lotus "},
         {true, false, true},
         {{"Lotus", true}, {"lotus", false}, {"lotus ", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict d;
        d.Keys = c.keys;
        d.Values = c.values;
        EXPECT_EQ(d.getDictionary(), c.expected);
    }
}

// Spare values are tolerated, but a key without a value is not: both lists must exist and Values
// must be at least as long as Keys.
TEST(SerializedDictionary, AbsentOrShortListsRaiseAnError) {
    Dict fresh;  // a new record's dictionaries have neither list
    EXPECT_THROW(fresh.getDictionary(), SerializedDataError);
    Dict keysOnly;
    keysOnly.Keys = std::vector<std::string>{"a"};
    EXPECT_THROW(keysOnly.getDictionary(), SerializedDataError);
    Dict valuesOnly;
    valuesOnly.Values = std::vector<bool>{true};
    EXPECT_THROW(valuesOnly.getDictionary(), SerializedDataError);
    Dict shortValues;
    shortValues.Keys = std::vector<std::string>{"a", "b"};
    shortValues.Values = std::vector<bool>{true};
    try {
        // Goes through the implicit conversion, where the cases above call getDictionary(); it has
        // to raise the error too.
        Map m = shortValues;
        FAIL() << "converted a dictionary with fewer values than keys";
    } catch (const std::runtime_error& e) {  // the loader catches runtime errors
        EXPECT_NE(std::string(e.what()).find("2 keys but only 1 values"), std::string::npos) << e.what();
    }
}

TEST(SerializedVector, ConvertsBothWaysComponentByComponent) {
    // 1e-45f rounds to the smallest positive float, so a conversion that flushed tiny values to
    // zero would show.
    engine::Vec3 v{1.5f, -2.25f, 1e-45f};
    SerializedVector s = v;
    EXPECT_EQ(s.x, 1.5f);
    EXPECT_EQ(s.y, -2.25f);
    EXPECT_EQ(s.z, 1e-45f);
    engine::Vec3 back = s;
    EXPECT_EQ(back, v);
    EXPECT_EQ(s.GetPos(), v);
}

TEST(SerializedGame, NewRecordIsAllZeroWithAbsentLists) {
    SerializedGame g;
    EXPECT_EQ(g.progress, 0);
    EXPECT_EQ(g.playerPosition.GetPos(), engine::Vec3(0, 0, 0));
    // Absent, not empty: getDictionary() on such a record throws until a map or both lists are
    // assigned.
    EXPECT_FALSE(g.plantUnlocked.Keys || g.plantUnlocked.Values || g.plantHinted.Keys || g.isTriggered.Values);
    EXPECT_EQ(g.serializationTime, 0.0f);
    EXPECT_EQ(g.version, 0);
    EXPECT_FALSE(g.isValid || g.isGameFinished || g.isTutorialHidden || g.isPlayerUnderground);
}
