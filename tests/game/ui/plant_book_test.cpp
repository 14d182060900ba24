// The plant book's pages: the three looks read from the plant registry, the controller that
// shows one page per image, and the hint flow's answers from the global ad network.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/component_registry.h"
#include "engine/platform/ad_networks.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/ads/ads_manager.h"
#include "game/ads/china_ads_manager.h"
#include "game/core/event_pool.h"
#include "game/save/plant_manager.h"
#include "game/ui/dialogues.h"
#include "game/ui/plant_book.h"
#include "game/ui/popup_dialogue.h"
#include "tests/game/ui/narration_fixture.h"

using namespace game;

using namespace engine;

namespace {

// Checks that a plant book page shows the state its plant has in PlantManager, and which ad
// answers may change that state. PageImage builds the pages and their controller by hand under the
// game scene's canvas, and lookOf() reduces a page's picture colour, texts and button to one of
// these three looks. The tests change the registry or go through the hint button and its popup,
// then call the page's ad callbacks themselves, since BookScene's network is scripted not to fill.
// A page reads the registry when it is refreshed, so a changed state shows only after init(), a
// granted hint or the update event.
enum class Look { Unlocked, Hinted, Locked };

// One controller holding a page per plant, built like the book's page images.
struct PageImage {
    // Needs a loaded scene with a MainCanvas to hang the image under. The order of plants becomes
    // the page index used by both pages and the controller.
    PageImage(Runtime& rt, const char* name, const std::vector<std::string>& plants) {
        SceneObject* o = rt.createObject(name, rt.findObject("MainCanvas"));
        for (const std::string& plant : plants) {
            // The object carries the plant's name because the page takes its plantName from its
            // object when it starts.
            SceneObject* p = rt.createObject(plant, o);
            auto* page = p->addComponent<PlantOnePage>();
            page->plantImage = rt.createObject("Picture", p)->addComponent<Image>();
            page->plantDescriptionLabel = rt.createObject("Description", p)->addComponent<RichLabel>();
            page->plantHintLabel = rt.createObject("Hint", p)->addComponent<RichLabel>();
            page->plantHintButton = rt.createObject("HintButton", p)->addComponent<Button>();
            pages.push_back(page);
        }
        // Added last: the controller collects its child pages at creation, so a page made after
        // this line would be missing from the book.
        controller = o->addComponent<PlantPagesController>();
    }
    std::vector<PlantOnePage*> pages;
    PlantPagesController* controller = nullptr;
};

// Accepts just the three complete combinations. A black picture alone is not enough to tell Hinted
// from Locked, so the two texts and the button are compared as well.
Look lookOf(PlantOnePage* p) {
    bool black = p->plantImage->color == Color::black();
    bool desc = p->plantDescriptionLabel->object().activeSelf();
    bool hint = p->plantHintLabel->object().activeSelf();
    bool button = p->plantHintButton->object().activeSelf();
    if (!black && desc && !hint && !button) return Look::Unlocked;
    if (black && !desc && hint && !button) return Look::Hinted;
    if (black && !desc && !hint && button) return Look::Locked;
    ADD_FAILURE() << "a mixed look: black " << black << " description " << desc << " hint " << hint << " button "
                  << button;
    // The failure is already recorded above. This value only lets the caller carry on.
    return Look::Locked;
}

// The game scene (its canvas takes the popups) with a scripted network that never fills,
// so that nothing but the test's own calls answers the pages.
struct BookScene : narration_test::GameScene {
    // The base fixture has loaded the scene and run a frame before this body, so the canvas and
    // the managers are there to be used.
    BookScene() {
        AdScript script;
        script.scripted = true;
        script.fill = false;
        // Together with fill = false this keeps the network from answering during the few frames a
        // test runs.
        script.loadDelay = 1000;
        rt->addSystem<ScriptedAdNetwork>(*rt, script);
        plants = PlantManager::Instance();
    }
    PlantManager* plants = nullptr;
};

const std::vector<std::string> kPlants{"Grass", "Fern", "Lotus"};

}  // namespace

