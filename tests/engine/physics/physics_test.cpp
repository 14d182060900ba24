// The physics contract the game relies on: areas and contacts delivered after the step,
// layers, one-way platforms, move-to-position, continuous force, the overlap query, and
// bodies following their objects in and out of the world.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {
// Fifty steps make a second; the step counts below are chosen by this, so 100 steps are two
// seconds of fall or rest.
constexpr float kStep = 0.02f;

// Counts every area and contact call it gets, and keeps their order.
class Hits : public Component {
public:
    void onAreaEnter(Collider& c) override {
        note("enter", c);
        ++enter;
    }
    void onAreaStay(Collider& c) override {
        note("stay", c);
        ++stay;
    }
    void onAreaExit(Collider& c) override {
        note("exit", c);
        ++exit;
    }
    void onContactBegin(Contact& c) override {
        note("begin", *c.other);
        ++begin;
        // A copy, so that a test can look at the latest contact after the step is over.
        last = c;
    }
    void onContactStay(Contact& c) override {
        // Counted but not logged: a resting pair would otherwise fill the log, which is there to
        // show the order of the other calls.
        ++contactStay;
        last = c;
    }
    void onContactEnd(Contact& c) override {
        note("end", *c.other);
        ++end;
    }
    // The name is taken at the time of the call, so the log stays readable after the other object
    // is destroyed. An entry reads like "enter Mover".
    void note(const char* what, Collider& other) { log.push_back(std::string(what) + " " + other.object().name()); }
    int calls() const { return enter + stay + exit + begin + contactStay + end; }
    int enter = 0, stay = 0, exit = 0, begin = 0, contactStay = 0, end = 0;
    Contact last;
    std::vector<std::string> log;
};

// A runtime with its world and helpers to put things in it.
struct Playground {
    TestRuntime rt;
    // Declared after rt because members are initialised in order and the world comes out of the
    // runtime.
    PhysicsWorld& world = rt->systemOrAdd<PhysicsWorld>();

    void steps(int n) {
        // Steps the world directly, without a runtime frame. What belongs to the frame, such as
        // carrying out a destroy, does not happen here; tests that need it call rt.frames or
        // rt.seconds.
        for (int i = 0; i < n; ++i) world.physicsStep(kStep);
    }
    SceneObject* object(const char* name, Vec2 at, const char* layer = "Default") {
        SceneObject* o = rt->createObject(name);
        // Placed before a collider or body is added, so these start at the right spot and not at
        // the origin.
        o->setPosition({at.x, at.y, 0});
        o->setLayer(rt->project().layerIndex(layer));
        return o;
    }
    // A dynamic box body of `size` at `at`.
    RigidBody* body(SceneObject* o, Vec2 size = {1, 1}, float gravityScale = 1) {
        auto* rb = o->addComponent<RigidBody>();
        rb->setGravityScale(gravityScale);
        // Boxes stay upright, so the resting heights in the tests can be worked out from half
        // sizes.
        rb->setFixedRotation(true);
        o->addComponent<BoxCollider>()->setSize(size);
        return rb;
    }
    BoxCollider* box(SceneObject* o, Vec2 size, bool trigger = false) {
        auto* c = o->addComponent<BoxCollider>();
        c->setSize(size);
        c->setTrigger(trigger);
        return c;
    }
    float y(SceneObject* o) { return o->position().y; }
};

// The test framework makes a new fixture for each test, so each starts with an empty runtime and
// world. Inheriting from Playground lets tests call its helpers by bare name.
struct PhysicsTest : ::testing::Test, Playground {};

TEST_F(PhysicsTest, AreaEnterAndExitComeOncePerVisitAndStayOnEveryStepInside) {
    SceneObject* area = object("Area", {0, 0});
    box(area, {2, 2}, true);
    auto* areaHits = area->addComponent<Hits>();
    SceneObject* mover = object("Mover", {-3, 0});
    RigidBody* rb = body(mover, {0.5f, 0.5f}, 0);
    auto* moverHits = mover->addComponent<Hits>();
    rb->setVelocity({5, 0});  // 0.1 m per step

    // In 60 steps the mover goes from -3 to 3. The 25 positions from -1.2 to 1.2 count as inside,
    // so one enter should be followed by about 24 stays.
    int stepsInside = 0;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        float x = mover->position().x;
        if (std::fabs(x) < 1.25f - 1e-4f) ++stepsInside;  // half sizes 1 + 0.25
    }
    ASSERT_GT(mover->position().x, 2.0f);
    // The area and its visitor are both told, with the same counts.
    for (Hits* h : {areaHits, moverHits}) {
        EXPECT_EQ(h->enter, 1);
        EXPECT_EQ(h->exit, 1);
        // The step of entering reports enter, each later step inside reports stay.
        EXPECT_NEAR(h->stay, stepsInside - 1, 1);
        EXPECT_EQ(h->begin + h->contactStay + h->end, 0) << "an area is not a solid contact";
    }
    EXPECT_EQ(areaHits->log.front(), "enter Mover");
    EXPECT_EQ(areaHits->log.back(), "exit Mover");

    // A second visit is a second enter and exit.
    rb->setVelocity({-5, 0});
    // Sixty steps at -0.1 take it from 3 back to -3, clear of the area on the far side.
    steps(60);
    EXPECT_EQ(areaHits->enter, 2);
    EXPECT_EQ(areaHits->exit, 2);
}

TEST_F(PhysicsTest, ContactsAreDeliveredThroughTheRuntimeFrameAfterTheStep) {
    SceneObject* ground = object("Ground", {0, 0}, "Ground");
    box(ground, {10, 1});
    SceneObject* player = object("Player", {0, 1.2f}, "Player");
    body(player);
    auto* hits = player->addComponent<Hits>();
    // Runs whole runtime frames and does not call physicsStep, so this covers the path by which a
    // game gets its contacts.
    rt.seconds(1.0f);
    EXPECT_EQ(hits->begin, 1);
    // The gap is 0.2 m (the ground's top at 0.5, the box's underside at 0.7), which takes about
    // 0.2 s to fall. Most of the second is left for resting contact.
    EXPECT_GT(hits->contactStay, 10);
    // Resting on the ground: the normal points from the ground up to the one standing.
    EXPECT_NEAR(hits->last.normal.x, 0, 1e-3);
    EXPECT_NEAR(hits->last.normal.y, 1, 1e-3);
    EXPECT_EQ(hits->last.self->object().name(), "Player");
    EXPECT_EQ(hits->last.other->object().name(), "Ground");
    // The ground has a collider but no RigidBody, so the contact names a collider and no body.
    EXPECT_EQ(hits->last.otherBody, nullptr);
    EXPECT_NEAR(y(player), 1.0f, 0.02f);
}

