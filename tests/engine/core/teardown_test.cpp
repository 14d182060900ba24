// Destruction takes things out of every list they are in without disturbing the order of
// what stays: roots, children, components, frame steps and routines.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Lists the names in stored order, so comparing the result checks the order as well as who is
// left.
std::vector<std::string> names(const std::vector<std::unique_ptr<SceneObject>>& list) {
    std::vector<std::string> out;
    for (auto& o : list) out.push_back(o->name());
    return out;
}

// Carries a label, so that several components of one type on the same object can be told apart.
struct Named : Component {
    explicit Named(std::string n) : name(std::move(n)) {}
    std::string name;
};

TEST(Teardown, RootsChildrenAndComponentsKeepTheirOrderAsOthersLeave) {
    TestRuntime rt;
    const char* const rootNames[] = {"R0", "R1", "R2", "R3", "R4", "R5"};
    const char* const childNames[] = {"C0", "C1", "C2", "C3", "C4"};
    for (const char* r : rootNames) {
        SceneObject* root = rt->createObject(r);
        for (const char* c : childNames) rt->createObject(c, root);
    }
    // R1 itself is never destroyed, so this pointer stays valid for the whole test.
    SceneObject* r1 = rt->findPath("R1");
    for (const char* n : {"a", "b", "c", "d"}) r1->addComponent<Named>(n);

    rt->destroy(rt->findPath("R2"));
    rt->destroy(rt->findPath("R5"));
    rt->destroy(rt->findPath("R0/C1"));
    rt->destroy(rt->findPath("R0/C4"));
    rt->destroy(rt->findPath("R3/C2"));  // a child named first ...
    rt->destroy(rt->findPath("R3"));     // ... then its parent
    rt->destroy(rt->findPath("R4/C0"));
    rt->destroy(r1->components()[1].get());  // "b"
    // Index 3 is still "d" although "b" was destroyed on the line before, because the list does
    // not close up until the end of the frame.
    rt->destroy(r1->components()[3].get());  // "d"
    rt->destroy(rt->findPath("R1/C3"));
    rt->destroy(rt->findPath("R1/C3"));  // already going: no longer found
    rt.frames(1);

    EXPECT_EQ(names(rt->roots()), (std::vector<std::string>{"R0", "R1", "R4"}));
    EXPECT_EQ(names(rt->findPath("R0")->children()), (std::vector<std::string>{"C0", "C2", "C3"}));
    EXPECT_EQ(names(rt->findPath("R1")->children()), (std::vector<std::string>{"C0", "C1", "C2", "C4"}));
    EXPECT_EQ(names(rt->findPath("R4")->children()), (std::vector<std::string>{"C1", "C2", "C3", "C4"}));
    std::vector<std::string> left;
    for (auto* n : r1->getComponents<Named>()) left.push_back(n->name);
    EXPECT_EQ(left, (std::vector<std::string>{"a", "c"}));

    // The lists stay sound for the next round.
    rt->destroy(rt->findPath("R0/C0"));
    // The second round takes the first remaining child and the last remaining root, whose places
    // in their lists have changed since they were created.
    rt->destroy(rt->findPath("R4"));
    rt.frames(1);
    EXPECT_EQ(names(rt->roots()), (std::vector<std::string>{"R0", "R1"}));
    EXPECT_EQ(names(rt->findPath("R0")->children()), (std::vector<std::string>{"C2", "C3"}));
}

// Where every Ticker writes. It must point to a live vector whenever a frame or a physics step
// runs, since the hooks use it without a check.
std::vector<std::string>* g_log = nullptr;

// Writes its name for a frame step and its name with "~" for a physics step, so one log can hold
// both kinds and still be sorted out later.
struct Ticker : Component {
    explicit Ticker(std::string n) : name(std::move(n)) {}
    void onFrame() override { g_log->push_back(name); }
    void onPhysicsStep() override { g_log->push_back(name + "~"); }
    std::string name;
};

