// The runtime's lifecycle contract: hook order, deferred destruction, Refs, scene loads.

#include <functional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {
// Points at the running fixture's list. It is null outside LifecycleTest, where a Recorder only
// counts.
std::vector<std::string>* g_events = nullptr;

// Writes "<object>.<hook>" for every hook it gets.
class Recorder : public Component {
public:
    void note(const std::string& hook) {
        if (g_events) g_events->push_back(object().name() + "." + hook);
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    // Frames and steps are counted whatever logFrames says; they are noted only on request, so
    // that tests comparing the whole list of events are not flooded.
    void onFrame() override {
        ++frames;
        if (logFrames) note("frame");
    }
    void onPhysicsStep() override {
        ++steps;
        if (logFrames) note("physics");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override {
        note("destroy");
        // Asks for the object's destruction while one of its components is being destroyed; the
        // note comes first, so a second onDestroy would show as a second event.
        if (destroyObjectOnDestroy) runtime().destroy(&object());
    }
    int frames = 0, steps = 0;
    bool logFrames = false;
    bool destroyObjectOnDestroy = false;
};

struct LifecycleTest : ::testing::Test {
    void SetUp() override {
        g_events = &events;
        // Registering the type lets scene JSON name "Recorder" and set its logFrames.
        rt.registry.add<Recorder>("Recorder").field("logFrames", &Recorder::logFrames);
    }
    // TearDown runs before the fixture's members are destroyed, so a hook that runs while the
    // runtime goes down finds null and does not write to the list.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
    TestRuntime rt;
};

TEST_F(LifecycleTest, ObjectsLoadedWithASceneAreCreatedInFileOrderThenStartedBeforeTheFirstFrame) {
    nlohmann::json scene = nlohmann::json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "logFrames": true}],
         "children": [{"name": "A1", "components": [{"type": "Recorder"}]}]},
        {"name": "B", "components": [{"type": "Recorder"}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]})");
    SceneLoader loader(*rt, rt.registry);
    ASSERT_TRUE(loader.loadSceneJson(scene, "mem").ok);
    // Each object is created and enabled before the next, a child right after its parent and ahead
    // of the parent's next sibling. "Off" is inactive and gets no hook, not even create.
    EXPECT_EQ(events,
              (std::vector<std::string>{"A.create", "A.enable", "A1.create", "A1.enable", "B.create", "B.enable"}));
    events.clear();
    rt->clock().setFixedDeltaTime(1.0f / 60.0f);  // one physics step per frame
    rt.frames(1);
    // All the starts come before the first physics step, and physics before the frame. Only A sets
    // logFrames, so only A shows the last two.
    EXPECT_EQ(events, (std::vector<std::string>{"A.start", "A1.start", "B.start", "A.physics", "A.frame"}));
}

TEST_F(LifecycleTest, ComponentAddedLaterIsCreatedAtOnceAndStartedBeforeItsFirstFrame) {
    SceneObject* o = rt->createObject("Late");
    // The object has already lived through frames, so the start below belongs to the component's
    // first frame and not to the object's.
    rt.frames(2);
    auto* r = o->addComponent<Recorder>();
    // Both hooks have run by the time addComponent returns; start waits for the next frame.
    EXPECT_EQ(events, (std::vector<std::string>{"Late.create", "Late.enable"}));
    EXPECT_EQ(r->frames, 0);
    rt.frames(1);
    EXPECT_EQ(events.at(2), "Late.start");
    EXPECT_EQ(r->frames, 1);
}