TEST_F(PhysicsTest, TheCollisionMatrixDecidesWhichLayersTouch) {
    struct Case {
        const char* fallerLayer;
        const char* groundLayer;
        bool ignored;
        bool lands;
    };
    const Case cases[] = {
        {"Player", "Ground", false, true},
        {"Player", "Ground", true, false},
        {"Player", "Player", true, false},
        {"Default", "Platform", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fallerLayer) + " on " + c.groundLayer + (c.ignored ? " (ignored)" : ""));
        TestRuntime local;
        PhysicsWorld& w = local->systemOrAdd<PhysicsWorld>();
        int a = local->project().layerIndex(c.fallerLayer), b = local->project().layerIndex(c.groundLayer);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Set for one order of the pair and read back in both, since the matrix must be symmetric.
        if (c.ignored) w.setLayersCollide(a, b, false);
        EXPECT_EQ(w.layersCollide(a, b), !c.ignored);
        EXPECT_EQ(w.layersCollide(b, a), !c.ignored);
        SceneObject* ground = local->createObject("G");
        ground->setLayer(b);
        ground->addComponent<BoxCollider>()->setSize({10, 1});
        auto* hits = ground->addComponent<Hits>();
        SceneObject* faller = local->createObject("F");
        faller->setLayer(a);
        faller->setPosition({0, 2, 0});
        faller->addComponent<RigidBody>();
        faller->addComponent<BoxCollider>();
        for (int i = 0; i < 60; ++i) w.physicsStep(kStep);
        // A box that lands rests near 1.0. One that is let through has fallen about 7 m in these
        // 1.2 s, from 2 to around -5, so 0.9 divides them clearly.
        EXPECT_EQ(faller->position().y > 0.9f, c.lands);
        EXPECT_EQ(hits->begin == 1, c.lands);
        // The query uses the same layers, whatever the matrix says.
        EXPECT_EQ(w.overlapCircle({0, 0}, 0.1f, LayerMask::of({b})).size(), 1u);
        EXPECT_TRUE(w.overlapCircle({0, 0}, 0.1f, LayerMask::everything().without(b)).empty());
    }
}

// The world hears only of what moved or changed layer (not every body and collider each
// step): a seed resting on ground falls once the ground is switched to a layer it passes
// through, or once the ground's parent (no physics of its own) carries it away, and a move
// made and undone between two steps leaves it standing.
TEST_F(PhysicsTest, ABodyRestingOnGroundFallsWhenTheGroundChangesLayerOrItsParentCarriesItAway) {
    struct Case {
        const char* name;
        std::function<void(Playground&, SceneObject* holder, SceneObject* ground)> change;
        bool falls;
    };
    const Case cases[] = {
        {"the ground's layer switched to one the seed passes through",
         [](Playground& t, SceneObject*, SceneObject* ground) {
             const int player = t.rt->project().layerIndex("Player");
             t.world.setLayersCollide(player, player, false);
             ground->setLayer(player);
         },
         true},
        {"the ground's parent moved away",
         [](Playground&, SceneObject* holder, SceneObject*) {
             holder->setPosition({0, -30, 0});
         },
         true},
        {"the parent moved away and back before the next step",
         [](Playground&, SceneObject* holder, SceneObject*) {
             holder->setPosition({0, -30, 0});
             holder->setPosition({0, 0, 0});
         },
         false},
        {"nothing changed", [](Playground&, SceneObject*, SceneObject*) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playground t;
        SceneObject* holder = t.object("Holder", {0, 0});
        SceneObject* ground = t.object("Ground", {0, 0});
        ground->setParent(holder);
        t.box(ground, {10, 1});
        SceneObject* seed = t.object("Seed", {0, 1.5f}, "Player");
        t.body(seed);
        t.steps(100);  // landed and asleep
        ASSERT_NEAR(t.y(seed), 1.0f, 0.05f);
        c.change(t, holder, ground);
        t.steps(30);
        EXPECT_EQ(t.y(seed) < 0.5f, c.falls) << "y " << t.y(seed);
    }
}

TEST(PhysicsWorldDef, FromProjectReadsGravityIgnoredPairsAndTheQueryRuleAndSkipsWhatIsMalformed) {
    struct Case {
        const char* physics;  // the "physics" section, or "" for none
        Vec2 gravity;
        bool playerGround, playerPlayer, queriesHitTriggers;
        const char* warning;  // one of the lines it must log, or nullptr for none
    };
    const Case cases[] = {
        {"", {0, -9.81f}, true, true, true, nullptr},
        {R"(, "physics": {"gravity": [1, -3], "ignoreCollisions": [["Player", "Ground"]], "queriesHitTriggers": false})",
         {1, -3},
         false,
         true,
         false,
         nullptr},
        {R"(, "physics": {"gravity": "down", "ignoreCollisions": [["Player", "Nowhere"], ["Player"], ["Player", "Player"]]})",
         {0, -9.81f},
         true,
         false,
         true,
         "gravity must be [x, y]"},
        // Past a float's range, and out of any sensible one: Box2D would turn bodies into NaN.
        {R"(, "physics": {"gravity": [1e39, 0]})", {0, -9.81f}, true, true, true, "gravity must be [x, y]"},
        {R"(, "physics": {"gravity": [0, -5000]})", {0, -9.81f}, true, true, true, "gravity must be [x, y]"},
        {R"(, "physics": {"ignoreCollisions": [["Player"], ["Ground", "Player"]]})",
         {0, -9.81f},
         false,
         true,
         true,
         "ignoreCollisions entry is not [layer, layer]"},
        {R"(, "physics": {"ignoreCollisions": [["Player", "Nowhere"]]})",
         {0, -9.81f},
         true,
         true,
         true,
         "unknown layer in ignoreCollisions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.physics);
        testing_support::TempDir dir;
        std::ofstream(dir.path() / "project.json")
            << R"({"scenes": [], "layers": ["Default", "Player", "Ground"])" << c.physics << "}";
        auto project = ProjectSettings::load(dir.path() / "project.json");
        ASSERT_TRUE(project) << project.error();
        LogCapture logs;
        PhysicsWorldDef def = PhysicsWorldDef::fromProject(*project);
        EXPECT_FLOAT_EQ(def.gravity.x, c.gravity.x);
        EXPECT_FLOAT_EQ(def.gravity.y, c.gravity.y);
        EXPECT_EQ(def.queriesHitTriggers, c.queriesHitTriggers);
        // Symmetric, and the pairs not named keep touching.
        EXPECT_EQ((def.collisionMatrix[1] >> 2) & 1u, c.playerGround ? 1u : 0u);
        EXPECT_EQ((def.collisionMatrix[2] >> 1) & 1u, c.playerGround ? 1u : 0u);
        EXPECT_EQ((def.collisionMatrix[1] >> 1) & 1u, c.playerPlayer ? 1u : 0u);
        EXPECT_EQ(def.collisionMatrix[0], 0xFFFFFFFFu);
        if (c.warning) EXPECT_TRUE(logs.contains(LogLevel::Warning, c.warning));
        else EXPECT_TRUE(logs.lines().empty());
    }
}

TEST(PhysicsWorldDef, AWorldMadeFromADefinitionUsesItsSettings) {
    TestRuntime rt;
    PhysicsWorldDef def;
    def.gravity = {0, -2};
    def.queriesHitTriggers = false;
    const int player = rt->project().layerIndex("Player"), ground = rt->project().layerIndex("Ground");
    def.setLayersCollide(player, ground, false);
    // Added before the first body or collider, so that systemOrAdd finds this world and its
    // settings instead of making another.
    PhysicsWorld& world = *rt->addSystem<PhysicsWorld>(*rt, def);
    EXPECT_EQ(&rt->systemOrAdd<PhysicsWorld>(), &world) << "colliders and bodies find this one";
    EXPECT_FALSE(world.layersCollide(ground, player));
    EXPECT_FALSE(world.queriesHitTriggers());
    SceneObject* ball = rt->createObject("Ball");
    ball->addComponent<RigidBody>();
    ball->addComponent<CircleCollider>()->setRadius(0.1f);
    for (int i = 0; i < 50; ++i) world.physicsStep(kStep);
    // One second under 2 m/s^2 falls about a metre (9.81 would be about five).
    EXPECT_NEAR(ball->position().y, -1.0f, 0.1f);
}

TEST_F(PhysicsTest, AnExceptionFromAContactHookIsLoggedAsOneLineAndTheOthersStillHear) {
    struct Thrower : Component {
        void onContactBegin(Contact&) override { throw std::runtime_error("boom"); }
    };
    SceneObject* ground = object("Ground", {0, 0}, "Ground");
    box(ground, {10, 1});
    // Put on the object ahead of the Hits, so the count below shows that a throw does not cut off
    // the components after it.
    ground->addComponent<Thrower>();
    auto* groundHits = ground->addComponent<Hits>();
    SceneObject* player = object("Player", {0, 1.2f}, "Player");
    body(player);
    auto* hits = player->addComponent<Hits>();
    rt.seconds(0.5f);
    // The line names the hook and the object and ends with the exception's own text, which is what
    // one needs to find the faulty component.
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "exception in component.onContactBegin on 'Ground': boom"));
    EXPECT_EQ(groundHits->begin, 1);
    EXPECT_EQ(hits->begin, 1);
}