TEST(Teardown, FrameAndPhysicsStepsKeepStartOrderAcrossRoundsOfDestruction) {
    TestRuntime rt;
    std::vector<std::string> log;
    g_log = &log;
    std::vector<Ticker*> t;
    // The name of each ticker equals its index in t, so t[3] logs "3". Pointers to destroyed
    // tickers stay in t to keep that match and must not be used again.
    for (int i = 0; i < 6; ++i) t.push_back(rt->createObject()->addComponent<Ticker>(std::to_string(i)));
    rt->clock().setTimeScale(0);  // frame steps only, until physics is wanted
    rt.frames(1);
    // Returns a copy of what exactly one frame logged, as the log is cleared first.
    auto frame = [&] {
        log.clear();
        rt.frames(1);
        return log;
    };
    rt->destroy(&t[1]->object());
    // Here only the component goes and its object stays, while the line before removes a whole
    // object. Both ways must take the ticker out of the step lists.
    rt->destroy(t[4]);
    EXPECT_EQ(frame(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"})) << "they go at the frame's end";
    EXPECT_EQ(frame(), (std::vector<std::string>{"0", "2", "3", "5"}));
    t.push_back(rt->createObject()->addComponent<Ticker>("6"));
    EXPECT_EQ(frame(), (std::vector<std::string>{"0", "2", "3", "5", "6"}));
    // After the lists closed up, leaving must still clear the right places.
    rt->destroy(t[0]);
    rt->destroy(&t[6]->object());
    rt->destroy(t[3]);
    // This frame still runs the three tickers just destroyed and removes them at its end, so its
    // result is ignored and the next one is checked.
    frame();
    EXPECT_EQ(frame(), (std::vector<std::string>{"2", "5"}));
    rt->clock().setTimeScale(1);
    rt->destroy(t[2]);
    frame();
    log.clear();
    rt->step();
    rt->step();
    std::vector<std::string> steps;
    for (auto& s : log)
        if (s.back() == '~') steps.push_back(s);
    // Without this the loop below would pass on an empty list, proving nothing about physics
    // steps.
    ASSERT_FALSE(steps.empty());
    for (auto& s : steps) EXPECT_EQ(s, "5~");
    // The log is a local that is about to go, so no frame may run after this point.
    g_log = nullptr;
}

// The sentinel in the routine's frame writes the tag when that frame's locals are destroyed,
// whether the wait ran out or the routine was cancelled. The member ended must be set before hold
// is called, because the sentinel takes its pointer from there.
struct Holder : Component {
    std::vector<std::string>* ended = nullptr;
    Routine hold(std::string tag, float seconds) {
        struct Sentinel {
            std::vector<std::string>* log;
            std::string tag;
            ~Sentinel() { log->push_back(tag); }
        } s{ended, std::move(tag)};
        co_await waitSeconds(seconds);
    }
};

TEST(Teardown, StoppingOrDestroyingAnOwnerEndsOnlyItsRoutinesInStartOrder) {
    TestRuntime rt;
    std::vector<std::string> ended;
    auto* a = rt->createObject("A")->addComponent<Holder>();
    auto* b = rt->createObject("B")->addComponent<Holder>();
    a->ended = b->ended = &ended;
    // The two owners' routines are started interleaved, so ending those of one owner has to pick
    // them out from between the other's. The letter of a tag names the owner and the digit its
    // start order there.
    a->startRoutine(a->hold("a0", 100));
    b->startRoutine(b->hold("b0", 100));
    a->startRoutine(a->hold("a1", 0.05f));  // finishes on its own
    RoutineId a2 = a->startRoutine(a->hold("a2", 100));
    a->startRoutine(a->hold("a3", 100));
    RoutineId b1 = b->startRoutine(b->hold("b1", 100));
    a->startRoutine(a->hold("a4", 100));
    b->startRoutine(b->hold("b2", 100));
    // 0.1 s is enough for the wait of 0.05 s but far from the 100 s of the others, so a1 alone
    // finishes by itself.
    rt.seconds(0.1f);
    EXPECT_EQ(ended, std::vector<std::string>{"a1"});
    a->stopRoutine(a2);
    a->stopRoutine(b1);  // not a's: nothing happens
    // The tag of a2 is there without another frame: stopping destroys the routine's locals at
    // once, and only its place in the count waits for the sweep.
    EXPECT_EQ(ended, (std::vector<std::string>{"a1", "a2"}));
    // Eight were started and a1 is gone, which leaves 7 with a2 still counted. The sweep brings it
    // to 6, and destroying A takes a0, a3 and a4, leaving b's three.
    EXPECT_EQ(rt->routineCount(), 7u) << "stopped routines are swept at the end of the frame";
    rt.frames(1);
    EXPECT_EQ(rt->routineCount(), 6u);

    rt->destroy(&a->object());
    rt.frames(1);
    EXPECT_EQ(ended, (std::vector<std::string>{"a1", "a2", "a0", "a3", "a4"}));
    EXPECT_EQ(rt->routineCount(), 3u);
    b->stopRoutine(b1);
    EXPECT_EQ(ended.back(), "b1");
    b->stopAllRoutines();
    // b1 was stopped by itself first and so comes before b0 and b2, which stopAllRoutines then
    // ends in the order they were started.
    EXPECT_EQ(ended, (std::vector<std::string>{"a1", "a2", "a0", "a3", "a4", "b1", "b0", "b2"}));
    rt.frames(1);
    EXPECT_EQ(rt->routineCount(), 0u);
}

// Counts its own end and, on its end, makes what it is told to.
struct Maker : Component {
    // Must be set before the object goes, since onDestroy counts through it without a check.
    int* ended = nullptr;
    bool makeTemporary = false, makePersistent = false, makeForever = false;
    void onDestroy() override {
        ++*ended;
        // The new maker has all its flags off, so it adds one more end to the count and the chain
        // stops there.
        if (makeTemporary) {
            auto* m = runtime().createObject("Made")->addComponent<Maker>();
            m->ended = ended;
        }
        // Has no Maker on it, so it never changes the count. Being persistent, it stays when the
        // scene goes.
        if (makePersistent) runtime().createObject("Kept")->setPersistent(true);
        if (makeForever) {
            auto* m = runtime().createObject("Again")->addComponent<Maker>();
            m->ended = ended;
            // Passing the flag on makes the chain endless: the end of each maker creates the next
            // one.
            m->makeForever = true;
        }
    }
};

TEST(Teardown, ObjectsMadeWhileASceneUnloadsGoWithItUnlessPersistent) {
    int ended = 0;  // outlives the runtime, whose end runs the last hooks
    bool forever = false;
    TestRuntime rt;
    rt->setSceneBuilder([&](Runtime& r, const std::filesystem::path&) {
        auto* m = r.createObject("Scene")->addComponent<Maker>();
        m->ended = &ended;
        m->makeTemporary = m->makePersistent = true;
        // The flag is captured by reference and read when a scene is built, so a change to it
        // affects the next load and not the scene already there.
        m->makeForever = forever;
        return true;
    });
    ASSERT_TRUE(rt->loadSceneNow(0));
    // Loading scene 1 unloads scene 0: its maker ends and creates "Made" and "Kept", then "Made"
    // ends too, which gives 2. "Kept" comes before the new "Scene" in the roots because it was
    // created during the unload, before the builder ran.
    ASSERT_TRUE(rt->loadSceneNow(1));
    EXPECT_EQ(names(rt->roots()), (std::vector<std::string>{"Kept", "Scene"}));
    EXPECT_EQ(ended, 2) << "the scene's object, then the one its end made";

    // A hook that makes a new maker at every end is cut off with an error, not a hang.
    forever = true;
    ASSERT_TRUE(rt->loadSceneNow(0));
    // Two loads are needed. The first still unloads a maker built with the flag off and builds one
    // with it on, and only this second one ends that maker and sets off the chain.
    ASSERT_TRUE(rt->loadSceneNow(1));
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "destruction hooks keep creating objects"));
}

}  // namespace
