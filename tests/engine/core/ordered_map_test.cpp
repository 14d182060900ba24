// The insertion-ordered map: updates keep their place, erasing keeps the order of the rest.

#include "engine/core/ordered_map.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Map = engine::OrderedMap<std::string, bool>;

TEST(OrderedMap, EraseKeepsTheOrderOfTheRest) {
    Map m{{"a", true}, {"b", false}, {"c", true}};
    EXPECT_TRUE(m.erase("a"));
    EXPECT_FALSE(m.erase("a"));
    m["d"] = true;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.entries()[0].first, "b");
    EXPECT_EQ(m.entries()[2].first, "d");
    ASSERT_NE(m.find("c"), nullptr);
    EXPECT_TRUE(*m.find("c"));
    EXPECT_THROW(m.at("a"), std::out_of_range);
}
