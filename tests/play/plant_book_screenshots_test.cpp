// Offscreen pictures of the plant book for a person to look at: open on an unlocked page,
// on a hinted and a locked one, and a page turn half-way. The checks are what each picture
// must at least show: a silhouette for a plant not yet grown, its colours once it is, and
// during a turn the page underneath uncovered beyond the fold.

#include <string>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/localization/translator.h"
#include "game/ui/hud_controller.h"
#include "tests/play/plant_book_scene.h"
#include "tests/support/screenshots.h"

using namespace game;

using namespace engine;
using book_test::BookScene;

namespace {

Color at(const PixelBuffer& px, Vec2 design) {
    return px.at(static_cast<int>(design.x), static_cast<int>(kDesignHeight - design.y));
}

// The middle of the right page's picture, in design pixels (the left one's is at x 394.5): the
// book spans 122..1212 x 77..697.
constexpr float kPictureY = 697 - 272;
constexpr float kRightPageX = 939.5f;

}  // namespace

TEST(PlantBookScreenshots, OpenOnUnlockedHintedAndLockedPagesAndHalfWayThroughATurn) {
    BookScene s;
    s.plants->unlockPlant("Grass");
    s.plants->showPlantHint("Blossom");
    s.plants->unlockPlant("Root");
    s.plants->unlockPlant("Fern");
    s.plants->showPlantHint("Fern");  // unlocked wins
    HUDController* hud = s.rt->findFirst<HUDController>();
    ASSERT_NE(hud, nullptr);
    hud->ShowBook();
    s.rt.frames(2);

    PixelBuffer first = testing_support::saveScreenshot(*s.renderer, "plant_book_unlocked");
    EXPECT_TRUE(s.shown(s.page("LeftPage", "Grass"))) << "the book opens on the first plant";
    EXPECT_TRUE(s.shown(s.page("RightPage", "Blossom")));

    s.book->page = 2;
    s.book->refresh();
    s.rt.frames(1);
    PixelBuffer hintedAndLocked = testing_support::saveScreenshot(*s.renderer, "plant_book_hinted_and_locked");
    PlantOnePage* blossom = s.page("LeftPage", "Blossom");
    PlantOnePage* lotus = s.page("RightPage", "Lotus");
    ASSERT_TRUE(s.shown(blossom) && s.shown(lotus));
    EXPECT_TRUE(s.shown(blossom->plantHintLabel.get()));
    EXPECT_FALSE(s.shown(blossom->plantHintButton.get()));
    EXPECT_TRUE(s.shown(lotus->plantHintButton.get()));

    s.book->page = 5;
    s.book->refresh();
    s.rt.frames(1);
    PixelBuffer unlocked = testing_support::saveScreenshot(*s.renderer, "plant_book_unlocked_spread");
    EXPECT_TRUE(s.shown(s.page("RightPage", "Fern")->plantDescriptionLabel.get()));

    // Silhouettes are black; grown plants are not. Sampled on parts of the drawings.
    auto dark = [](Color c) { return c.r < 0.1f && c.g < 0.1f && c.b < 0.1f; };
    int blackOnLocked = 0, blackOnUnlocked = 0;
    for (float dx = -120; dx <= 120; dx += 8)
        for (float dy = -120; dy <= 120; dy += 8) {
            blackOnLocked += dark(at(hintedAndLocked, {kRightPageX + dx, kPictureY + dy})) ? 1 : 0;
            blackOnUnlocked += dark(at(unlocked, {kRightPageX + dx, kPictureY + dy})) ? 1 : 0;
        }
    EXPECT_GT(blackOnLocked, 60) << "the locked lotus is a silhouette";
    EXPECT_EQ(blackOnUnlocked, 0) << "the grown fern shows its colours";

    // Half-way through a turn from the spread 2 | 3 to 4 | 5: the leaf's edge at 760, its fold
    // at 986; beyond the fold the fern (5) is uncovered, the leaf's back (4, the roots) lies
    // folded over the middle, and the wheat (3) still shows next to the spine.
    s.plants->showPlantHint("Wheat");
    s.book->page = 3;
    s.book->refresh();
    ASSERT_TRUE(s.book->beginDrag(PageSide::Right, {1205, 90}));
    s.book->dragTo({760, 260});
    s.rt.frames(1);
    PixelBuffer turning = testing_support::saveScreenshot(*s.renderer, "plant_book_turn_half_way");
    EXPECT_TRUE(s.book->dragging());
    EXPECT_TRUE(s.shown(s.page("RightPage", "Fern")));
    EXPECT_TRUE(s.shown(s.page("LeafFront", "Wheat")));
    EXPECT_TRUE(s.shown(s.page("LeafBack", "Root")));
    int fernGreen = 0, rootSoil = 0;
    for (float x = 995; x <= 1070; x += 5)  // beyond the fold: the fern underneath
        for (float y = 310; y <= 510; y += 5) {
            Color c = at(turning, {x, y});
            fernGreen += c.g > c.r + 0.1f && c.g > c.b + 0.1f ? 1 : 0;
        }
    for (float x = 870; x <= 970; x += 5)  // the leaf's back: the roots' soil in its colours
        for (float y = 300; y <= 460; y += 5) {
            Color c = at(turning, {x, y});
            rootSoil += c.r > 0.4f && c.r > c.g + 0.08f && c.g > c.b ? 1 : 0;
        }
    EXPECT_GT(fernGreen, 20);
    EXPECT_GT(rootSoil, 200);
    // Blank paper on each of the three parts: the front by the spine, the back, the page beyond.
    auto paper = [](Color c) { return c.r > 0.85f && c.g > 0.8f && c.b > 0.7f && c.r > c.b; };
    for (Vec2 p : {Vec2{712, 655}, Vec2{800, 655}, Vec2{1160, 655}})
        EXPECT_TRUE(paper(at(turning, p))) << "paper at " << p.x;
    // The leaf's back bends into the fold: no print of either page in the strip just before
    // it, so the lines of the back and of the page beyond never run into each other.
    int inkByTheFold = 0;
    for (float x = 973; x <= 982; x += 1)
        for (float y = 90; y <= 690; y += 2) {
            Color c = at(turning, {x, y});
            inkByTheFold += c.r < 0.55f || !(c.r >= c.g && c.g >= c.b) ? 1 : 0;
        }
    EXPECT_EQ(inkByTheFold, 0);
    s.book->dragTo({1205, 90});
    s.book->release();
    s.rt.frames(40);

    // A quarter and three quarters of a right turn, and a left turn half-way, for a person to
    // look at; each lays the leaf over exactly the part of the spread it has uncovered.
    struct Pose {
        PageSide side;
        Vec2 from, to;
        const char* name;
    };
    const Pose poses[] = {
        {PageSide::Right, {1205, 90}, {940, 200}, "plant_book_turn_quarter"},
        {PageSide::Right, {1205, 90}, {395, 200}, "plant_book_turn_three_quarters"},
        {PageSide::Left, {130, 660}, {575, 560}, "plant_book_turn_left_half_way"},
    };
    for (const Pose& pose : poses) {
        ASSERT_TRUE(s.book->beginDrag(pose.side, pose.from)) << pose.name;
        s.book->dragTo(pose.to);
        s.rt.frames(1);
        testing_support::saveScreenshot(*s.renderer, pose.name);
        s.book->dragTo(pose.from);
        s.book->release();
        s.rt.frames(40);
        EXPECT_EQ(s.book->page, 3) << pose.name << ": the leaf fell back";
    }

    Translator::Instance()->SetDisplayLanguage(Translator::kChineseIndex);
    s.book->page = 5;
    s.book->refresh();
    s.rt.frames(30);
    testing_support::saveScreenshot(*s.renderer, "plant_book_chinese");

    // Every plant grown: each spread in its colours, for a person to look the pictures over.
    Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
    for (const char* plant : {"Grass", "Blossom", "Lotus", "Wheat", "Root", "Fern", "CliffVine", "Flower"})
        s.plants->unlockPlant(plant);
    for (int spread = 1; spread <= 7; spread += 2) {
        s.book->page = spread;
        s.book->refresh();
        s.rt.frames(1);
        testing_support::saveScreenshot(*s.renderer, "plant_book_grown_" + std::to_string(spread));
    }
}
