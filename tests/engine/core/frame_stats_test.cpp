// The frame summary a run prints with --stats: the figures a slow machine is judged by.

#include <gtest/gtest.h>

#include "engine/core/frame_stats.h"

using namespace engine;

TEST(FrameStats, SummarisesTheTimesByNearestRank) {
    FrameStats none;
    EXPECT_EQ(none.median(), 0);
    EXPECT_EQ(none.max(), 0);
    EXPECT_NE(none.summary().find("frames: 0,"), std::string::npos);

    FrameStats s;
    for (int i = 0; i < 100; ++i) s.add(static_cast<double>((i * 37) % 100 + 1));  // 1..100 ms, shuffled
    EXPECT_EQ(s.count(), 100u);
    EXPECT_DOUBLE_EQ(s.median(), 50);
    EXPECT_DOUBLE_EQ(s.percentile(99), 99);
    EXPECT_DOUBLE_EQ(s.percentile(0), 1);
    EXPECT_DOUBLE_EQ(s.max(), 100);
    EXPECT_EQ(s.overBudget(), 84u);  // 17..100
    EXPECT_EQ(s.summary(), "frames: 100, median 50.00 ms, p99 99.00 ms, max 100.00 ms, 84 over 16.7 ms (84.0 %)");

    FrameStats edge;  // a frame of exactly the budget made its refresh
    edge.add(16.7);
    edge.add(16.71);
    edge.add(3);
    EXPECT_EQ(edge.overBudget(), 1u);
    EXPECT_DOUBLE_EQ(edge.median(), 16.7);
}
