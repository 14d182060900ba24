// The plant book as a player uses it, from recorded pointer input fed to the runtime as a
// replay is: the HUD button opens the book, every spread is turned by dragging a page
// corner (and one turned back), a locked page's hint button asks, YES shows the desktop test
// advertisement, which is watched until its Close button and closed; then the page shows the
// hint and the plant registry holds it.

#include <string>

#include <gtest/gtest.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ui/hud_controller.h"
#include "game/ui/modal_pause.h"
#include "game/ui/popup_dialogue.h"
#include "game/world/player_movement.h"
#include "tests/play/plant_book_scene.h"

using namespace game;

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
    EXPECT_EQ(s.book->page, 1);
    EXPECT_TRUE(s.shown(s.page("LeftPage", "Grass")));
    EXPECT_TRUE(s.shown(s.page("RightPage", "Blossom")));

    const int pages[] = {3, 5, 7, 7, 5, 7};  // a fourth turn right finds no spread beyond the last
    for (int i = 0; i < 6; ++i) {
        runTo(turned[i]);
        EXPECT_EQ(s.book->page, pages[i]) << "after drag " << i;
        EXPECT_FALSE(s.book->busy());
    }
    EXPECT_EQ(crossings, 5) << "each drag that turned crossed the spine once";
    PlantOnePage* vine = s.page("LeftPage", "CliffVine");
    ASSERT_TRUE(s.shown(vine));
    EXPECT_TRUE(s.shown(vine->plantHintButton.get()));
    EXPECT_FALSE(s.shown(vine->plantHintLabel.get()));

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
    EXPECT_TRUE(s.plants->isPlantHinted("CliffVine"));
    EXPECT_TRUE(s.shown(vine->plantHintLabel.get())) << "the page shows its hint";
    EXPECT_FALSE(s.shown(vine->plantHintButton.get()));
    EXPECT_EQ(vine->plantHintLabel->getText(), "Something with wings might carry a seed up high.");
    EXPECT_FALSE(s.plants->isPlantHinted("Lotus")) << "only the plant asked for";
}

// The open book stops the game: the arrow keys turn its pages and the seed standing under it
// stays where it is. A hint popup and the test advertisement over it still work (the ad
// counts real seconds), and the game runs again only once both the ad and the book are gone.
TEST(PlantBookPlay, TheOpenBookHoldsTheGameWhileItsKeysTurnThePages) {
    BookScene s;
    SceneLoader loader(*s.rt, s.rt.registry);
    LoadResult world = loader.loadSceneFile(testing_support::testDataDir() / "world" / "seed_scene.json");
    ASSERT_TRUE(world.ok) << (world.errors.empty() ? "" : world.errors.front());
    SceneObject* seed = s.rt->findObject("Seed");
    ASSERT_NE(seed, nullptr);
    s.rt.frames(60);  // the seed lands
    HUDController* hud = s.rt->findFirst<HUDController>();
    ASSERT_NE(hud, nullptr);
    auto holdKey = [&](Key key, int frames) {
        s.rt->input().pressKey(key);
        s.rt.frames(frames);
        s.rt->input().releaseKey(key);
        s.rt.frames(1);
    };

    hud->ShowBook();
    s.rt.frames(1);
    EXPECT_EQ(s.rt->clock().timeScale(), 0.0f);
    float x = seed->position().x;
    EXPECT_EQ(s.book->page, 1) << "open on the first two plants";
    holdKey(Key::Left, 40);
    EXPECT_EQ(s.book->page, 1) << "nothing before the first spread";
    holdKey(Key::Right, 40);
    EXPECT_EQ(s.book->page, 3) << "Right turned a page";
    holdKey(Key::Right, 40);
    holdKey(Key::Left, 40);
    EXPECT_EQ(s.book->page, 3) << "and Left turned it back";
    EXPECT_EQ(seed->position().x, x) << "the seed under the book did not walk";

    // A locked plant's hint: the question, YES, the advertisement watched and closed.
    s.book->page = 3;
    s.book->refresh();
    PlantOnePage* wheat = s.page("RightPage", "Wheat");
    ASSERT_TRUE(s.shown(wheat));
    wheat->clickHintButton();
    s.rt.frames(2);
    SceneObject* popup = PopupDialogue::Instance()->lastPopup();
    ASSERT_NE(popup, nullptr);
    popup->getComponent<PopupDialogue>()->yesButton->click();
    s.rt.frames(200);  // the 2 s advertisement runs out on real time while game time stands still
    SceneObject* close = s.rt->findPath("TestAdvertisement/Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->activeInHierarchy()) << "the ad counted down while the game was stopped";
    close->getComponent<Button>()->click();
    s.rt.frames(2);
    EXPECT_EQ(s.rt->findPath("TestAdvertisement"), nullptr);
    EXPECT_TRUE(s.plants->isPlantHinted("Wheat"));
    EXPECT_EQ(s.rt->clock().timeScale(), 0.0f) << "the book is still open";
    EXPECT_EQ(seed->position().x, x);

    hud->HideBook();
    s.rt.frames(1);
    EXPECT_EQ(s.rt->clock().timeScale(), 1.0f);
    EXPECT_EQ(s.rt->system<ModalPause>()->openCount(), 0u);
    holdKey(Key::Right, 30);
    EXPECT_GT(seed->position().x, x + 0.5f) << "closed, the seed walks again";
    EXPECT_EQ(s.book->page, 3) << "a hidden book takes no keys";
}

// However the book goes away, it does not leave the game stopped; a popup still open over
// it keeps the game stopped until it closes too.
TEST(PlantBookPlay, ABookHiddenOrDestroyedWithoutClosingLetsTheGameRun) {
    BookScene s;
    HUDController* hud = s.rt->findFirst<HUDController>();
    ASSERT_NE(hud, nullptr);
    hud->ShowBook();
    s.rt.frames(1);
    ASSERT_EQ(s.rt->clock().timeScale(), 0.0f);
    s.layer->setActive(false);  // hidden by other code
    s.rt.frames(1);
    EXPECT_EQ(s.rt->clock().timeScale(), 1.0f);

    hud->ShowBook();
    s.layer->parent()->setActive(false);  // its parent hidden: the book's object stays "on"
    s.rt.frames(1);
    EXPECT_EQ(s.rt->clock().timeScale(), 1.0f);
    s.layer->parent()->setActive(true);

    hud->ShowBook();
    s.book->page = 8;
    s.book->refresh();
    s.page("LeftPage", "Wheat")->clickHintButton();
    s.rt.frames(1);
    SceneObject* popup = PopupDialogue::Instance()->lastPopup();
    ASSERT_NE(popup, nullptr);
    s.rt->destroy(s.layer);
    s.rt.frames(2);
    EXPECT_EQ(s.rt->clock().timeScale(), 0.0f) << "the popup still holds the game";
    popup->getComponent<PopupDialogue>()->noButton->click();
    s.rt.frames(2);
    EXPECT_EQ(s.rt->clock().timeScale(), 1.0f);
}