TEST_F(LifecycleTest, InactiveObjectGetsNoHooksUntilActivatedAndDisabledComponentsNoFrames) {
    SceneObject* parent = rt->createObject("P");
    parent->setActive(false);
    SceneObject* child = rt->createObject("C", parent);
    auto* r = child->addComponent<Recorder>();
    rt.frames(3);
    // The child is active itself, but its parent is not, and that alone holds back even onCreate.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->setActive(true);
    // setActive runs the held back hooks before it returns, with no frame between.
    EXPECT_EQ(events, (std::vector<std::string>{"C.create", "C.enable"}));
    rt.frames(2);
    EXPECT_EQ(r->frames, 2);
    r->setEnabled(false);
    EXPECT_EQ(events.back(), "C.disable");
    rt.frames(3);
    EXPECT_EQ(r->frames, 2);  // no frame steps while disabled
    // The component is already disabled, so its parent going inactive must not disable it a second
    // time.
    parent->setActive(false);
    r->setEnabled(true);  // enabling under an inactive parent runs nothing
    EXPECT_EQ(events.back(), "C.disable");
}

TEST_F(LifecycleTest, DestructionTakesEffectAtTheEndOfTheFrameAndRefsThenReadEmpty) {
    SceneObject* o = rt->createObject("Doomed");
    SceneObject* kid = rt->createObject("Kid", o);
    auto* r = kid->addComponent<Recorder>();
    Ref<SceneObject> ref(o);
    Ref<Recorder> cref(r);
    rt.frames(1);

    // Destroys its target in the middle of a frame and records whether a Ref made right after the
    // call still finds it.
    struct Killer : Component {
        SceneObject* target = nullptr;
        bool stillThereAfterDestroy = false;
        void onFrame() override {
            if (!target) return;
            runtime().destroy(target);
            stillThereAfterDestroy = Ref<SceneObject>(target).get() != nullptr;
            // The target is gone once this frame ends, so the pointer must not be used again in a
            // later one.
            target = nullptr;
        }
    };
    auto* killer = rt->createObject("Killer")->addComponent<Killer>();
    killer->target = o;
    rt.frames(1);
    EXPECT_TRUE(killer->stillThereAfterDestroy);
    EXPECT_FALSE(ref);
    // Only the parent was destroyed by name; its child's component goes with it, and the Ref to
    // that reads empty too.
    EXPECT_FALSE(cref);
    EXPECT_EQ(rt->findPath("Doomed"), nullptr);
    EXPECT_EQ(events.back(), "Kid.destroy");
}

