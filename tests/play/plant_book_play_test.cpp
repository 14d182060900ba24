// The plant book as a player uses it, from recorded pointer input fed to the runtime as a
// replay is: the HUD button opens the book, every spread is turned by dragging a page
// corner (and one turned back), a locked page's hint button asks, YES shows the desktop test
// advertisement, which is watched until its Close button and closed; then the page shows the
// hint and the plant registry holds it.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ui/popup_dialogue.h"
#include "tests/play/plant_book_scene.h"

using namespace engine;
using book_test::BookScene;

namespace {

// Writes pointer input into a script at design points (output pixels, y down, at the design
// size), frame after frame.
struct Recorder {
    InputScript script;
    uint64_t frame = 0;

    static Vec2 screen(Vec2 design) { return {design.x, kDesignHeight - design.y}; }
    void click(Vec2 at) {
        script.add(frame, InputEvent::ofPointer(InputEvent::Type::PointerMove, screen(at)));
        script.add(frame + 1, InputEvent::ofPointer(InputEvent::Type::PointerDown, screen(at)));
        script.add(frame + 2, InputEvent::ofPointer(InputEvent::Type::PointerUp, screen(at)));
        frame += 4;
    }
    void drag(Vec2 from, Vec2 to, int steps = 16) {
        script.add(frame, InputEvent::ofPointer(InputEvent::Type::PointerMove, screen(from)));
        script.add(frame + 1, InputEvent::ofPointer(InputEvent::Type::PointerDown, screen(from)));
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / steps;
            Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            script.add(frame + 1 + static_cast<uint64_t>(i),
                       InputEvent::ofPointer(InputEvent::Type::PointerMove, screen(p)));
        }
        script.add(frame + 2 + static_cast<uint64_t>(steps),
                   InputEvent::ofPointer(InputEvent::Type::PointerUp, screen(to)));
        frame += 3 + static_cast<uint64_t>(steps);
    }
    // Marks the frame after `frames` more of waiting; returns it.
    uint64_t wait(int frames) { return frame += static_cast<uint64_t>(frames); }
};

// Where things are on the design canvas.
const Vec2 kBookButton{994, 690};
const Vec2 kRightCorner{1200, 90}, kLeftCorner{135, 660};
const Vec2 kLeftHintButton{394.5f, 195};
const Vec2 kPopupYes{817, 235};
const Vec2 kAdClose{1230, 690};

}  // namespace

TEST(PlantBookPlay, TurnEveryPageThenWatchAnAdvertisementForALockedPlantsHint) {
    BookScene s;
    ASSERT_FALSE(s.layer->activeSelf()) << "the book is hidden until the HUD opens it";
    Recorder r;
    r.frame = s.rt->clock().frameCount() + 2;
    r.click(kBookButton);
    uint64_t opened = r.wait(5);
    uint64_t turned[6];
    for (int i = 0; i < 4; ++i) {
        r.drag(kRightCorner, {260, 140});
        turned[i] = r.wait(45);
    }
    r.drag(kLeftCorner, {1150, 600});
    turned[4] = r.wait(45);
    r.drag(kRightCorner, {300, 400});
    turned[5] = r.wait(45);
    r.click(kLeftHintButton);
    uint64_t asked = r.wait(20);  // the player reads the question
    r.click(kPopupYes);
    uint64_t watching = r.wait(150);  // the 2 s advertisement runs to its end
    r.click(kAdClose);
    uint64_t done = r.wait(10);
    s.rt->input().setScript(r.script);
    int crossings = 0;  // the page-turn sound's cue
    s.book->spineCrossed.add([&] { ++crossings; });

    auto runTo = [&](uint64_t frame) {
        while (s.rt->clock().frameCount() < frame) s.rt.frames(1);
    };
    runTo(opened);
    ASSERT_TRUE(s.layer->activeInHierarchy()) << "the HUD's book button opened the book";
    EXPECT_EQ(s.book->page, 0);
    EXPECT_TRUE(s.shown(s.page("RightPage", "Grass")));

    const int pages[] = {2, 4, 6, 8, 6, 8};
    for (int i = 0; i < 6; ++i) {
        runTo(turned[i]);
        EXPECT_EQ(s.book->page, pages[i]) << "after drag " << i;
        EXPECT_FALSE(s.book->busy());
    }
    EXPECT_EQ(crossings, 6) << "each drag crossed the spine once";
    PlantOnePage* wheat = s.page("LeftPage", "Wheat");
    ASSERT_TRUE(s.shown(wheat));
    EXPECT_TRUE(s.shown(wheat->plantHintButton.get()));
    EXPECT_FALSE(s.shown(wheat->plantHintLabel.get()));

    runTo(asked);
    ASSERT_NE(PopupDialogue::Instance()->lastPopup(), nullptr) << "the hint button asks first";
    EXPECT_EQ(PopupDialogue::Instance()->lastPopup()->getComponent<PopupDialogue>()->text->getText(),
              "Do you want to watch ads to get a hint?");

    runTo(watching);
    EXPECT_TRUE(s.rt.logs.contains("pop up for hint"));
    SceneObject* card = s.rt->findPath("TestAdvertisement");
    ASSERT_NE(card, nullptr) << "the test advertisement is on screen";
    SceneObject* close = s.rt->findPath("TestAdvertisement/Close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->activeInHierarchy()) << "watched to its end, it may be closed";

    runTo(done);
    EXPECT_EQ(s.rt->findPath("TestAdvertisement"), nullptr) << "closed by its Close button";
    EXPECT_TRUE(s.plants->isPlantHinted("Wheat"));
    EXPECT_TRUE(s.shown(wheat->plantHintLabel.get())) << "the page shows its hint";
    EXPECT_FALSE(s.shown(wheat->plantHintButton.get()));
    EXPECT_EQ(wheat->plantHintLabel->getText(), "Something sharp swings where people work the soil.");
    EXPECT_FALSE(s.plants->isPlantHinted("Lotus")) << "only the plant asked for";
}