TEST_F(PhysicsTest, TheProjectFileIgnoresTheListedLayerPairs) {
    // assets/project.json lists UI as touching nothing.
    int ui = rt->project().layerIndex("UI"), player = rt->project().layerIndex("Player");
    ASSERT_GE(ui, 0);
    EXPECT_FALSE(world.layersCollide(ui, player));
    EXPECT_TRUE(world.layersCollide(player, rt->project().layerIndex("Ground")));
}

TEST_F(PhysicsTest, DisabledComponentsAndInactiveObjectsGetNoContactCalls) {
    SceneObject* area = object("Area", {0, 0});
    box(area, {4, 4}, true);
    auto* on = area->addComponent<Hits>();
    // Two listeners on one object: the calls counted by the first show that the zero of the second
    // comes from its being disabled.
    auto* off = area->addComponent<Hits>();
    off->setEnabled(false);
    SceneObject* visitor = object("Visitor", {0, 0});
    body(visitor, {1, 1}, 0);
    auto* visitorHits = visitor->addComponent<Hits>();
    // The first step enters, the other two stay.
    steps(3);
    EXPECT_EQ(on->enter, 1);
    EXPECT_EQ(on->stay, 2);
    EXPECT_EQ(off->calls(), 0);

    // The visitor goes inactive: it leaves the world; the area hears the exit, it does not.
    int visitorCalls = visitorHits->calls();
    visitor->setActive(false);
    // The exit comes once although three steps run, and the stay count stands still from then on.
    steps(3);
    EXPECT_EQ(on->exit, 1);
    EXPECT_EQ(on->stay, 2);
    EXPECT_EQ(visitorHits->calls(), visitorCalls);
    EXPECT_EQ(off->calls(), 0);

    // Back again: a new visit.
    visitor->setActive(true);
    // One step is enough for the new enter, which now reaches the visitor as well because it is
    // active again.
    steps(1);
    EXPECT_EQ(on->enter, 2);
    EXPECT_EQ(visitorHits->enter, 2);
}

TEST_F(PhysicsTest, ABodyBelowATurnedScaledParentWritesItsPoseThroughTheParentAndFollowsItsMoves) {
    SceneObject* parent = object("Parent", {2, 1});
    parent->setLocalRotation(30);
    parent->setLocalScale({2, 0.5f, 1});
    SceneObject* o = rt->createObject("Body", parent);
    // Scaled to (2, 0.5), turned by 30 degrees and moved by (2, 1), this lands at about (3.48,
    // 2.43) in the world. A pose written back without the parent's inverse would miss by a wide
    // margin.
    o->setLocalPosition({1, 1, 0});
    SceneObject* marker = rt->createObject("Marker", o);  // a child that only follows
    marker->setLocalPosition({0.5f, 0, 0});
    RigidBody* rb = body(o, {0.5f, 0.5f});
    Vec2 start = o->position().xy();
    (void)marker->position();  // its world value cached before the steps move its parent
    steps(10);
    EXPECT_LT(o->position().y, start.y);
    // The fall is straight down in the world. Below a turned parent that changes both local x and
    // local y, so a constant world x shows that the conversion is right.
    EXPECT_NEAR(o->position().x, start.x, 1e-4f);
    EXPECT_NEAR(o->position().y, rb->position().y, 1e-4f) << "the pose went through the parent's inverse";
    // Worked out from the body's object as it stands after the fall; the marker's cached value
    // must have been dropped when the step wrote the pose.
    Vec2 expected = o->transformPoint({0.5f, 0});
    EXPECT_NEAR(marker->position().x, expected.x, 1e-4f);
    EXPECT_NEAR(marker->position().y, expected.y, 1e-4f);

    // Moving the parent between steps carries the body along: it teleports there.
    Vec2 before = o->position().xy();
    parent->setLocalPosition(parent->localPosition() + Vec3{5, 0, 0});
    EXPECT_NEAR(o->position().x, before.x + 5, 1e-4f);
    // Read before the next step: the body already answers with the place its parent has carried it
    // to.
    EXPECT_NEAR(rb->position().x, before.x + 5, 1e-4f);
    steps(1);
    EXPECT_NEAR(o->position().x, before.x + 5, 1e-3f);
    // The collider came along too, not just the reported position.
    EXPECT_TRUE(world.overlapPoint(o->position().xy()));
}

TEST_F(PhysicsTest, ABodyThatLeavesReleasesOnlyItsOwnColliders) {
    struct Pair {
        RigidBody* body;
        Collider* own;
        Collider* child;
    };
    // Builds a body with a collider of its own and a circle on a child object two units up. The
    // child has no body, so its collider attaches to the one above it.
    auto make = [&](const char* name, Vec2 at) {
        SceneObject* o = object(name, at);
        RigidBody* rb = body(o, {1, 1}, 0);
        SceneObject* c = rt->createObject("Child", o);
        c->setLocalPosition({0, 2, 0});
        return Pair{rb, o->getComponent<BoxCollider>(), c->addComponent<CircleCollider>()};
    };
    // Ten units apart and without gravity, so the three do not touch and stay where the point
    // queries at the end look for them.
    Pair a = make("A", {0, 0}), b = make("B", {10, 0}), c = make("C", {20, 0});
    for (const Pair& p : {a, b, c}) {
        EXPECT_EQ(p.own->attachedBody(), p.body);
        EXPECT_EQ(p.child->attachedBody(), p.body);
    }
    a.body->setEnabled(false);
    EXPECT_EQ(a.own->attachedBody(), nullptr);
    EXPECT_EQ(a.child->attachedBody(), nullptr);
    // Switching off A must let go of A's two colliders and leave those of B alone.
    EXPECT_EQ(b.own->attachedBody(), b.body);
    a.body->setEnabled(true);
    EXPECT_EQ(a.own->attachedBody(), a.body);
    EXPECT_EQ(a.child->attachedBody(), a.body);

    // A collider reshaped and destroyed before the rebuild, then its body's object.
    static_cast<CircleCollider*>(b.child)->setRadius(0.75f);
    // The circle still has a reshape waiting when it is destroyed, so the rebuild must drop it and
    // not build a shape for it. Its body's object goes in the same frame.
    rt->destroy(b.child);
    rt->destroy(&b.body->object());
    // Counted while the destroys are still pending, so B's two colliders are included: six now,
    // four after the frame.
    size_t colliders = world.colliderCount();
    rt.frames(1);
    steps(1);
    EXPECT_EQ(world.colliderCount(), colliders - 2);
    EXPECT_EQ(world.bodyCount(), 2u);
    for (const Pair& p : {a, c}) {
        EXPECT_EQ(p.own->attachedBody(), p.body);
        EXPECT_EQ(p.child->attachedBody(), p.body);
    }
    EXPECT_NE(world.overlapPoint({20, 2}), nullptr);
    EXPECT_EQ(world.overlapPoint({10, 0}), nullptr);
}

