// The trigger registry and the plant registry, with their saved state.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "engine/content/component_registry.h"
#include "engine/ui/label.h"
#include "game/save/game_trigger.h"
#include "game/save/plant_manager.h"
#include "game/save/serialized_game.h"
#include "game/save/triggers_manager.h"
#include "tests/support/test_runtime.h"

using namespace game;

using testing_support::TestRuntime;

namespace {

// A hazard-like trigger: repeats its change and marks itself, as the game's hazards do.
struct MarkingTrigger : GameTrigger {
    // Stays null unless a test sets it, so a trigger added straight through addComponent records
    // nothing until it is given the list.
    std::vector<std::string>* fired = nullptr;
    bool fail = false;
    std::function<void()> change;  // the world change this trigger makes
    void trigger() override {
        // The failure comes before everything else, so a failing trigger is neither recorded nor
        // marked, and its change is not made.
        if (fail) throw std::runtime_error("replay failed");
        if (fired) fired->push_back(object().name());
        if (change) change();
        // Marking comes last, so whatever the change registers or activates is already in place
        // when this trigger's own mark is set.
        TriggersManager::Instance()->trigger(this);
    }
};

struct TriggersTest : ::testing::Test {
    TestRuntime rt;
    std::vector<std::string> fired;
    // Adds the trigger to a new object of the given name. The tests query the registry right after
    // this without running a frame, so they rely on registration happening inside the call. The if
    // constexpr is needed because the base GameTrigger has no fired list to point at.
    template <class T = MarkingTrigger>
    T* place(const std::string& name) {
        auto* t = rt->createObject(name)->addComponent<T>();
        if constexpr (std::is_same_v<T, MarkingTrigger>) t->fired = &fired;
        return t;
    }
    // Fills the two lists directly instead of going through a dictionary, so a test decides the
    // exact order of the keys and can pass lists that are present but empty.
    static SerializedGame recordWith(std::vector<std::string> keys, std::vector<bool> values) {
        SerializedGame g;
        g.isTriggered.Keys = std::move(keys);
        g.isTriggered.Values = std::move(values);
        return g;
    }
};

TEST_F(TriggersTest, ADuplicateNameLogsAnErrorAndTheSecondTriggerReplacesTheFirstWithItsMarkCleared) {
    auto* first = place("Insect");
    TriggersManager::Instance()->trigger(first);
    auto* second = place("Insect");
    EXPECT_TRUE(rt.logs.contains(engine::LogLevel::Error, "trigger name duplicated Insect"));
    EXPECT_EQ(TriggersManager::Instance()->registered("Insect"), second);
    EXPECT_FALSE(TriggersManager::Instance()->IsTriggered(second));
}

TEST_F(TriggersTest, BaseTriggerLogsItsNameWhichDefaultsToTheObjectName) {
    auto* t = place<GameTrigger>("Chestnut");
    auto* named = place<GameTrigger>("Bird");
    // Set after the object was created and registered as "Bird", so the name in the log is read
    // when trigger() runs and not when the trigger registers.
    named->triggerName = "the bird";
    t->trigger();
    named->trigger();
    EXPECT_TRUE(rt.logs.contains(engine::LogLevel::Info, "trigger Chestnut"));
    EXPECT_TRUE(rt.logs.contains(engine::LogLevel::Info, "trigger the bird"));
    EXPECT_FALSE(TriggersManager::Instance()->IsTriggered(t));  // the base does not mark
}

TEST_F(TriggersTest, MarksFollowTriggerAndUnknownNamesThrow) {
    auto* t = place("Hoe");
    EXPECT_FALSE(TriggersManager::Instance()->IsTriggered(t));
    TriggersManager::Instance()->trigger(t);
    EXPECT_TRUE(TriggersManager::Instance()->IsTriggered(t));
    auto* stray = rt->createObject("Stray");
    // This must come before addComponent: on an active object the trigger would register, and the
    // lookup below would find it instead of throwing.
    stray->setActive(false);  // not created, so never registered
    auto* unregistered = stray->addComponent<MarkingTrigger>();
    EXPECT_THROW(TriggersManager::Instance()->IsTriggered(unregistered), std::out_of_range);
}

TEST_F(TriggersTest, LoadReplaysSetMarksInRegistrationOrderAndDropsUnknownNames) {
    place("Water");
    place("Insect");
    place("Bird");
    // The record lists Insect before Water, but Water was placed first and so fires first. Ghost
    // has no trigger and is dropped, and Bird's false mark causes no replay.
    SerializedGame g = recordWith({"Insect", "Ghost", "Water", "Bird"}, {true, true, true, false});
    g.isGameFinished = true;
    TriggersManager::Instance()->Load(g);
    EXPECT_EQ(fired, (std::vector<std::string>{"Water", "Insect"}));
    EXPECT_TRUE(TriggersManager::Instance()->isGameFinished);

    SerializedGame out;
    TriggersManager::Instance()->Save(out);
    EXPECT_EQ(*out.isTriggered.Keys, (std::vector<std::string>{"Water", "Insect", "Bird"}));
    EXPECT_EQ(*out.isTriggered.Values, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(out.isGameFinished);

    // Both lists are present but empty, which loads without error. The finished flag is false
    // here, so this load has to clear the true left by the one before.
    SerializedGame notFinished = recordWith({}, {});
    TriggersManager::Instance()->Load(notFinished);
    EXPECT_FALSE(TriggersManager::Instance()->isGameFinished);
}

// A replayed change may open parts of the world that hold triggers of their own, and a trigger
// may be gone by the time a game is loaded; neither may upset the replay.
TEST_F(TriggersTest, LoadSurvivesTriggersRegisteredDuringTheReplayOrDestroyedBefore) {
    // Sixteen registrations in the middle of a replay are enough to make a growing container move
    // its elements, which would break a loop that holds iterators or references into it.
    std::vector<engine::SceneObject*> gates;
    for (int i = 0; i < 16; ++i) {
        engine::SceneObject* gate = rt->createObject("Gate" + std::to_string(i));
        // Inactive gates are not registered yet; they register only when Water's change activates
        // them during Load.
        gate->setActive(false);
        gate->addComponent<MarkingTrigger>()->fired = &fired;
        gates.push_back(gate);
    }
    // The lambda holds gates by reference, so the vector has to outlive the Load call that runs
    // it.
    place("Water")->change = [&] {
        for (engine::SceneObject* gate : gates) gate->setActive(true);
    };
    MarkingTrigger* bird = place("Bird");
    place("Insect");
    rt->destroy(&bird->object());
    // The frame lets the destruction take effect before the load; bird must not be dereferenced
    // after this.
    rt.frames(1);

    SerializedGame g = recordWith({"Water", "Bird", "Insect", "Gate0"}, {true, true, true, true});
    TriggersManager::Instance()->Load(g);
    EXPECT_EQ(fired, (std::vector<std::string>{"Water", "Insect"}));
    GameTrigger* gate0 = TriggersManager::Instance()->registered("Gate0");
    // An assert rather than an expect, because the IsTriggered call below throws for a trigger
    // that is not registered.
    ASSERT_EQ(gate0, gates[0]->getComponent<MarkingTrigger>());
    EXPECT_FALSE(TriggersManager::Instance()->IsTriggered(gate0));  // registered after the load began
}

// A trigger whose object is gone cannot fire again, but what it changed happened: its saved mark
// must survive into the next save, or the next load would replay the world without it.
TEST_F(TriggersTest, ADestroyedTriggerKeepsItsLoadedMarkInTheNextSave) {
    MarkingTrigger* bird = place("Bird");
    MarkingTrigger* seed = place("Seed");
    place("Insect");
    rt->destroy(&bird->object());
    rt->destroy(&seed->object());
    rt.frames(1);

    // Seed's false mark is there beside Bird's true one to show that the saved value itself is
    // kept, not just the fact that a mark existed.
    SerializedGame g = recordWith({"Bird", "Seed", "Insect"}, {true, false, true});
    TriggersManager::Instance()->Load(g);
    EXPECT_EQ(fired, (std::vector<std::string>{"Insect"}));

    SerializedGame out;
    TriggersManager::Instance()->Save(out);
    EXPECT_EQ(*out.isTriggered.Keys, (std::vector<std::string>{"Bird", "Seed", "Insect"}));
    EXPECT_EQ(*out.isTriggered.Values, (std::vector<bool>{true, false, true}));
}

TEST_F(TriggersTest, AFailingReplayLeavesLoadAtOnce) {
    place("Water")->fail = true;
    // The record says true and the manager false, so the last check can tell that the flag was not
    // copied before the replay threw.
    TriggersManager::Instance()->isGameFinished = false;
    SerializedGame g = recordWith({"Water"}, {true});
    g.isGameFinished = true;
    EXPECT_THROW(TriggersManager::Instance()->Load(g), std::runtime_error);
    EXPECT_FALSE(TriggersManager::Instance()->isGameFinished);
}

TEST_F(TriggersTest, ARecordWithoutListsFailsToLoad) {
    place("Water");
    // A default record has absent lists, which differs from recordWith({}, {}), whose empty lists
    // load.
    SerializedGame fresh;
    EXPECT_THROW(TriggersManager::Instance()->Load(fresh), SerializedDataError);
}

struct PlantsTest : ::testing::Test {
    TestRuntime rt;
    engine::Label* label = nullptr;
    PlantManager* plants = nullptr;
    void SetUp() override {
        label = rt->createObject("Progress")->addComponent<engine::Label>();
        label->text = "scene text";
        plants = PlantManager::Instance();
        plants->progressText = label;
    }
};

TEST_F(PlantsTest, QueriesAddNoEntriesAndUnlockingTwiceKeepsOne) {
    // A lookup that inserted missing keys would leave Lotus in the hinted map, and the saved hint
    // keys below would then be more than Fern.
    EXPECT_FALSE(plants->isPlantUnlocked("Lotus"));
    EXPECT_FALSE(plants->isPlantHinted("Lotus"));
    plants->unlockPlant("Lotus");
    plants->unlockPlant("Lotus");
    plants->showPlantHint("Fern");
    SerializedGame g;
    plants->Save(g);
    EXPECT_EQ(*g.plantUnlocked.Keys, std::vector<std::string>{"Lotus"});
    EXPECT_EQ(*g.plantUnlocked.Values, std::vector<bool>{true});
    EXPECT_EQ(*g.plantHinted.Keys, std::vector<std::string>{"Fern"});
    EXPECT_TRUE(plants->isPlantUnlocked("Lotus"));
    EXPECT_FALSE(plants->isPlantUnlocked("lotus"));  // exact keys
}

TEST_F(PlantsTest, ProgressIsShownWithABlankAndPercentAndHasNoBounds) {
    // The label keeps its own text until progress first changes; creating the manager or assigning
    // the label writes nothing to it.
    EXPECT_EQ(label->text, "scene text");
    plants->addProgress(5);
    plants->addProgress(5);
    EXPECT_EQ(label->text, "10 %");
    plants->addProgress(95);
    EXPECT_EQ(label->text, "105 %");
    plants->addProgress(-200);
    EXPECT_EQ(label->text, "-95 %");

    // A save may hold any 32-bit progress; adding past the limit wraps as that field does.
    SerializedGame g;
    g.progress = INT_MAX;
    // Makes the lists present but empty, since a default record leaves them absent.
    g.plantUnlocked.Keys.emplace();
    g.plantUnlocked.Values.emplace();
    g.plantHinted = g.plantUnlocked;
    plants->Load(g);
    // 2147483647 + 1 wraps to -2147483648, and the -1 that follows wraps back to 2147483647.
    plants->addProgress(1);
    EXPECT_EQ(label->text, "-2147483648 %");
    plants->addProgress(-1);
    EXPECT_EQ(label->text, "2147483647 %");
}

TEST_F(PlantsTest, LoadReplacesTheMapsAndShowsTheSavedProgress) {
    plants->unlockPlant("Lotus");
    plants->unlockPlant("Fern");
    plants->showPlantHint("Fern");
    plants->addProgress(35);
    SerializedGame g;
    // The snapshot is taken at 35 with Lotus and Fern. The 10 more and Moss come after it, so Load
    // must undo both rather than merge them in.
    plants->Save(g);
    plants->addProgress(10);
    plants->unlockPlant("Moss");
    plants->Load(g);
    EXPECT_EQ(label->text, "35 %");
    EXPECT_TRUE(plants->isPlantUnlocked("Fern"));
    EXPECT_FALSE(plants->isPlantUnlocked("Moss"));
    EXPECT_TRUE(plants->isPlantHinted("Fern"));

    // This record is smaller than the current state: Lotus and the Fern hint must disappear, which
    // a load that only added or overwrote keys would miss.
    SerializedGame without;
    without.plantUnlocked.Keys = std::vector<std::string>{"Fern"};
    without.plantUnlocked.Values = std::vector<bool>{true};
    without.plantHinted.Keys.emplace();
    without.plantHinted.Values.emplace();
    plants->Load(without);
    EXPECT_FALSE(plants->isPlantUnlocked("Lotus"));
    EXPECT_FALSE(plants->isPlantHinted("Fern"));
}

TEST_F(PlantsTest, WithoutALabelProgressIsStillKeptAndSaved) {
    plants->progressText.reset();
    plants->addProgress(7);
    SerializedGame g;
    plants->Save(g);
    EXPECT_EQ(g.progress, 7);
    // The count is exact: one progress change without a label logs one line, and saving adds no
    // second.
    EXPECT_EQ(rt.logs.count("no progress label"), 1u);
}

}  // namespace