// However destruction is asked for (a loop over a query that destroys components and their
// objects, a child before its parent, a destroy from onDestroy), each component is destroyed
// once, and an object goes before its children.
TEST_F(LifecycleTest, EachComponentIsDestroyedOnceWhateverOrderDestructionIsAskedIn) {
    struct Tree {
        SceneObject *parent, *child;
        Recorder *parentRec, *childRec;
    };
    struct Case {
        const char* name;
        std::function<void(Runtime&, Tree&)> ask;
        std::vector<std::string> expected;
        bool parentGoes;
    };
    const Case cases[] = {
        {"child, then parent",
         [](Runtime& r, Tree& t) {
             // The child is asked for first but goes second: among objects the order comes from
             // the tree, not from the calls.
             r.destroy(t.child);
             r.destroy(t.parent);
         },
         {"P.destroy", "C.destroy"},
         true},
        {"component, its object, then the parent",
         [](Runtime& r, Tree& t) {
             // A component asked for by itself goes before the objects do, so here the child's
             // comes first, unlike in the case above.
             r.destroy(t.childRec);
             r.destroy(t.child);
             r.destroy(t.parent);
         },
         {"C.destroy", "P.destroy"},
         true},
        {"each component and object of a query",
         [](Runtime& r, Tree&) {
             for (Recorder* rec : r.findAll<Recorder>()) {
                 // The component is still used on the next line to reach its object, which holds
                 // because destruction waits for the end of the frame.
                 r.destroy(rec);
                 r.destroy(&rec->object());
             }
         },
         {"P.destroy", "C.destroy"},
         true},
        {"a component that destroys its own object from onDestroy",
         [](Runtime& r, Tree& t) {
             // The component's onDestroy asks for C while the component is already going, and C's
             // own destruction must not call that hook again. P was not asked for and stays.
             t.childRec->destroyObjectOnDestroy = true;
             r.destroy(t.childRec);
         },
         {"C.destroy"},
         false},
    };
    for (const Case& c : cases) {
        Tree t;
        t.parent = rt->createObject("P");
        t.child = rt->createObject("C", t.parent);
        t.parentRec = t.parent->addComponent<Recorder>();
        t.childRec = t.child->addComponent<Recorder>();
        Ref<SceneObject> parent(t.parent), child(t.child);
        rt.frames(1);
        // Drops the create, enable and start events, and whatever the case before left in the
        // list.
        events.clear();
        c.ask(*rt, t);
        rt.frames(1);
        std::vector<std::string> destroyed;
        // Disable events come with destruction too; only the order and number of the destroys are
        // compared.
        for (auto& e : events)
            if (e.ends_with(".destroy")) destroyed.push_back(e);
        EXPECT_EQ(destroyed, c.expected) << c.name;
        EXPECT_FALSE(child) << c.name;
        EXPECT_EQ(static_cast<bool>(parent), !c.parentGoes) << c.name;
        // A parent left alive would turn up in a later case that goes through findAll, so it is
        // removed before the next one.
        if (parent) rt->destroy(parent.get());
        rt.frames(1);
    }
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlyPersistentObjects) {
    // Scene 1 is loaded below, so there must be at least two.
    ASSERT_GE(rt->sceneCount(), 2);
    SceneObject* keep = rt->createObject("Keeper");
    keep->setPersistent(true);
    // Only the parent is marked persistent; keepRef watches the child, to show that the mark
    // covers what is below it.
    SceneObject* keepChild = rt->createObject("KeeperChild", keep);
    SceneObject* lose = rt->createObject("Loser");
    lose->addComponent<Recorder>();
    Ref<SceneObject> keepRef(keepChild), loseRef(lose);
    rt->loadScene(1);
    EXPECT_TRUE(loseRef);  // not before the end of the frame
    rt.frames(1);
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(loseRef);
    EXPECT_EQ(events.back(), "Loser.destroy");
    // An object of the new scene, so the load did happen and did more than clear the old one.
    EXPECT_NE(rt->findPath("World/SpawnPoints"), nullptr);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    auto* r = rt->createObject("R")->addComponent<Recorder>();
    rt.frames(60);  // one second at 1/60 s
    // 50 steps in one second is a fixed step of 0.02 s, so some of the 60 frames have no physics
    // step.
    EXPECT_EQ(r->steps, 50);
    rt->clock().setTimeScale(0);
    rt.frames(60);
    EXPECT_EQ(r->steps, 50);
    EXPECT_EQ(r->frames, 120);  // frame steps go on while paused
}