TEST_F(PhysicsTest, ADisabledColliderLeavesTheWorldAndComesBackWhenEnabled) {
    SceneObject* ground = object("Ground", {0, 0});
    BoxCollider* floor = box(ground, {10, 1});
    auto* groundHits = ground->addComponent<Hits>();
    // Starts exactly at rest, its underside at 0.5 on the floor's top, so the contact begins
    // without a fall.
    SceneObject* crate = object("Crate", {0, 1.0f});
    body(crate);
    steps(10);
    EXPECT_EQ(groundHits->begin, 1);
    EXPECT_EQ(world.overlapCircle({0, 0}, 0.1f).size(), 1u);

    floor->setEnabled(false);
    // Asked before another step: a query must see the switch at once.
    EXPECT_TRUE(world.overlapCircle({0, 0}, 0.1f).empty());
    steps(1);
    // The end reaches the ground's listener although the collider it is about is off; the object
    // and the listener are still active.
    EXPECT_EQ(groundHits->end, 1) << "the crate's contact ends when the floor goes";
    // In 0.8 s the crate drops about 3 m, well clear of the origin, so that the last query finds
    // the floor alone.
    steps(40);
    EXPECT_LT(y(crate), -1.0f);

    floor->setEnabled(true);
    EXPECT_EQ(world.overlapCircle({0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsTest, OneWayPlatformLetsBodiesUpFromBelowAndHoldsThemFromAbove) {
    SceneObject* platform = object("Platform", {0, 0}, "Platform");
    BoxCollider* deck = box(platform, {4, 0.2f});
    platform->addComponent<OneWayPlatform>();

    // From below, jumping up through it, it lands on top.
    SceneObject* jumper = object("Jumper", {0, -1.0f}, "Player");
    RigidBody* rb = body(jumper, {0.5f, 0.5f});
    // At 8 m/s it rises about 3.3 m (64 / 19.62), from -1 to a peak near 2.3. That is far above
    // the limit of 1.0 checked below.
    rb->setVelocity({0, 8});
    float highest = -10;
    // Three seconds cover the way up, the way down and the landing. The peak has to be gathered
    // step by step because it is over by then.
    for (int i = 0; i < 150; ++i) {
        steps(1);
        highest = std::max(highest, y(jumper));
    }
    EXPECT_GT(highest, 1.0f) << "it went through, not bounced off the underside";
    EXPECT_NEAR(y(jumper), 0.1f + 0.25f, 0.03f) << "and stands on the platform";

    // A body dropped from above stands on it.
    SceneObject* crate = object("Crate", {1.5f, 1.5f});
    // At x 1.5 it comes down on the deck, which ends at 2, and well away from the jumper at 0.
    body(crate, {0.5f, 0.5f});
    steps(100);
    EXPECT_NEAR(y(crate), 0.35f, 0.03f);

    // While the platform's collider is off, both drop through; on again, they stay below.
    deck->setEnabled(false);
    // Half a second drops them about 1.2 m, from 0.35 to near -0.9. Their tops are then below the
    // deck's underside at -0.1, so the collider does not come back on inside them.
    steps(25);
    EXPECT_LT(y(jumper), -0.5f);
    EXPECT_LT(y(crate), -0.5f);
    deck->setEnabled(true);
    steps(20);
    EXPECT_LT(y(jumper), -1.0f);
}

TEST_F(PhysicsTest, AOneWayPlatformStillBlocksWhenItsEffectorIsSwitchedOff) {
    SceneObject* platform = object("Platform", {0, 0});
    box(platform, {4, 0.2f});
    // Just the one-way rule is switched off. The collider stays on and is solid from below like
    // any other.
    platform->addComponent<OneWayPlatform>()->setEnabled(false);
    SceneObject* jumper = object("Jumper", {0, -1.0f});
    RigidBody* rb = body(jumper, {0.5f, 0.5f});
    rb->setVelocity({0, 8});
    steps(40);
    // The underside at -0.1 stops a half height of 0.25 at about -0.35. Let through, the jumper
    // would be near 2.3 after these 40 steps.
    EXPECT_LT(y(jumper), -0.3f);
}

TEST_F(PhysicsTest, MoveToPositionReachesTheTargetUnlessAWallStopsIt) {
    SceneObject* free = object("Free", {0, 5});
    RigidBody* a = body(free, {0.5f, 0.5f});  // under gravity too: the target is still met
    a->setVelocity({0, 0});
    // Covering 0.3 and 0.1 m in one step takes 15 and 5 m/s. That speed belongs to the move and
    // must be gone after it.
    a->movePosition({0.3f, 5.1f});
    steps(1);
    EXPECT_NEAR(free->position().x, 0.3f, 1e-4);
    EXPECT_NEAR(free->position().y, 5.1f, 1e-4);
    // The move is for one step; the velocity it had comes back.
    EXPECT_NEAR(a->velocity().x, 0, 1e-5);

    SceneObject* wall = object("Wall", {1, 0});
    box(wall, {0.2f, 4});
    SceneObject* walker = object("Walker", {0, 0});
    RigidBody* b = body(walker, {0.5f, 0.5f}, 0);
    for (int i = 0; i < 10; ++i) {
        // Aimed anew from where the walker stands, so it goes on pushing after it has met the
        // wall. Ten free moves would end at 2.0, beyond the wall.
        b->movePosition(walker->position().xy() + Vec2{0.2f, 0});
        steps(1);
    }
    // The wall's face is at 0.9; the walker's half width is 0.25.
    EXPECT_LT(walker->position().x, 0.9f - 0.25f + 0.02f);
    // Shows that it did walk up to the wall; a body that did not move would pass the check before
    // this one.
    EXPECT_GT(walker->position().x, 0.5f);
}

TEST_F(PhysicsTest, ATeleportShowsInThePositionAtOnceSoAMoveFromItStartsThere) {
    SceneObject* o = object("Seed", {0, 0});
    RigidBody* rb = body(o, {0.5f, 0.5f}, 0);
    // One step first, so that the body already has a pose in the world that differs from the one
    // set next.
    steps(1);
    // Put somewhere else through the transform (a tunnel mouth does this), then moved on
    // from where it now is within the same step.
    o->setPosition({10, 3, 0});
    o->setRotation(30);
    EXPECT_NEAR(rb->position().x, 10, 1e-5);
    EXPECT_NEAR(rb->position().y, 3, 1e-5);
    EXPECT_NEAR(rb->rotation(), 30, 1e-4);
    // The target is built from the position just read. If that were still the old one, the body
    // would be sent to 0.1 instead of 10.1.
    rb->movePosition(rb->position() + Vec2{0.1f, 0});
    steps(1);
    EXPECT_NEAR(o->position().x, 10.1f, 1e-4);
    EXPECT_NEAR(o->position().y, 3, 1e-4);
    EXPECT_NEAR(rb->position().x, 10.1f, 1e-4) << "after the step the body's own pose again";
}

TEST_F(PhysicsTest, AContinuousForceForOneStepAddsForceTimesStepOverMass) {
    struct Case {
        float mass;
        Vec2 force;
    };
    const Case cases[] = {{1, {0, 400}}, {2.5f, {0, 400}}, {0.4f, {30, -10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mass);
        SceneObject* o = object("Body", {0, 0});
        RigidBody* rb = body(o, {0.5f, 0.5f}, 0);
        rb->setMass(c.mass);
        EXPECT_FLOAT_EQ(rb->mass(), c.mass);
        rb->addForce(c.force);
        steps(1);
        // A force of 400 on a mass of 2.5 for 0.02 s gives 3.2 m/s. Gravity is scaled to zero
        // here, so nothing else changes the speed.
        EXPECT_NEAR(rb->velocity().x, c.force.x * kStep / c.mass, 1e-4);
        EXPECT_NEAR(rb->velocity().y, c.force.y * kStep / c.mass, 1e-4);
        // It acted for that one step only.
        Vec2 v = rb->velocity();
        // Had the force been kept, this step would add the same amount again.
        steps(1);
        EXPECT_NEAR(rb->velocity().x, v.x, 1e-5);
        EXPECT_NEAR(rb->velocity().y, v.y, 1e-5);
        // The next case puts its body at the same spot, so this one must be gone first, and a
        // destroy needs a frame to take effect.
        rt->destroy(o);
        rt.frames(1);
    }
}

TEST_F(PhysicsTest, GravityScaleScalesTheFall) {
    SceneObject* normal = object("Normal", {0, 0});
    SceneObject* light = object("Light", {5, 0});
    SceneObject* floating = object("Floating", {10, 0});
    RigidBody* a = body(normal);
    RigidBody* b = body(light, {1, 1}, 0.5f);
    RigidBody* c = body(floating, {1, 1}, 0);
    // Ten steps are 0.2 s, so full gravity gives 9.81 * 0.2 and half gravity the speed of 0.1 s.
    // The bodies are five units apart and do not meet.
    steps(10);
    EXPECT_NEAR(a->velocity().y, -9.81f * 0.2f, 1e-3);
    EXPECT_NEAR(b->velocity().y, -9.81f * 0.1f, 1e-3);
    // Compared exactly: a scale of zero adds nothing at all, not merely very little.
    EXPECT_EQ(c->velocity().y, 0);
    EXPECT_EQ(y(floating), 0);
    EXPECT_LT(y(normal), y(light));
}

// A body that has rested a while sleeps; what changes around it must still reach it.
TEST_F(PhysicsTest, ARestingBodyHearsOfAreasThatAppearMoveOrSwitchOnAroundIt) {
    struct Case {
        const char* name;
        // Changes the world around the resting `seed` (which has a switched-off child collider
        // `spare`), returns the area whose calls are counted.
        std::function<Hits*(Playground&, SceneObject* seed, Collider* spare)> change;
        int enter, exit;
    };
    // Makes the trigger without a listener, so that each case can pick the moment to add its Hits.
    auto area = [](Playground& t, Vec2 at, Vec2 size) {
        SceneObject* a = t.object("Area", at);
        t.box(a, size, true);
        return a;
    };
    const Case cases[] = {
        {"an area made where it rests",
         [&](Playground& t, SceneObject*, Collider*) {
             return area(t, {0, 1}, {3, 3})->addComponent<Hits>();
         },
         1, 0},
        {"an inactive area switched on",
         [&](Playground& t, SceneObject*, Collider*) {
             SceneObject* a = area(t, {0, 1}, {3, 3});
             a->setActive(false);
             auto* h = a->addComponent<Hits>();
             // Steps with the area inactive, so the enter can come from the switch alone and not
             // from its being made.
             t.steps(2);
             a->setActive(true);
             return h;
         },
         1, 0},
        {"an area moved onto it and away again",
         [&](Playground& t, SceneObject*, Collider*) {
             SceneObject* a = area(t, {8, 8}, {3, 3});
             auto* h = a->addComponent<Hits>();
             t.steps(2);
             a->setPosition({0, 1, 0});
             // Two steps on top of the body bring the enter. The exit comes in the steps run after
             // this function has returned.
             t.steps(2);
             a->setPosition({8, 8, 0});
             return h;
         },
         1, 1},
        {"its own collider switched on inside an area",
         [&](Playground& t, SceneObject*, Collider* spare) {
             // The spare circle sits two above the seed, at (0, 3), inside this area. The seed's
             // own box ends at 1.5 and the area starts at 2.5, so the enter can come from the
             // spare alone, one trigger meeting another.
             auto* h = area(t, {0, 3}, {1, 1})->addComponent<Hits>();
             t.steps(2);
             spare->setEnabled(true);
             return h;
         },
         1, 0},
        {"an area made while it floats unsimulated, then simulated again",
         [&](Playground& t, SceneObject* seed, Collider*) {
             // Floating without contacts, it falls asleep again before it is switched off.
             RigidBody* rb = seed->getComponent<RigidBody>();
             rb->setGravityScale(0);
             // Found by name, so the loop below has to keep calling its floor "Ground".
             t.rt->findObject("Ground")->getComponent<BoxCollider>()->setEnabled(false);
             t.steps(100);
             rb->setSimulated(false);
             auto* h = area(t, {0, 1}, {3, 3})->addComponent<Hits>();
             t.steps(2);
             // The body comes back into a world where the area already surrounds it; the overlap
             // must be noticed although neither of them moves.
             rb->setSimulated(true);
             return h;
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playground t;  // a world of its own
        SceneObject* ground = t.object("Ground", {0, 0});
        t.box(ground, {10, 1});
        SceneObject* seed = t.object("Seed", {0, 1.0f});
        t.body(seed);
        SceneObject* top = t.rt->createObject("Top", seed);
        top->setLocalPosition({0, 2, 0});
        auto* spare = top->addComponent<CircleCollider>();
        spare->setRadius(0.2f);
        spare->setTrigger(true);
        // Off until a case asks for it, so that it adds no enter of its own to the others.
        spare->setEnabled(false);
        // Box2D puts a body to sleep after about half a second at rest, so the seed is asleep well
        // before the change.
        t.steps(100);  // two seconds at rest
        Hits* hits = c.change(t, seed, spare);
        // Gives the change time to be noticed and delivered; the counts must still be exact, with
        // no second enter.
        t.steps(3);
        EXPECT_EQ(hits->enter, c.enter);
        EXPECT_EQ(hits->exit, c.exit);
        EXPECT_NEAR(seed->position().y, 1.0f, 0.02f) << "it still rests where it was";
    }
}

TEST_F(PhysicsTest, OverlapCircleHonoursTheMaskExcludesItsOwnObjectAndKeepsAStableOrder) {
    int ground = rt->project().layerIndex("Ground"), hazard = rt->project().layerIndex("Hazard");
    // Entered in this order, placed in another.
    SceneObject* c = object("C", {0.4f, 0}, "Ground");
    box(c, {0.5f, 0.5f});
    SceneObject* a = object("A", {-0.4f, 0}, "Ground");
    box(a, {0.5f, 0.5f});
    SceneObject* h = object("H", {0, 0.2f}, "Hazard");
    box(h, {0.5f, 0.5f});
    SceneObject* seed = object("Seed", {0, 0}, "Ground");
    body(seed, {0.3f, 0.3f}, 0);
    SceneObject* feet = rt->createObject("Feet", seed);
    feet->setLayer(ground);
    // Its own object on the Ground layer, though the collider belongs to the seed's body.
    // Excluding the seed must not take it out of the result.
    feet->addComponent<CircleCollider>()->setRadius(0.1f);
    SceneObject* far = object("Far", {5, 0}, "Ground");
    box(far, {0.5f, 0.5f});

    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* f : found) out.push_back(f->object().name());
        return out;
    };
    using V = std::vector<std::string>;
    // The order is that in which the colliders entered the world, neither left to right nor by
    // distance. H is inside the circle but on another layer, and Far is out of reach.
    EXPECT_EQ(names(world.overlapCircle({0, 0}, 0.5f, LayerMask::of({ground}))), (V{"C", "A", "Seed", "Feet"}));
    EXPECT_EQ(names(world.overlapCircle({0, 0}, 0.5f, LayerMask::of({ground}), seed)), (V{"C", "A", "Feet"}))
        << "the query's own object is left out, its children are not";
    EXPECT_EQ(names(world.overlapCircle({0, 0}, 0.5f, LayerMask::of({ground, hazard}), seed)),
              (V{"C", "A", "H", "Feet"}));
    EXPECT_EQ(names(world.overlapCircle({0, 0}, 0.5f, LayerMask::of({hazard}))), (V{"H"}));
    EXPECT_TRUE(world.overlapCircle({0, 0}, 0.5f, LayerMask::nothing()).empty());
    EXPECT_TRUE(world.overlapCircle({2.5f, 0}, 0.5f).empty()) << "near in bounds is not an overlap";
    // After the world has stepped and bodies moved in the tree, the order is the same.
    steps(5);
    EXPECT_EQ(names(world.overlapCircle({0, 0}, 0.5f, LayerMask::of({ground}), seed)), (V{"C", "A", "Feet"}));
}

TEST_F(PhysicsTest, QueriesSkipTriggersWhenTheWorldSaysSo) {
    SceneObject* area = object("Area", {0, 0});
    box(area, {1, 1}, true);
    EXPECT_EQ(world.overlapCircle({0, 0}, 0.1f).size(), 1u);
    // Changed while the trigger is already in the world: the rule is applied when a query runs, so
    // the collider need not be rebuilt.
    world.setQueriesHitTriggers(false);
    EXPECT_TRUE(world.overlapCircle({0, 0}, 0.1f).empty());
    EXPECT_EQ(world.overlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsTest, BodiesFollowTeleportsAndWriteTheirPoseBack) {
    SceneObject* o = object("Body", {0, 10});
    RigidBody* rb = body(o);
    steps(5);
    EXPECT_LT(y(o), 10.0f);
    EXPECT_FLOAT_EQ(rb->position().y, y(o));
    o->setPosition({3, 20, 0});
    steps(1);
    EXPECT_NEAR(o->position().x, 3, 1e-4);
    // One step of fall at these speeds is a few centimetres at most, so a height between 19.9 and
    // 20 means it went on from the new place and not from the old.
    EXPECT_LT(y(o), 20.0f);
    EXPECT_GT(y(o), 19.9f);

    // A bodiless collider follows its object too.
    SceneObject* area = object("Area", {0, 0});
    box(area, {1, 1}, true);
    // Moved without a body to carry it. The old place must be empty afterwards, which the last
    // check asks.
    area->setPosition({7, 7, 0});
    steps(1);
    EXPECT_TRUE(world.overlapPoint({7, 7}));
    EXPECT_FALSE(world.overlapPoint({0, 0}));
}

TEST_F(PhysicsTest, DestroyingAnObjectRemovesItsBodiesAndEndsItsContacts) {
    SceneObject* area = object("Area", {0, 0});
    box(area, {2, 2}, true);
    auto* hits = area->addComponent<Hits>();
    SceneObject* o = object("Visitor", {0, 0});
    body(o, {1, 1}, 0);
    SceneObject* child = rt->createObject("Child", o);
    child->addComponent<CircleCollider>();
    steps(1);
    // Enter is counted per collider, not per body: one for the visitor's box and one for its
    // child's circle.
    ASSERT_EQ(hits->enter, 2);
    size_t bodies = world.bodyCount(), colliders = world.colliderCount();
    rt->destroy(o);
    rt.frames(1);  // destruction takes effect at the end of the frame
    // The child has no body of its own, so one body goes but two colliders do.
    EXPECT_EQ(world.bodyCount(), bodies - 1);
    EXPECT_EQ(world.colliderCount(), colliders - 2);
    steps(1);
    // Unlike an object set inactive, a destroyed one brings no exit. A listener that keeps count
    // of its visitors cannot rely on enters and exits balancing.
    EXPECT_EQ(hits->exit, 0) << "a destroyed collider cannot be handed to anyone";
    // The area itself is left out of the query, so anything found would be a remnant of the
    // visitor.
    EXPECT_TRUE(world.overlapCircle({0, 0}, 0.5f, LayerMask::everything(), area).empty());
}

TEST_F(PhysicsTest, ChildCollidersMoveWithTheirBodyAndReportToBothObjects) {
    SceneObject* hazard = object("Hazard", {3, 0});
    box(hazard, {1, 1}, true);
    auto* hazardHits = hazard->addComponent<Hits>();
    SceneObject* seed = object("Seed", {0, 0});
    RigidBody* rb = body(seed, {0.2f, 0.2f}, 0);
    auto* seedHits = seed->addComponent<Hits>();
    SceneObject* child = rt->createObject("ChildCollider", seed);
    child->setLocalPosition({1, 0, 0});
    child->addComponent<BoxCollider>()->setSize({0.2f, 0.2f});
    auto* childHits = child->addComponent<Hits>();
    EXPECT_EQ(child->getComponent<BoxCollider>()->attachedBody(), rb);

    // The child's front edge starts at 1.1 and needs 14 steps to the area's edge at 2.5. The
    // seed's starts at 0.1 and needs 24, so 25 steps bring both in, in a known order.
    rb->setVelocity({5, 0});
    steps(25);  // the child reaches the area at x ~ 2.4, the seed itself at ~ 3.4 - 0.6
    ASSERT_GE(hazardHits->log.size(), 1u);
    // The log names the collider's own object, not that of the body carrying it.
    EXPECT_EQ(hazardHits->log[0], "enter ChildCollider") << "the child collider touches first";
    EXPECT_EQ(childHits->enter, 1);
    EXPECT_GE(seedHits->enter, 1) << "the body's object hears about its child's collider too";
}

TEST_F(PhysicsTest, SceneFilesSetBodiesAndColliders) {
    SceneLoader loader(*rt, rt.registry);
    auto r = loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [
        {"name": "Floor", "layer": "Ground", "components": [
            {"type": "EdgeCollider", "points": [[-5, 0], [0, -0.5], [5, 0]]}]},
        {"name": "Ball", "position": [0, 3], "components": [
            {"type": "RigidBody", "mass": 2, "gravityScale": 0.5, "fixedRotation": true},
            {"type": "CircleCollider", "radius": 0.25, "offset": [0, 0.1]}]},
        {"name": "Sensor", "position": [3, 0], "components": [
            {"type": "PolygonCollider", "isTrigger": true, "points": [[0,0],[2,0],[2,2],[1,1],[0,2]]}]},
        {"name": "Lift", "position": [-3, 0], "components": [
            {"type": "RigidBody", "bodyType": "kinematic"}, {"type": "BoxCollider", "size": [2, 0.2]},
            {"type": "OneWayPlatform", "surfaceArc": 120}]}]})"),
                                  "test.json");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    rt.frames(1);
    auto* ball = rt->findObject("Ball")->getComponent<RigidBody>();
    EXPECT_FLOAT_EQ(ball->mass(), 2);
    EXPECT_FLOAT_EQ(ball->gravityScale(), 0.5f);
    EXPECT_TRUE(ball->fixedRotation());
    EXPECT_EQ(rt->findObject("Lift")->getComponent<RigidBody>()->bodyType(), BodyType::Kinematic);
    EXPECT_FLOAT_EQ(rt->findObject("Lift")->getComponent<OneWayPlatform>()->surfaceArc, 120);
    EXPECT_TRUE(rt->findObject("Sensor")->getComponent<Collider>()->isTrigger());
    // The concave sensor: inside its arms, not in the notch.
    EXPECT_NE(world.overlapPoint({3.3f, 1.6f}), nullptr);
    // Local (1, 1.6) lies above the notch's bottom at (1, 1), which a plain hull around the points
    // would cover. The point before it, local (0.3, 1.6), is just under the arm's slope, at 1.7
    // there.
    EXPECT_EQ(world.overlapPoint({4.0f, 1.6f}), nullptr);
    // The ball falls onto the V of the terrain line and settles at its bottom.
    rt.seconds(4);
    EXPECT_NEAR(rt->findObject("Ball")->position().x, 0, 0.1f);
    // The circle's centre sits 0.1 above the object, so the object comes to rest at about -0.35:
    // the bottom of the V plus the radius, less the offset.
    EXPECT_NEAR(rt->findObject("Ball")->position().y, -0.5f + 0.25f - 0.1f, 0.1f);

    auto bad = loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [
        {"name": "X", "components": [{"type": "RigidBody", "bodyType": "floaty"}]}]})"),
                                    "bad.json");
    // A body type that is not known fails the load instead of falling back to a default.
    EXPECT_FALSE(bad.ok);
}

