// Managers found or created on first use, duplicates removed, caches cleared on destruction.

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "game/core/singleton.h"
#include "tests/support/test_runtime.h"

using namespace game;

using testing_support::TestRuntime;

class TestManager : public Singleton<TestManager> {
public:
    int value = 0;
};

// Takes over the creation step: duplicates are kept.
class OwnCreationManager : public Singleton<OwnCreationManager> {
protected:
    void onCreate() override {}
};

// Takes over the end-of-life step: the cache is not cleared when it goes.
class OwnEndOfLifeManager : public Singleton<OwnEndOfLifeManager> {
public:
    int value = 0;

protected:
    void onDestroy() override {}
};

// Reads Instance while Instance itself is adding it.
class ReentrantManager : public Singleton<ReentrantManager> {
public:
    ReentrantManager* seenInCreate = nullptr;

protected:
    void onCreate() override { seenInCreate = Instance(); }
};

// A manager that a scene places with its own settings.
class ConfiguredManager : public Singleton<ConfiguredManager> {
public:
    int configured = 0;
};

// Reads the manager while its scene unloads (as a component saving or stopping sound does).
struct ReadsManagerOnDestroy : engine::Component {
    void onDestroy() override { ConfiguredManager::Instance(); }
};

// The game's managers live in its namespace; scenes and saves know them by their bare names.
namespace game {
class NamespacedManager : public Singleton<NamespacedManager> {};
}  // namespace game

namespace {

TEST(Singleton, FirstReadCreatesOneNamedObjectAndLaterReadsReturnIt) {
    TestRuntime rt;
    TestManager* m = TestManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object().name(), "TestManager (Singleton)");
    EXPECT_EQ(m->object().getComponents<TestManager>().size(), 1u);
    EXPECT_FALSE(m->object().persistent());
    EXPECT_EQ(TestManager::Instance(), m);
    EXPECT_EQ(rt->findAll<TestManager>().size(), 1u);
}

TEST(Singleton, AManagerOfTheGameNamespaceIsNamedWithoutIt) {
    TestRuntime rt;
    EXPECT_EQ(game::NamespacedManager::Instance()->object().name(), "NamespacedManager (Singleton)");
    EXPECT_EQ(typeNameOf<engine::Component>(), "engine::Component") << "only the game's own prefix goes";
}

TEST(Singleton, APlacedManagerIsFoundAndNothingIsCreated) {
    TestRuntime rt;
    rt->beginBuild();  // as a scene file would place it
    auto* placed = rt->createObject("Managers")->addComponent<TestManager>();
    rt->endBuild();
    EXPECT_EQ(TestManager::Instance(), placed);
    EXPECT_EQ(rt->roots().size(), 1u);
}

TEST(Singleton, OnlyOneOfTwoSurvivesTheFirstFrameUnlessTheTypeHasItsOwnCreationStep) {
    TestRuntime rt;
    rt->beginBuild();
    auto* first = rt->createObject("One")->addComponent<TestManager>();
    rt->createObject("Two")->addComponent<TestManager>();
    rt->createObject("Three")->addComponent<OwnCreationManager>();
    rt->createObject("Four")->addComponent<OwnCreationManager>();
    rt->endBuild();
    rt.frames(1);
    EXPECT_EQ(rt->findAll<TestManager>().size(), 1u);
    EXPECT_EQ(rt->findPath("Two"), nullptr);
    EXPECT_EQ(TestManager::Instance(), first);  // cache cleared by the duplicate, found again
    EXPECT_EQ(rt->findAll<OwnCreationManager>().size(), 2u);
}

template <class M>
void expectDestroyedManagerIsNeverReturned() {
    TestRuntime rt;
    M* m = M::Instance();
    m->value = 42;
    rt->destroy(&m->object());
    rt.frames(1);
    M* again = M::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->value, 0);  // a fresh one with the class's initial values
    EXPECT_EQ(rt->findAll<M>().size(), 1u);
}

TEST(Singleton, ADestroyedManagerIsNeverReturned) {
    expectDestroyedManagerIsNeverReturned<TestManager>();
    // Even when nothing clears the cache, a destroyed component reads as absent.
    expectDestroyedManagerIsNeverReturned<OwnEndOfLifeManager>();
}

TEST(Singleton, ReadingInstanceFromTheCreationStepOfTheComponentBeingAddedYieldsItself) {
    TestRuntime rt;
    ReentrantManager* m = ReentrantManager::Instance();
    EXPECT_EQ(m->seenInCreate, m);
}

TEST(Singleton, ManagerEndsWithItsSceneAndTheNextSceneGetsItsOwn) {
    TestRuntime rt;
    TestManager* m = TestManager::Instance();
    engine::Ref<TestManager> ref(m);
    rt->loadScene(1);
    rt.frames(1);
    EXPECT_FALSE(ref);
    EXPECT_NE(TestManager::Instance(), nullptr);
}

TEST(Singleton, AReadWhileASceneUnloadsLeavesNothingBehindForTheNextScene) {
    TestRuntime rt;
    int builds = 0;
    rt->setSceneBuilder([&](engine::Runtime& r, const std::filesystem::path&) {
        // The manager first, so it is gone before the reader asks for it.
        r.createObject("Managers")->addComponent<ConfiguredManager>()->configured = ++builds;
        r.createObject("Reader")->addComponent<ReadsManagerOnDestroy>();
        return true;
    });
    ASSERT_TRUE(rt->loadSceneNow(0));
    ASSERT_EQ(ConfiguredManager::Instance()->configured, 1);
    rt->loadScene(1);
    rt.frames(1);
    ConfiguredManager* m = ConfiguredManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->configured, 2) << "the next scene's own manager, not one made during the unload";
    EXPECT_EQ(m->object().name(), "Managers");
    EXPECT_EQ(rt->findAll<ConfiguredManager>().size(), 1u);
    EXPECT_EQ(rt->findPath("ConfiguredManager (Singleton)"), nullptr);
}

TEST(Singleton, TwoThreadsReadingAtOnceSeeOneInstance) {
    TestRuntime rt;
    TestManager* a = nullptr;
    TestManager* b = nullptr;
    std::thread t1([&] { a = TestManager::Instance(); });
    std::thread t2([&] { b = TestManager::Instance(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(rt->findAll<TestManager>().size(), 1u);
}

}  // namespace
