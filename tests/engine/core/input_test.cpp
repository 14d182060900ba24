// Input: presses this frame versus held keys, raw axes, scripts.

#include <gtest/gtest.h>

#include "engine/core/input.h"

using namespace engine;

namespace {

// Input is fed between frames, and beginFrame turns what came in into this frame's state, so each
// check reads the frame begun just above it.
TEST(Input, KeyDownLastsOneFrameWhileHeldLastsUntilRelease) {
    Input in;
    in.pressKey(Key::Space);
    in.beginFrame(0);
    EXPECT_TRUE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    in.beginFrame(1);
    EXPECT_FALSE(in.keyDown(Key::Space));
    EXPECT_TRUE(in.key(Key::Space));
    in.pressKey(Key::Space);  // a repeat is not a new press
    in.beginFrame(2);
    EXPECT_FALSE(in.keyDown(Key::Space));
    // A release shows as keyUp in the next frame begun, and key() is already false in that same
    // frame.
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
    // Right and up are positive. Opposite keys held together cancel to 0, and arrows mix with
    // WASD: Down with D gives 1 across and -1 up.
    for (const Case& c : std::vector<Case>{{{Key::Right}, 1, 0},
                                           {{Key::A}, -1, 0},
                                           {{Key::Left, Key::Right}, 0, 0},
                                           {{Key::W}, 0, 1},
                                           {{Key::Down, Key::D}, 1, -1}}) {
        // A fresh Input for each case, so no key stays held from the one before.
        Input in;
        for (Key k : c.held) in.pressKey(k);
        in.beginFrame(0);
        EXPECT_EQ(in.axisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(in.axisRaw("Vertical"), c.vertical);
    }
    Input pad;
    pad.setAxis("Horizontal", -0.8f);
    pad.beginFrame(0);
    // The raw axis gives the direction, not the amount: a stick at -0.8 reads as a full -1.
    EXPECT_EQ(pad.axisRaw("Horizontal"), -1);
}

TEST(InputScript, PlaysAtTheGivenFramesAndRoundTripsThroughText) {
    auto s = InputScript::parse("# walk right, jump\n0 down Right\n3 down Space\n4 up Space\n5 press 10 20\n");
    ASSERT_TRUE(s) << s.error();
    // The script played below has gone through parse, serialize and parse again, so a line lost in
    // writing shows up as a missing event.
    auto again = InputScript::parse(s->serialize());
    ASSERT_TRUE(again) << again.error();
    Input in;
    in.setScript(*again);
    in.beginFrame(0);
    EXPECT_TRUE(in.key(Key::Right));
    // The frame number passed in picks the script's lines, not the count of calls: this is the
    // second beginFrame, yet it plays the line for frame 3.
    in.beginFrame(3);
    EXPECT_TRUE(in.keyDown(Key::Space));
    in.beginFrame(5);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), Vec2(10, 20));
}

TEST(InputScript, BadLinesNameTheLine) {
    // In order: a frame that is no number, an unknown key, an unknown command, a missing
    // coordinate, an axis value that is not a number, an unknown pad button, an unknown pad verb
    // and a missing button.
    for (const char* bad : {"x down A", "1 down Nokey", "1 jump", "1 press 3", "2 axis Horizontal nan", "3 pad down Z",
                            "3 pad press A", "3 pad down"}) {
        // A good first line puts the bad one second, so the number in the error has to be counted.
        auto s = InputScript::parse(std::string("0 down A\n") + bad);
        ASSERT_FALSE(s) << bad;
        EXPECT_NE(s.error().find("line 2"), std::string::npos) << s.error();
    }
}