TEST_F(PhysicsTest, AColliderWithNoUsableShapeSaysSoOnceAndAShrunkOneStaysQuiet) {
    SceneLoader loader(*rt, rt.registry);
    auto r = loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [
        {"name": "Line", "components": [{"type": "PolygonCollider", "points": [[0,0],[1,0],[2,0]]}]},
        {"name": "Shrunk", "scale": [0, 0], "components": [{"type": "BoxCollider", "size": [1, 1]}]},
        {"name": "Fine", "position": [5, 0], "components": [{"type": "PolygonCollider",
                                                              "points": [[0,0],[1,0],[0,1]]}]}]})"),
                                  "test.json");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    rt.frames(2);
    rt->findObject("Line")->setLocalPosition({0, 1, 0});  // rebuilt: still nothing to build, said once
    rt.frames(2);
    // One count over all the lines checks both halves: a second message for the line, or any for
    // the box shrunk to nothing, would make it two.
    size_t said = 0;
    for (auto& l : rt.logs.lines()) said += l.text.find("has no shape the physics can use") != std::string::npos;
    EXPECT_EQ(said, 1u);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "the collider of \"Line\" has no shape"));
    EXPECT_EQ(world.overlapPoint({1.0f, 1.0f}), nullptr);
    // The well-formed triangle beside the two bad shapes is still built.
    EXPECT_NE(world.overlapPoint({5.2f, 0.2f}), nullptr);
}