TEST(LifecycleGuard, AnExceptionFromAnyHookIsLoggedAsOneLineAndTheFrameGoesOn) {
    // Throws from the one hook it is told to, a standard exception or something else.
    struct Thrower : Component {
        // Compared as text with the name each hook passes to fail; while it is empty, nothing
        // throws.
        std::string hook;
        bool foreign = false;
        void fail(const char* h) {
            if (hook != h) return;
            // An int carries no message as a standard exception does, so the log line can only say
            // that the type is unknown.
            if (foreign) throw 42;
            throw std::runtime_error("boom");
        }
        void onCreate() override { fail("onCreate"); }
        void onEnable() override { fail("onEnable"); }
        void onStart() override { fail("onStart"); }
        void onFrame() override { fail("onFrame"); }
        void onLateFrame() override { fail("onLateFrame"); }
        void onPhysicsStep() override { fail("onPhysicsStep"); }
        void onDisable() override { fail("onDisable"); }
        void onDestroy() override { fail("onDestroy"); }
        void onAppPause(bool) override { fail("onAppPause"); }
    };
    const struct {
        const char* hook;
        bool foreign;
        const char* line;
    } cases[] = {
        {"onCreate", false, "exception in component.onCreate on 'Box/T': boom"},
        {"onEnable", false, "exception in component.onEnable on 'Box/T': boom"},
        {"onStart", false, "exception in component.onStart on 'Box/T': boom"},
        {"onFrame", false, "exception in component.onFrame on 'Box/T': boom"},
        {"onLateFrame", true, "exception in component.onLateFrame on 'Box/T': an exception of unknown type"},
        {"onPhysicsStep", true, "exception in component.onPhysicsStep on 'Box/T': an exception of unknown type"},
        {"onDisable", false, "exception in component.onDisable on 'Box/T': boom"},
        {"onDestroy", true, "exception in component.onDestroy on 'Box/T': an exception of unknown type"},
        {"onAppPause", false, "exception in component.onAppPause on 'Box/T': boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new runtime for each case, so that a line logged by an earlier one cannot pass for
        // this one's.
        TestRuntime rt;
        SceneObject* box = rt->createObject("Box");
        SceneObject* t = rt->createObject("T", box);
        // Adding a component to an active object runs onCreate at once, before the hook to throw
        // from could be set. Inactive, the object holds it back until setActive(true) below.
        t->setActive(false);
        auto* thrower = t->addComponent<Thrower>();
        thrower->hook = c.hook;
        thrower->foreign = c.foreign;
        auto* r = rt->createObject("R")->addComponent<Recorder>();
        t->setActive(true);
        // Three frames at 1/60 s make 0.05 s, enough for a physics step of 0.02 s; a single frame
        // might have none.
        rt.frames(3);
        // The calls from here on reach the hooks that plain frames do not: onAppPause, then
        // onDisable and onDestroy as the object goes.
        rt->setAppPaused(true);
        rt->destroy(t);
        rt.frames(1);
        // Three frames before the pause and one after it: the Recorder misses none, whichever hook
        // threw.
        EXPECT_EQ(r->frames, 4) << "the other components' frames go on";
        EXPECT_TRUE(rt.logs.contains(LogLevel::Error, c.line));
    }
}

TEST(RuntimeSystems, OneOfEachTypeFoundByTypeOrInterfaceAndMadeOnFirstUseOnce) {
    struct Module : RuntimeSystem {};
    struct Counter final : Module {
        // The default lets systemOrAdd make a Counter from the runtime alone, while addSystem
        // passes on the 10 given to it.
        explicit Counter(Runtime&, int start = 0) : value(start) {}
        void lateFrame() override { ++value; }
        int value;
    };
    TestRuntime rt;
    EXPECT_EQ(rt->system<Counter>(), nullptr);
    Counter* made = rt->addSystem<Counter>(*rt, 10);
    EXPECT_EQ(rt->system<Counter>(), made);
    EXPECT_EQ(rt->system<Module>(), made) << "found through what it derives from";
    EXPECT_EQ(&rt->systemOrAdd<Counter>(), made) << "on-first-use gives the one there";
    // A second one would be unreachable: it is refused loudly and the first one stays.
    EXPECT_EQ(rt->addSystem<Counter>(*rt, 99), made);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "one system of each type"));
    rt.frames(2);
    // One lateFrame in each of two frames: 10 + 2. The refused 99 left no trace.
    EXPECT_EQ(made->value, 12);

    TestRuntime fresh;
    Counter& first = fresh->systemOrAdd<Counter>();
    EXPECT_EQ(first.value, 0) << "made on first use with its defaults";
    EXPECT_EQ(&fresh->systemOrAdd<Counter>(), &first);
}

// A system's step that adds systems (a click handled by the widgets opens the modal pause)
// must not leave the runtime walking a list that moved: enough are added to make it grow.
template <int N>
struct AddedSystem : RuntimeSystem {
    explicit AddedSystem(Runtime&) {}
    int lateFrames = 0;
    void lateFrame() override { ++lateFrames; }
};