TEST(Input, PadButtonsAreTheirOwnEventsAndScriptLines) {
    auto s = InputScript::parse("0 pad down A\n1 pad up A\n1 pad down DPadLeft\n");
    ASSERT_TRUE(s) << s.error();
    auto again = InputScript::parse(s->serialize());
    ASSERT_TRUE(again) << again.error();
    // Comparing the texts also catches a change that the frames played below would not show.
    EXPECT_EQ(again->serialize(), s->serialize());
    Input in;
    in.setScript(*again);
    in.beginFrame(0);
    EXPECT_TRUE(in.padDown(PadButton::A));
    EXPECT_FALSE(in.keyDown(Key::Space)) << "pad A is not the space bar";
    // Frame 1 has two script lines, and both must take effect in it.
    in.beginFrame(1);
    EXPECT_TRUE(in.padUp(PadButton::A));
    EXPECT_TRUE(in.padDown(PadButton::DPadLeft));
    EXPECT_EQ(in.axisRaw("Horizontal"), -1) << "the D-pad moves like the arrows";
    EXPECT_TRUE(in.navDown(NavDirection::Left));
}

// The device used last: a key, a pad button or stick, a pointer that moves or presses; a
// pointer "move" to where it already is (a replay's closing line) changes nothing.
TEST(Input, TheLastDeviceFollowsTheLastInput) {
    Input in;
    EXPECT_EQ(in.lastDevice(), InputDevice::Pointer);
    in.pressKey(Key::Left);
    in.beginFrame(0);
    EXPECT_EQ(in.lastDevice(), InputDevice::Keyboard);
    // The pointer has not moved yet, so this puts it where it already is and the keyboard stays
    // the last device.
    in.movePointer({0, 0});
    in.beginFrame(1);
    EXPECT_EQ(in.lastDevice(), InputDevice::Keyboard);
    in.setAxis("Horizontal", 0.7f);
    in.beginFrame(2);
    EXPECT_EQ(in.lastDevice(), InputDevice::Gamepad);
    in.movePointer({5, 5});
    in.beginFrame(3);
    EXPECT_EQ(in.lastDevice(), InputDevice::Pointer);
    in.pressPad(PadButton::Start);
    in.beginFrame(4);
    EXPECT_EQ(in.lastDevice(), InputDevice::Gamepad);
}

// A stick steps a menu once as it crosses half way, not every frame it is held.
TEST(Input, TheStickStepsMenusOnCrossingHalfWay) {
    Input in;
    // Half way is 0.5: 0.8 crosses it and steps, 1.0 is still past it and does not, 0.2 falls back
    // below, and so 0.9 steps again.
    const std::pair<float, bool> steps[] = {{0.3f, false}, {0.8f, true}, {1.0f, false}, {0.2f, false}, {0.9f, true}};
    uint64_t frame = 0;
    for (auto [value, stepped] : steps) {
        in.setAxis("Horizontal", value);
        in.beginFrame(frame++);
        EXPECT_EQ(in.navDown(NavDirection::Right), stepped) << value;
    }
    in.setAxis("Vertical", -0.9f);
    in.beginFrame(frame++);
    EXPECT_TRUE(in.navDown(NavDirection::Down));
}

// Actions read their bindings; rebinding the move actions rebinds the axes.
TEST(Input, ActionsAndAxesFollowTheirBindings) {
    Input in;
    EXPECT_FALSE(in.actionDown("jump")) << "an unbound action never fires";
    // A binding is a list of keys, then a list of pad buttons; either may be empty.
    in.bind("jump", {{Key::J}, {PadButton::A}});
    in.bind("move right", {{Key::L}, {}});
    in.pressKey(Key::J);
    // Right is pressed to show that binding "move right" to L replaced the old key and did not add
    // to it.
    in.pressKey(Key::Right);
    in.beginFrame(0);
    EXPECT_TRUE(in.actionDown("jump"));
    EXPECT_EQ(in.axisRaw("Horizontal"), 0) << "Right no longer moves";
    in.pressKey(Key::L);
    in.beginFrame(1);
    // J is still held from frame 0: actionDown is true only in the frame of the press, action for
    // as long as it is held.
    EXPECT_FALSE(in.actionDown("jump"));
    EXPECT_TRUE(in.action("jump"));
    EXPECT_EQ(in.axisRaw("Horizontal"), 1);
    // J and Right are held too, but only L went down in this frame.
    EXPECT_EQ(in.firstKeyDown(), Key::L);
}

}  // namespace