TEST(ConvexPieces, SplitsConcaveAndLargePolygonsKeepingTheArea) {
    // The signed area: positive for points that run counter-clockwise, negative for clockwise
    // ones. The clockwise unit square gives -1.
    auto area = [](const std::vector<Vec2>& p) {
        float a = 0;
        for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
        return a * 0.5f;
    };
    std::vector<Vec2> circle12;
    // 0.5236 is a twelfth of a turn in radians, so the points go once round, counter-clockwise.
    for (int i = 0; i < 12; ++i) circle12.push_back({std::cos(i * 0.5236f), std::sin(i * 0.5236f)});
    struct Case {
        const char* name;
        std::vector<Vec2> polygon;
        // A lower limit, so that a different but valid way of cutting does not fail the test.
        // Twelve corners need two pieces because of the limit of eight.
        size_t minPieces;
    };
    const Case cases[] = {
        {"convex square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2},
        {"twelve-sided", circle12, 2},
        {"closed with a repeated first point", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = convexPieces(c.polygon);
        EXPECT_GE(pieces.size(), c.minPieces);
        float total = 0;
        for (auto& p : pieces) {
            // Eight is the most corners Box2D takes in one polygon by default.
            EXPECT_LE(p.size(), 8u);
            EXPECT_GT(area(p), 0) << "pieces wind counter-clockwise";
            total += area(p);
        }
        // The pieces must add up to the whole, 3 for the L shape. The absolute value is there for
        // the clockwise square, whose own area is negative while its pieces are positive.
        EXPECT_NEAR(total, std::fabs(area(c.polygon)), 1e-4);
    }
    EXPECT_TRUE(convexPieces({{0, 0}, {1, 0}, {2, 0}}).empty()) << "a flat polygon has no area";
    // Two points make no polygon: the answer is an empty list.
    EXPECT_TRUE(convexPieces({{0, 0}, {1, 1}}).empty());
}

}  // namespace

namespace {

// A query before the first step makes the fixtures of a body whose object was moved since
// it entered the world; they must be made where the body goes, not where it was.
TEST_F(PhysicsTest, ABodyMovedBeforeAQueryKeepsItsShapesOnItself) {
    object("Floor", {0, 0});
    box(rt->findObject("Floor"), {20, 1});
    SceneObject* o = object("Ball", {0, 3});
    body(o, {1, 1});
    // Moved after the body has entered the world but before a step or query, so the shapes are
    // still to be made.
    o->setPosition({4, 6, 0});
    EXPECT_TRUE(world.overlapCircle({4, 6}, 0.1f).size() == 1u) << "the box is where its object is";
    // The fall of 5 m takes about one second; the other three leave it time to settle.
    steps(200);
    EXPECT_NEAR(o->position().x, 4, 1e-3f);
    // With shapes made at the old place, the box would hang 4 to the side of the body and 3 below
    // it, and the object would come to rest at another height than 0.5 + 0.5.
    EXPECT_NEAR(y(o), 1.0f, 0.02f) << "it rests on the floor with its own box";
}

}  // namespace

namespace {
// What the drawing sees of an object (render step) and what logic sees (frame step).
struct ShownX : RuntimeSystem {
    SceneObject* object = nullptr;
    std::vector<float> xs;
    void render() override { xs.push_back(object->position().x); }
};
class LogicX : public Component {
public:
    void onFrame() override { xs.push_back(object().position().x); }
    std::vector<float> xs;
};

// 60 frames a second over 50 steps: without drawing between steps every sixth frame would
// show the body where the one before did.
TEST_F(PhysicsTest, DrawingSeesAMovingBodyBetweenItsLastTwoStepsAndLogicSeesTheSteps) {
    world.setGravity({0, 0});
    SceneObject* o = object("Body", {0, 0});
    RigidBody* rb = body(o, {1, 1}, 0);
    auto* logic = o->addComponent<LogicX>();
    auto* shown = rt->addSystem<ShownX>();
    shown->object = o;
    rb->setVelocity({3, 0});
    rt.frames(61);
    ASSERT_EQ(shown->xs.size(), 61u);
    for (size_t i = 2; i < shown->xs.size(); ++i)
        EXPECT_NEAR(shown->xs[i] - shown->xs[i - 1], 3.0f / 60, 1e-4f) << "frame " << i;
    for (float x : logic->xs) {  // logic: whole steps of 3 m/s x 0.02 s only
        const float steps = x / 0.06f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f) << x;
    }
    EXPECT_FLOAT_EQ(o->position().x, rb->position().x) << "the step's pose is back after drawing";
    EXPECT_NEAR(o->position().x, 50 * 0.06f, 1e-3f);

    // A teleport by logic is shown where it was put, not swept to from the old place.
    o->setPosition({-20, 0, 0});
    rt.frames(1);
    EXPECT_NEAR(shown->xs.back(), -20.0f, 0.07f);
}

// A step that leaves an awake body where it was reports no move to the watchers (the drawing
// re-indexes what moved, every frame); a body that leaves the world after a step that moved it
// is not posed by the drawing.
TEST_F(PhysicsTest, ABodyTheStepLeavesInPlaceReportsNoMoveAndOneThatLeavesIsNotPosed) {
    world.setGravity({0, 0});
    SceneObject* still = object("Still", {0, 0});
    RigidBody* resting = body(still, {1, 1}, 0);
    SceneObject* moving = object("Moving", {5, 0});
    RigidBody* rb = body(moving, {1, 1}, 0);
    rb->setVelocity({3, 0});
    still->watchTransform(true);
    moving->watchTransform(true);
    std::vector<Ref<SceneObject>> moved;
    auto takeMoved = [&] {
        rt->takeMovedObjects(moved);
        std::vector<std::string> names;
        for (auto& r : moved)
            if (r) names.push_back(r->name()), (void)r->position();  // read: the next move is listed again
        return names;
    };
    steps(1);
    (void)takeMoved();
    resting->wakeUp();
    steps(1);
    EXPECT_EQ(takeMoved(), std::vector<std::string>{"Moving"});

    // The drawing's pose, at the start of the clock's step (fraction 0): where the step began.
    auto drawnX = [&] {
        world.beginPresentation();
        const float x = moving->position().x;
        world.endPresentation();
        return x;
    };
    const float stepped = moving->position().x;
    EXPECT_NEAR(drawnX(), stepped - 0.06f, 1e-4f);
    rb->setEnabled(false);  // leaves the world: nothing may pose its object from that step
    EXPECT_FLOAT_EQ(drawnX(), stepped);
}

// A closed edge loop is a wall on both of its sides: a body driven at it from inside stays
// inside (a tunnel), one driven at it from outside stays out, whatever the loop's winding, the
// direction and the speed.
TEST(EdgeLoop, HoldsABodyOnTheSideItStartsFromAtAnySpeedAndWinding) {
    const std::vector<Vec2> square{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    const Vec2 directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, -0.7071f}};
    for (bool clockwise : {false, true})
        for (bool inside : {true, false})
            for (float speed : {4.0f, 40.0f})
                for (Vec2 dir : directions) {
                    Playground p;
                    std::vector<Vec2> points = square;
                    if (clockwise) std::reverse(points.begin(), points.end());
                    SceneObject* wall = p.object("Walls", {0, 0});
                    wall->addComponent<RigidBody>()->setBodyType(BodyType::Static);
                    auto* edges = wall->addComponent<EdgeCollider>();
                    edges->setPoints(points);
                    edges->setLoop(true);
                    // Outside, the body starts beyond the wall opposite the one it is driven at.
                    const Vec2 start = inside ? Vec2{0, 0} : dir * -8.0f;
                    SceneObject* o = p.object("Seed", start);
                    auto* rb = o->addComponent<RigidBody>();
                    rb->setGravityScale(0);
                    rb->setFixedRotation(true);
                    rb->setBullet(true);
                    o->addComponent<CircleCollider>()->setRadius(0.36f);
                    for (int i = 0; i < 150; ++i) {
                        rb->movePosition(o->position().xy() + dir * (speed * kStep));
                        p.steps(1);
                    }
                    const Vec2 at = o->position().xy();
                    const bool within = std::fabs(at.x) < 5 && std::fabs(at.y) < 5;
                    EXPECT_EQ(within, inside)
                        << (clockwise ? "clockwise" : "counter-clockwise") << " loop, from "
                        << (inside ? "inside" : "outside") << ", speed " << speed << ", towards (" << dir.x << ", "
                        << dir.y << "): ended at (" << at.x << ", " << at.y << ")";
                }
}