// Calls systemOrAdd once for each number in the sequence. Every N makes a type of its own, which
// is needed because the runtime keeps one system of each type.
template <int... N>
void addSystems(Runtime& rt, std::integer_sequence<int, N...>) {
    (rt.systemOrAdd<AddedSystem<N>>(), ...);
}

TEST(RuntimeSystems, AStepThatAddsSystemsLeavesEveryHookSound) {
    struct Opener : RuntimeSystem {
        explicit Opener(Runtime& rt) : runtime(rt) {}
        Runtime& runtime;
        int seen = 0;
        // Adds 40 systems while the runtime is going through its systems for this very hook. Later
        // frames ask again and find them there, so the list grows only in the first.
        void beginFrame() override { addSystems(runtime, std::make_integer_sequence<int, 40>{}); }
        void physicsStep(float) override { ++seen; }
        void endFrame() override { ++seen; }
    };
    TestRuntime rt;
    Opener* opener = rt->addSystem<Opener>(*rt);
    // 100 lies outside the 0 to 39 that the opener adds, so this is a separate system.
    auto* after = rt->addSystem<AddedSystem<100>>(*rt);  // walked after the opener has added
    rt.frames(3);
    EXPECT_EQ(after->lateFrames, 3);
    // Three frames give three endFrame calls, so more than 3 needs a physics step as well: 0.05 s
    // at 0.02 s a step has room for one.
    EXPECT_GT(opener->seen, 3) << "the hooks after the growth still reach it";
    // Added in the first frame's beginFrame, they already get that frame's lateFrame: 3 calls and
    // not 2.
    EXPECT_EQ(rt->system<AddedSystem<0>>()->lateFrames, 3) << "a newcomer joins from the next hook";
    EXPECT_EQ(rt->system<AddedSystem<39>>()->lateFrames, 3);
}

TEST_F(LifecycleTest, QueriesFindOnlyLiveActiveObjects) {
    SceneObject* a = rt->createObject("A");
    a->addComponent<Recorder>();
    SceneObject* b = rt->createObject("B");
    auto* rb = b->addComponent<Recorder>();
    a->setActive(false);
    // A was created first and has a Recorder too, but it is inactive and so passed over.
    EXPECT_EQ(rt->findFirst<Recorder>(), rb);
    EXPECT_EQ(rt->findObject("A"), nullptr);
    EXPECT_EQ(rt->findPath("A"), a);  // paths also find inactive objects
    rt->destroy(b);
    // No frame has ended yet: queries stop finding a destroyed object at once, though a Ref to it
    // still reads until the end of the frame.
    EXPECT_EQ(rt->findFirst<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, MessagesReachEnabledComponentsOfTheNamedObject) {
    struct Receiver : Component {
        std::string got;
        bool onMessage(std::string_view m, std::string_view a) override {
            got = std::string(m) + ":" + std::string(a);
            return true;
        }
    };
    auto* r = rt->createObject("DeviceHelper")->addComponent<Receiver>();
    rt.frames(1);
    EXPECT_TRUE(rt->sendMessage("DeviceHelper", "OnId", "abc"));
    EXPECT_EQ(r->got, "OnId:abc");
    EXPECT_FALSE(rt->sendMessage("Nobody", "OnId", "abc"));
    // An unknown name is not fatal: the call returns false and the warning names the object that
    // was not found.
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "Nobody"));
}

TEST_F(LifecycleTest, WorkPostedFromAnotherThreadRunsOnTheGameThreadNextFrame) {
    int ran = 0;
    std::thread t([&] { rt->post([&] { ++ran; }); });
    // After the join the post has surely been made, so the 0 below shows that the work was not run
    // on the posting thread. It also means that ran is only touched from this thread.
    t.join();
    EXPECT_EQ(ran, 0);
    rt.frames(1);
    EXPECT_EQ(ran, 1);
}

}  // namespace
