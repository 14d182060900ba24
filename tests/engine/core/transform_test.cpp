// World transforms are cached: after any edit of the hierarchy, every object's world values
// must equal what its local values give when walked up to the root afresh.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Turns the degrees of localRotation() into the radians that std::cos and std::sin take.
constexpr float kPi = 3.14159265358979323846f;

// The world values computed from the local ones, with no cache.
struct Expected {
    // Two columns and an offset: m[0], m[1] is where the local x axis goes, m[2], m[3] the local y
    // axis, m[4], m[5] the origin. A point maps to (m[0]x + m[2]y + m[4], m[1]x + m[3]y + m[5]).
    float m[6];
    Vec3 position;
    float rotation;
    Vec3 scale;
};

// Calls itself up to the root and combines on the way back. It reads local values and parent()
// alone, so a stale cache in the object cannot leak into the reference it is compared with.
Expected expected(const SceneObject& o) {
    float r = o.localRotation() * kPi / 180.0f;
    Vec3 p = o.localPosition(), s = o.localScale();
    // Scale comes first, then rotation: 90 degrees with scale (2, 1) gives the columns (0, 2) and
    // (-1, 0).
    float l[6] = {std::cos(r) * s.x, std::sin(r) * s.x, -std::sin(r) * s.y, std::cos(r) * s.y, p.x, p.y};
    Expected e{};
    if (!o.parent()) {
        std::copy(l, l + 6, e.m);
        e.position = p;
        e.rotation = o.localRotation();
        e.scale = s;
        return e;
    }
    Expected q = expected(*o.parent());
    e.m[0] = q.m[0] * l[0] + q.m[2] * l[1];
    e.m[1] = q.m[1] * l[0] + q.m[3] * l[1];
    e.m[2] = q.m[0] * l[2] + q.m[2] * l[3];
    e.m[3] = q.m[1] * l[2] + q.m[3] * l[3];
    e.m[4] = q.m[0] * l[4] + q.m[2] * l[5] + q.m[4];
    e.m[5] = q.m[1] * l[4] + q.m[3] * l[5] + q.m[5];
    // Depth is just added up; a parent's rotation and scale do not touch z.
    e.position = {e.m[4], e.m[5], q.position.z + p.z};
    // Angle and scale are combined on their own and not read back out of the matrix, which holds
    // shear once an unevenly scaled parent has a turned child.
    e.rotation = q.rotation + o.localRotation();
    e.scale = {q.scale.x * s.x, q.scale.y * s.y, q.scale.z * s.z};
    return e;
}

void expectNear(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The way back through inverseTransformPoint needs a non-zero x and y scale on the object and all
// its ancestors, so a new edit must not flatten anything.
void expectMatches(const SceneObject& o) {
    Expected e = expected(o);
    expectNear(o.position(), e.position, o.path() + " position");
    EXPECT_NEAR(o.rotation(), e.rotation, 1e-3f) << o.path() << " rotation";
    expectNear(o.lossyScale(), e.scale, o.path() + " scale");
    Vec2 local{0.75f, -1.25f};
    Vec2 w = o.transformPoint(local);
    expectNear(w, Vec2{e.m[0] * local.x + e.m[2] * local.y + e.m[4], e.m[1] * local.x + e.m[3] * local.y + e.m[5]},
               o.path() + " transformPoint");
    expectNear(o.inverseTransformPoint(w), local, o.path() + " inverseTransformPoint");
}

// Root -> A -> B -> C, with D beside B under A, and a second root R.
struct Tree {
    SceneObject *root, *a, *b, *c, *d, *r;
    explicit Tree(Runtime& rt) {
        root = rt.createObject("Root");
        a = rt.createObject("A", root);
        b = rt.createObject("B", a);
        c = rt.createObject("C", b);
        d = rt.createObject("D", a);
        r = rt.createObject("R");
        int i = 0;
        // The order of all() sets the numbers, different for each object so that a wrong parent
        // shows. B is third: position (1.5, -0.75, 0.3), 30 degrees, scale (1.3, 0.85, 1).
        for (SceneObject* o : all()) {
            ++i;
            o->setLocalPosition({0.5f * i, -0.25f * i, 0.1f * i});
            o->setLocalRotation(10.0f * i);
            o->setLocalScale({1.0f + 0.1f * i, 1.0f - 0.05f * i, 1});
        }
    }
    std::vector<SceneObject*> all() const { return {root, a, b, c, d, r}; }
    void readAll() const {
        for (SceneObject* o : all()) (void)o->position();
    }
};

struct Edit {
    const char* name;
    std::function<void(Tree&)> apply;
};

TEST(Transform, WorldValuesFollowEveryHierarchyEdit) {
    const Edit edits[] = {
        {"move the root",
         [](Tree& t) {
             t.root->setLocalPosition({3, -2, 1});
         }},
        {"rotate a parent", [](Tree& t) { t.a->setLocalRotation(-75); }},
        {"scale a parent, mirrored",
         [](Tree& t) {
             t.a->setLocalScale({-2, 0.5f, 3});
         }},
        {"reparent under the other root", [](Tree& t) { t.b->setParent(t.r); }},
        {"reparent to the top", [](Tree& t) { t.b->setParent(nullptr); }},
        {"reparent a root below a leaf", [](Tree& t) { t.r->setParent(t.c); }},
        {"set the leaf's world position",
         [](Tree& t) {
             t.c->setPosition({4, 5, 6});
         }},
        {"set the leaf's world rotation", [](Tree& t) { t.c->setRotation(33); }},
        {"child edited, then its parent, unread between",
         [](Tree& t) {
             // Nothing is read in between, so the later edits meet descendants that are already
             // out of date.
             t.c->setLocalPosition({1, 1, 1});
             t.a->setLocalRotation(45);
             t.root->setLocalScale({2, 2, 2});
         }},
        {"sibling read between two edits",
         [](Tree& t) {
             t.b->setLocalRotation(90);
             (void)t.d->position();  // cleans A and D, leaves B and C dirty
             t.a->setLocalPosition({-1, 0, 0});
             (void)t.c->position();  // cleans A, B and C, leaves D dirty
             t.root->setLocalRotation(180);
         }},
        {"a moved object's world position set at once",
         [](Tree& t) {
             t.a->setLocalRotation(30);
             t.b->setPosition({0, 0, 0});
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        TestRuntime rt;
        Tree t(*rt);
        t.readAll();  // every cache filled before the edit
        edit.apply(t);
        // World is compared with local, so the check holds whether setParent keeps the one or the
        // other.
        for (SceneObject* o : t.all()) expectMatches(*o);
    }
}

TEST(Transform, SettingWorldValuesBelowTurnedAndScaledParentsLandsThere) {
    TestRuntime rt;
    Tree t(*rt);
    t.readAll();
    t.c->setPosition({-3, 7, 2});
    t.c->setRotation(-20);
    expectNear(t.c->position(), Vec3{-3, 7, 2}, "position");
    EXPECT_NEAR(t.c->rotation(), -20, 1e-3f);
    // Moving the parent afterwards carries the child along with it.
    Vec3 before = t.c->position();
    // The root has no parent, so its local shift is a world shift, and C moves by the same (1, 0,
    // 0) whatever the turns and scales between them.
    t.root->setLocalPosition(t.root->localPosition() + Vec3{1, 0, 0});
    expectNear(t.c->position(), before + Vec3{1, 0, 0}, "carried");
    expectMatches(*t.c);
}

}  // namespace