// A held body keeps its place though a kinematic body shoves into it, gravity pulls and a
// move-to-position asks; areas still see it, and a teleport moves where it is held.
TEST_F(PhysicsTest, AHeldBodyKeepsItsPlaceUntilTeleportedAndAreasStillSeeIt) {
    SceneObject* o = object("Corpse", {0, 0});
    RigidBody* rb = body(o, {0.5f, 0.5f});
    SceneObject* pusher = object("Pusher", {-1, 0});
    auto* kb = pusher->addComponent<RigidBody>();
    kb->setBodyType(BodyType::Kinematic);
    box(pusher, {1, 1});
    SceneObject* area = object("Area", {0, 0});
    box(area, {3, 3}, true);
    auto* hits = area->addComponent<Hits>();
    rb->setHeld(true);
    for (int i = 0; i < 100; ++i) {
        kb->movePosition(pusher->position().xy() + Vec2{0.05f, 0});
        if (i == 50) rb->movePosition({3, 3});
        steps(1);
    }
    EXPECT_NEAR(o->position().x, 0, 1e-4);
    EXPECT_NEAR(o->position().y, 0, 1e-4);
    EXPECT_EQ(hits->enter, 1);
    EXPECT_EQ(hits->exit, 0);
    o->setPosition({10, 10, 0});
    steps(20);
    EXPECT_NEAR(o->position().x, 10, 1e-4);
    EXPECT_NEAR(o->position().y, 10, 1e-4);
    EXPECT_EQ(hits->exit, 1);
    rb->setHeld(false);
    steps(20);
    EXPECT_LT(o->position().y, 9.5f) << "let go, it falls";
}

}  // namespace