TEST(PlantOnePage, ShowsTheLookOfItsPlantsStateAndAnUnlockedPlantWinsOverAHint) {
    struct Case {
        bool unlocked, hinted;
        Look look;
    };
    const Case cases[] = {{false, false, Look::Locked},
                          {false, true, Look::Hinted},
                          {true, false, Look::Unlocked},
                          {true, true, Look::Unlocked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << " hinted " << c.hinted);
        // A new scene for each case, so an unlock or hint from the previous row does not carry
        // over.
        BookScene s;
        PageImage image(*s.rt, "Page", {"Fern"});
        s.rt.frames(1);
        PlantOnePage* page = image.pages[0];
        EXPECT_EQ(page->plantName, "Fern") << "named after its object";
        // The registry changes after the page has started, so init() has to read it afresh. With
        // both flags set, the unlocked look must win.
        if (c.unlocked) s.plants->unlockPlant("Fern");
        if (c.hinted) s.plants->showPlantHint("Fern");
        page->init();
        EXPECT_EQ(lookOf(page), c.look);
    }
}

TEST(PlantPagesController, ShowsOnlyTheAskedPageAndNothingForAnIndexItDoesNotHave) {
    BookScene s;
    PageImage image(*s.rt, "Page", kPlants);
    // Collected at creation: a page made afterwards is not one of the book's.
    s.rt->createObject("Late", &image.controller->object())->addComponent<PlantOnePage>();
    s.rt.frames(1);
    // Three pages, not four: the one named Late is a child of the same object but came after the
    // collection.
    ASSERT_EQ(image.controller->collectedPages().size(), kPlants.size());
    s.plants->unlockPlant("Fern");
    // Indices 1, 0 and 2 move both ways, so the page shown before must be switched off each time.
    // Then -1, 3 (one past the end) and -3 must leave all three pages off.
    for (int index : {1, 0, 2, -1, 3, -3}) {
        SCOPED_TRACE(index);
        image.controller->init(index);
        for (int i = 0; i < static_cast<int>(kPlants.size()); ++i)
            EXPECT_EQ(image.pages[static_cast<size_t>(i)]->object().activeSelf(), i == index);
    }
    image.controller->init(1);
    EXPECT_EQ(lookOf(image.pages[1]), Look::Unlocked) << "the shown page refreshes";
}

TEST(PlantOnePage, TheHintButtonAsksFirstAndYesHandsThePlantAndThePageToTheBroker) {
    BookScene s;
    PageImage image(*s.rt, "Page", kPlants);
    s.rt.frames(1);
    PlantOnePage* lotus = image.pages[2];
    lotus->init();
    ASSERT_EQ(lookOf(lotus), Look::Locked);
    lotus->plantHintButton->click();
    SceneObject* popup = PopupDialogue::Instance()->lastPopup();
    ASSERT_NE(popup, nullptr);
    auto* ask = popup->getComponent<PopupDialogue>();
    EXPECT_EQ(ask->text->getText(), "Do you want to watch ads to get a hint?");
    EXPECT_EQ(ask->yesButton->object().getComponentInChildren<RichLabel>(true)->getText(), "YES");
    // The click has only opened the question. The request counts as running once yes is pressed.
    EXPECT_FALSE(lotus->hintRunning());
    ask->yesButton->click();
    EXPECT_TRUE(s.rt.logs.contains("pop up for hint"));
    EXPECT_TRUE(lotus->hintRunning());
    EXPECT_EQ(ChinaAdsManager::Instance()->plantName, "Lotus");
    // Which region applies is fixed by AdsManager::isChina, so the expected log line follows it
    // and the test holds for either value.
    EXPECT_TRUE(s.rt.logs.contains(AdsManager::isChina ? "is in china" : "is not in china"));
}

