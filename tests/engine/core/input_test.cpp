// Input: presses this frame versus held keys, raw axes, scripts.

#include <gtest/gtest.h>

#include "engine/core/input.h"

using namespace engine;

namespace {

TEST(Input, KeyDownLastsOneFrameWhileHeldLastsUntilRelease) {
    Input in;
    in.pressKey(Key::Space);
    // A press made between frames shows up in the frame that begins next.
    in.beginFrame(0);
    EXPECT_TRUE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    // Beginning a frame with no new press ends keyDown but leaves the held state alone.
    in.beginFrame(1);
    EXPECT_FALSE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    in.pressKey(Key::Space);  // a repeat is not a new press
    in.beginFrame(2);
    EXPECT_FALSE(in.keyDown(Key::Space));
    in.releaseKey(Key::Space);
    in.beginFrame(3);
    EXPECT_TRUE(in.keyUp(Key::Space));
    EXPECT_FALSE(in.key(Key::Space));
}

TEST(Input, RawAxesComeFromArrowsWasdOrTheGamepad) {
    struct Case {
        std::vector<Key> held;
        float horizontal, vertical;
    };
    // Each row is the held keys, then horizontal and vertical. Right and up count +1, left and
    // down -1, so Left with Right cancels to 0.
    for (const Case& c : std::vector<Case>{{{Key::Right}, 1, 0},
                                           {{Key::A}, -1, 0},
                                           {{Key::Left, Key::Right}, 0, 0},
                                           {{Key::W}, 0, 1},
                                           {{Key::Down, Key::D}, 1, -1}}) {
        Input in;
        for (Key k : c.held) in.pressKey(k);
        in.beginFrame(0);
        EXPECT_EQ(in.axisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(in.axisRaw("Vertical"), c.vertical);
    }
    Input pad;
    pad.setAxis("Horizontal", -0.8f);
    pad.beginFrame(0);
    // The raw axis drops the strength and keeps the direction: -0.8 reads as -1.
    EXPECT_EQ(pad.axisRaw("Horizontal"), -1);
}

TEST(InputScript, PlaysAtTheGivenFramesAndRoundTripsThroughText) {
    std::string err;
    auto s = InputScript::parse("# walk right, jump\n0 down Right\n3 down Space\n4 up Space\n5 press 10 20\n", &err);
    ASSERT_TRUE(s) << err;
    // The script played below is the one parsed from serialized text, so anything lost in
    // serialize() would fail the checks on keys and pointer.
    auto again = InputScript::parse(s->serialize(), &err);
    ASSERT_TRUE(again) << err;
    Input in;
    in.setScript(*again);
    in.beginFrame(0);
    EXPECT_TRUE(in.key(Key::Right));
    in.beginFrame(3);
    EXPECT_TRUE(in.keyDown(Key::Space));
    in.beginFrame(5);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), Vec2(10, 20));
}

TEST(InputScript, BadLinesNameTheLine) {
    for (const char* bad : {"x down A", "1 down Nokey", "1 jump", "1 press 3", "2 axis Horizontal nan"}) {
        std::string err;
        EXPECT_FALSE(InputScript::parse(std::string("0 down A\n") + bad, &err)) << bad;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    }
}

}  // namespace