TEST(PlantOnePage, OnlyAWatchedRewardedAdAskedForHereGivesTheHint) {
    BookScene s;
    PageImage image(*s.rt, "Page", kPlants);
    s.rt.frames(1);
    PlantOnePage* fern = image.pages[1];
    fern->init();
    const std::string unit = AdsManager::Instance()->_unitId;
    // Goes through the button, the popup and yes, because that path marks the request as running,
    // and a completion without it earns nothing. A failing ASSERT here leaves only the lambda, not
    // the test.
    auto ask = [&] {
        fern->plantHintButton->click();
        PopupDialogue::Instance()->lastPopup()->getComponent<PopupDialogue>()->yesButton->click();
        ASSERT_TRUE(fern->hintRunning());
    };
    struct Case {
        const char* what;
        bool asked;
        std::string placement;
        AdsShowCompletionState state;
    };
    // Each row breaks one of three conditions: the right placement, a completed view, and a
    // request made from this page. The others hold, so a missing check would show up as a hint
    // given.
    const Case nothing[] = {
        {"another placement", true, "Interstitial_Android", AdsShowCompletionState::COMPLETED},
        {"skipped", true, unit, AdsShowCompletionState::SKIPPED},
        {"never asked", false, unit, AdsShowCompletionState::COMPLETED},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.what);
        if (c.asked) ask();
        fern->OnAdsShowComplete(c.placement, c.state);
        // An unrewarded completion also ends the request, and the page stays Locked, so its button
        // is there for the next row to click.
        EXPECT_FALSE(fern->hintRunning());
        EXPECT_FALSE(s.plants->isPlantHinted("Fern"));
        EXPECT_EQ(lookOf(fern), Look::Locked);
    }
    EXPECT_FALSE(s.rt.logs.contains("Ovra Ads Rewarded Ad Completed"));

    ask();
    // A NOT_READY failure ends the request without a reward, unlike the ALREADY_SHOWING refusal
    // further down, which keeps it running.
    fern->OnAdsShowFailure(unit, AdsShowError::NOT_READY, "no video");
    EXPECT_TRUE(s.rt.logs.contains(LogLevel::Error, "Ovra Ads Show Failed: NOT_READY - no video"));
    EXPECT_FALSE(fern->hintRunning());
    EXPECT_FALSE(s.plants->isPlantHinted("Fern"));

    fern->OnAdsShowStart(unit);
    fern->OnAdsShowClick(unit);
    EXPECT_TRUE(s.rt.logs.contains("Ovra Ads Start show."));
    EXPECT_TRUE(s.rt.logs.contains("Ovra Ads  show click."));

    ask();
    // A second request refused while the first is on its way leaves the first's reward.
    fern->OnAdsShowFailure(unit, AdsShowError::ALREADY_SHOWING, "an advertisement is already on its way");
    EXPECT_TRUE(fern->hintRunning());
    // All three conditions hold now, so the plant is hinted, the page refreshes itself and the
    // request ends.
    fern->OnAdsShowComplete(unit, AdsShowCompletionState::COMPLETED);
    EXPECT_TRUE(s.rt.logs.contains("Ovra Ads Rewarded Ad Completed"));
    EXPECT_TRUE(s.plants->isPlantHinted("Fern"));
    EXPECT_EQ(lookOf(fern), Look::Hinted);
    EXPECT_FALSE(fern->hintRunning());
}

TEST(PlantOnePage, TwoPagesOfOnePlantBothShowTheHintTheOtherWhenNextAskedFor) {
    BookScene s;
    PageImage left(*s.rt, "Left", kPlants);
    PageImage right(*s.rt, "Right", kPlants);
    s.rt.frames(1);
    left.controller->init(0);
    right.controller->init(0);
    PlantOnePage* asking = left.pages[0];
    PlantOnePage* other = right.pages[0];
    asking->plantHintButton->click();
    PopupDialogue::Instance()->lastPopup()->getComponent<PopupDialogue>()->yesButton->click();
    // The callback reaches only the page that asked. The other shares the registry entry but keeps
    // its old look until its controller shows it again.
    asking->OnAdsShowComplete(AdsManager::Instance()->_unitId, AdsShowCompletionState::COMPLETED);
    EXPECT_EQ(lookOf(asking), Look::Hinted) << "the page that asked refreshes at once";
    EXPECT_EQ(lookOf(other), Look::Locked);
    right.controller->init(0);
    EXPECT_EQ(lookOf(other), Look::Hinted);

    // The China path's grant: the event refreshes every page that has started.
    s.plants->showPlantHint("Lotus");
    EventPool::Trigger("updatePlant");
    EXPECT_EQ(lookOf(left.pages[2]), Look::Hinted);
    EXPECT_EQ(lookOf(right.pages[2]), Look::Hinted);
}
