// Hostile values for every kind of field a scene file can set: not finite, huge, negative,
// of the wrong kind, a wrong name. Each gives exactly one error
// line naming file, object and field, never a crash; strict loading builds nothing, lenient
// loading builds the scene with that field at its initial value and the world steps on.

#include <limits>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/sound_recipe.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/label.h"
#include "tests/support/failure.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Hostile starts at B, the value that is not zero, so a reader that cleared a refused mode to zero
// would leave A behind and be noticed.
enum class Mode { A, B };

// One field of every kind the registry knows, each with an initial value a test can see.
struct Hostile : Component {
    // Starts true, so a reset to false shows. The case "flag": 1 would convert to true, the value
    // already here, so there it is the error line that proves the refusal.
    bool flag = true;
    // Same value that 4294967299 (2^32 + 3) wraps to in 32 bits. A wrapped write would therefore
    // leave count looking untouched, and the demand for one error line is what catches it.
    int count = 3;
    float radius = 0.5f;
    Mode mode = Mode::B;
    std::string title = "title";
    std::string shape = "rect";
    Vec2 size{1, 1};
    // No part is zero, so a reader that zeroes the vector before it finds a fault changes the
    // value visibly.
    Vec3 where{1, 2, 3};
    Color tint{0.1f, 0.2f, 0.3f, 0.4f};
    LayerMask mask = LayerMask::of({1});
    // Both references start null and must still be null after a refusal. "@Nowhere" finds no
    // object; "@A" finds the object, but it carries no Label.
    Ref<SceneObject> target;
    Ref<Label> label;
    // Two elements, so a half-read list can be told apart: a reader that stored the items of [1,
    // "x"] one by one would stop at {1}, which differs from {1, 2}.
    std::vector<float> values{1, 2};
    // Not registered as a field, so a scene cannot set it; it changes through setCount alone and
    // shows whether the operation ran.
    int calls = 0;
    // The comma joins both assignments into one statement, so a call is counted even when n equals
    // the present count.
    void setCount(int n) { count = n, ++calls; }

    // Compares with a freshly built Hostile, so the initial values are written down once, in the
    // members above. The floats come from the same initializers and may be compared exactly; a NaN
    // that slipped in is unequal to everything and makes this false. A new field has to be added
    // here too, or a bad write to it goes unseen.
    bool atInitialValues() const {
        Hostile fresh;
        return flag == fresh.flag && count == fresh.count && radius == fresh.radius && mode == fresh.mode &&
               title == fresh.title && shape == fresh.shape && size == fresh.size && where == fresh.where &&
               tint == fresh.tint && mask == fresh.mask && !target && !label && values == fresh.values && calls == 0;
    }
};

// Gives JSON text, not a bare string: the quotes are part of the result, so huge(3) is "xxx" with
// its quotes, five characters long.
std::string huge(size_t n) { return "\"" + std::string(n, 'x') + "\""; }

// The parser refuses 1e999 ("number overflow"), but a scene built in code or a future parser
// may still hand the readers a non-finite number: "<inf>", "<-inf>" and "<nan>" in the texts
// below become those numbers.
void putNonFinite(nlohmann::json& j) {
    // s refers to the string held inside j, so assigning a number to j ends its life. That is why
    // the tests form one else-if chain and nothing reads s after an assignment.
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "<inf>") j = std::numeric_limits<double>::infinity();
        else if (s == "<-inf>") j = -std::numeric_limits<double>::infinity();
        else if (s == "<nan>") j = std::numeric_limits<double>::quiet_NaN();
        // Strings other than the three markers leave here unchanged, so ordinary names and types
        // in the same scene are not touched.
        return;
    }
    // Arrays and objects are walked to any depth and changed in place through the reference. For
    // an object the loop visits the values, not the keys, so a marker used as a key stays text.
    if (j.is_structured())
        for (auto& e : j) putNonFinite(e);
}

// The text must be valid JSON first, which is why the markers are written as quoted strings;
// malformed text makes parse throw, and the test ends with an exception instead of a load error.
// The markers are replaced after parsing.
nlohmann::json parseHostile(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text);
    putNonFinite(j);
    return j;
}

// Each test gets its own fixture and so its own world and registry. Loads inside one test share
// them, which is why expectOneFault has to clear away what it built before the next case.
struct HostileFields : ::testing::Test {
    void SetUp() override {
        // The names given here are the keys used by the case tables, and the ranges appear word
        // for word in the expected messages: Range{0, 100} for count is the "[0, 100]" of its
        // error line. Changing a range or a choice list means changing those texts as well.
        rt.registry.add<Hostile>("Hostile")
            .field("flag", &Hostile::flag)
            .field("count", &Hostile::count, Range{0, 100})
            .field("radius", &Hostile::radius, kSizeRange)
            .enumField("mode", &Hostile::mode, {{"a", Mode::A}, {"b", Mode::B}})
            .field("title", &Hostile::title)
            .field("shape", &Hostile::shape, oneOf({"rect", "ellipse"}))
            .field("size", &Hostile::size, kSizeRange)
            .field("where", &Hostile::where, kPositionRange)
            .field("tint", &Hostile::tint)
            .field("mask", &Hostile::mask)
            .field("target", &Hostile::target)
            .field("label", &Hostile::label)
            .field("values", &Hostile::values)
            .operation("setCount", &Hostile::setCount);
    }
    // Clears the log first, so a count of lines taken afterwards belongs to this load. The name
    // "test.json" is no file on disk; it is the text the error lines must start with.
    LoadResult load(const std::string& scene, LoadMode mode) {
        rt.logs.clear();
        SceneLoader loader(*rt, rt.registry, mode);
        return loader.loadSceneJson(parseHostile(scene), "test.json");
    }
    // The scene's one fault, in both modes: one line naming `where`, containing `expected`;
    // strict builds nothing; lenient builds "A" and hands it to `check`, after some frames.
    void expectOneFault(const std::string& scene, const std::string& where, const std::string& expected,
                        const std::function<void(SceneObject&)>& check) {
        // Cut to 300 characters because one case carries a value of 100000, which would otherwise
        // fill the output of a failing test.
        SCOPED_TRACE(scene.substr(0, 300));
        // Strict runs first, while the world holds no "A", so an "A" found after it can have come
        // from the strict load alone. The lenient turn destroys its object at the end, which
        // restores that state for the next case.
        for (LoadMode mode : {LoadMode::Strict, LoadMode::Lenient}) {
            auto r = load(scene, mode);
            EXPECT_FALSE(r.ok);
            // Fatal, unlike the checks around it, because the lines below index errors[0].
            ASSERT_EQ(r.errors.size(), 1u) << (r.errors.empty() ? "" : r.errors[0]) << " / " << r.errors.back();
            const std::string& line = r.errors[0];
            // rfind with start position 0 can match at the very beginning and nowhere else, so
            // this is a prefix test. For where = "/A#Hostile.count" the line must begin
            // "test.json: /A#Hostile.count: ".
            EXPECT_EQ(line.rfind("test.json: " + where + ": ", 0), 0u) << line;
            EXPECT_NE(line.find(expected), std::string::npos) << line;
            EXPECT_LT(line.size(), 400u) << "an error line carries no huge value: " << line.substr(0, 200);
            // The log must hold one line as well: a second message, for instance from a reader
            // that also reports by itself, fails the case even when r.errors is right.
            EXPECT_EQ(rt.logs.lines().size(), 1u);
            rt.frames(3);  // physics steps and draws what was built
            SceneObject* a = rt->findPath("A");
            if (mode == LoadMode::Strict) {
                EXPECT_EQ(a, nullptr) << "strict load left objects behind";
            } else {
                // Fatal because the object is dereferenced next. An ASSERT inside check returns
                // from that callback alone, so the clean-up after it still runs.
                ASSERT_NE(a, nullptr) << "lenient load dropped the object";
                check(*a);
                // The next case loads another "A" into the same world and looks it up by path, so
                // this one must be gone by then; the frame that follows lets the world run once
                // without it.
                rt->destroy(a);
                rt.frames(1);
            }
        }
    }
    TestRuntime rt;
};

// Each row sets one field of an otherwise default Hostile. The row passes if the load gives its
// one line and the whole component, not just that field, still equals a fresh one.
TEST_F(HostileFields, EveryFieldKindRefusesHostileValuesWithOneLineAndKeepsItsInitialValue) {
    // value is an owning string because huge() builds its text at run time; the other two members
    // point at literals. expected is matched as a part of the line, so a row needs just the piece
    // that tells its fault apart.
    struct Case {
        const char* field;
        std::string value;
        const char* expected;
    };
    // The numbers probe different limits. 1e300 is finite as a double but too large for a float,
    // while 3e38 still fits a float (the largest is about 3.4e38) and is caught by the range
    // alone. For a list the text names the element: in [1, "x"] the fault is at "[1]", counted
    // from zero.
    const Case cases[] = {
        {"flag", "1", "expected true or false, got 1"},
        {"flag", "\"yes\"", "expected true or false"},
        {"count", "\"<inf>\"", "expected an integer in [0, 100], got infinity"},
        {"count", "4294967299", "got 4294967299"},  // wraps to 3 in 32 bits: must not
        {"count", "-1", "expected an integer in [0, 100], got -1"},
        {"count", "2.5", "expected an integer"},
        {"radius", "\"<inf>\"", "expected a number in [0.001, 10000], got infinity"},
        {"radius", "\"<-inf>\"", "got -infinity"},
        {"radius", "\"<nan>\"", "got NaN"},
        {"radius", "1e300", "got 1e+300"},
        {"radius", "3e38", "got 3e+38"},
        {"radius", "-1", "got -1"},
        {"radius", "0", "got 0"},
        {"radius", "null", "got null"},
        {"radius", huge(100000), "got \"xxxxxxxxxx"},
        {"mode", "\"c\"", "expected one of \"a\", \"b\", got \"c\""},
        {"mode", "1", "expected one of \"a\", \"b\", got 1"},
        {"title", "5", "expected a string, got 5"},
        {"shape", "\"star\"", "expected one of \"rect\", \"ellipse\", got \"star\""},
        {"size", "[\"<inf>\", 1]", "expected [x, y], each a number in [0.001, 10000], got [infinity,1]"},
        {"size", "[3e38, 1]", "got [3e+38,1]"},
        {"size", "[1]", "expected [x, y]"},
        {"size", "\"1,1\"", "expected [x, y]"},
        {"where", "[1e300, 0]", "expected [x, y] or [x, y, z], each a number in [-1000000, 1000000]"},
        {"where", "[0, 0, 0, 0]", "expected [x, y] or [x, y, z]"},
        {"tint", "[2, 0, 0]", "expected [r, g, b] or [r, g, b, a] (0..1)"},
        {"tint", "[\"<inf>\", 0, 0]", "expected [r, g, b]"},
        {"tint", "\"#ggg\"", "expected [r, g, b]"},
        {"tint", "7", "expected [r, g, b]"},
        {"mask", "[\"NoLayer\"]", "unknown layer \"NoLayer\""},
        {"mask", "1e300", "expected a layer mask"},
        {"mask", "-1", "expected an integer in [0, 4294967295], got -1"},
        {"mask", "\"some\"", "expected a layer mask"},
        {"target", "\"World\"", "expected an object reference"},
        {"target", "5", "expected an object reference"},
        {"target", "\"@Nowhere\"", "dangling reference @Nowhere"},
        {"label", "\"@A\"", "@A has no component of the field's type"},
        {"label", "[]", "expected a component reference"},
        {"values", "[1, \"<inf>\"]", "[1]: expected a number in [-1000000, 1000000], got infinity"},
        {"values", "[1, \"x\"]", "[1]: expected a number"},
        {"values", "{\"a\": 1}", "expected a list"},
    };
    for (const Case& c : cases) {
        // The first literal ends with an opening quote that the text after the field name closes.
        // Field count with value -1 gives a component {"type": "Hostile", "count": -1}; the value
        // goes in as raw JSON, so string values bring their own quotes.
        std::string scene = R"({"objects": [{"name": "A", "components": [{"type": "Hostile", ")" +
                            std::string(c.field) + "\": " + c.value + "}]}]}";
        expectOneFault(scene, std::string("/A#Hostile.") + c.field, c.expected, [&](SceneObject& a) {
            Hostile* h = a.getComponent<Hostile>();
            ASSERT_NE(h, nullptr) << "the component stays, without the refused field";
            EXPECT_TRUE(h->atInitialValues()) << c.field << " = " << c.value.substr(0, 60);
        });
    }
}

// An operation's argument goes through the same readers: an int of 1e300 is refused, not cast.
TEST_F(HostileFields, OperationArgumentsAreReadLikeFields) {
    // 4294967299 would narrow to 3, which is also the initial count, so the check below looks at
    // calls: zero means that setCount never ran.
    for (const char* argument : {"1e300", "\"<inf>\"", "4294967299", "\"two\""}) {
        // The button's target is the object it sits on, so the reference resolves and the argument
        // is the sole fault. Nothing clicks the button; the refusal happens at load, and "call 0"
        // in the message is the place in the onClick list.
        std::string scene = R"({"objects": [{"name": "A", "components": [{"type": "Hostile"},
            {"type": "Button", "onClick": [{"target": "@A", "call": "setCount", "argument": )" +
                            std::string(argument) + "}]}]}]}";
        expectOneFault(scene, "/A#Button.onClick", "call 0: setCount takes an integer: expected an integer",
                       [](SceneObject& a) { EXPECT_EQ(a.getComponent<Hostile>()->calls, 0); });
    }
}

// The keys of an object: the transform reaches the physics world, so it is held to a range.
TEST_F(HostileFields, ObjectKeysRefuseHostileValuesAndUnknownKeys) {
    // keys is a whole "key": value pair, since here the key itself can be the fault. where is
    // given apart because an unknown key is reported on the object, "/A", and a bad value on
    // "/A.key".
    struct Case {
        const char* keys;
        const char* where;
        const char* expected;
    };
    // The two misspelt keys hold values that would be fine under the right name, so they show that
    // a typo is reported instead of being skipped. The layer rows cover a number out of range, a
    // number no integer can hold and an unknown name.
    const Case cases[] = {
        {R"("position": [0, "<nan>"])", "/A.position", "expected [x, y] or [x, y, z]"},
        {R"("position": [1e300, 0])", "/A.position", "each a number in [-1000000, 1000000], got [1e+300,0]"},
        {R"("position": ["<inf>", 0])", "/A.position", "expected [x, y] or [x, y, z]"},
        {R"("position": "here")", "/A.position", "expected [x, y] or [x, y, z]"},
        {R"("rotation": 1e300)", "/A.rotation", "expected a number in [-10000000, 10000000], got 1e+300"},
        {R"("rotation": "<inf>")", "/A.rotation", "got infinity"},
        {R"("rotation": "up")", "/A.rotation", "expected a number"},
        {R"("scale": [3e38, 1])", "/A.scale", "each a number in [-10000, 10000]"},
        {R"("layer": 99)", "/A.layer", "unknown layer 99"},
        {R"("layer": 1e300)", "/A.layer", "unknown layer 1e+300"},
        {R"("layer": "Nope")", "/A.layer", "unknown layer \"Nope\""},
        {R"("active": "yes")", "/A.active", "expected true or false"},
        {R"("persistent": 1)", "/A.persistent", "expected true or false"},
        {R"("children": {})", "/A.children", "expected a list of objects"},
        {R"("postion": [0, 0])", "/A", "unknown key 'postion'"},
        {R"("chidren": [])", "/A", "unknown key 'chidren'"},
    };
    for (const Case& c : cases) {
        std::string scene = R"({"objects": [{"name": "A", )" + std::string(c.keys) + "}]}";
        // One check serves every row: each scene sets a single key and that key is refused, so all
        // the others must show their defaults too, with scale at 1 and not 0.
        expectOneFault(scene, c.where, c.expected, [](SceneObject& a) {
            EXPECT_EQ(a.localPosition(), Vec3(0, 0, 0));
            EXPECT_EQ(a.localRotation(), 0.0f);
            EXPECT_EQ(a.localScale(), Vec3(1, 1, 1));
            EXPECT_EQ(a.layer(), 0);
            EXPECT_TRUE(a.activeSelf());
            EXPECT_FALSE(a.persistent());
        });
    }
}

// Names from the file are cut in messages as values are: one line stays one short line.
TEST_F(HostileFields, HugeNamesAreCutInMessages) {
    const std::string name(100000, 'n');
    // The long name is tried as a component type, as a field name and as a reference path. The
    // object bears it as well, so a message that gives the object's path has two long names to cut
    // and must still stay below 300 characters.
    for (const std::string& component : {R"({"type": ")" + name + "\"}", R"({"type": "Hostile", ")" + name + "\": 1}",
                                         R"({"type": "Hostile", "target": "@)" + name + "/x\"}"}) {
        // Runs in lenient mode alone and leaves the objects in the world; the checks read the
        // errors and never look an object up.
        auto r =
            load(R"({"objects": [{"name": ")" + name + R"(", "components": [)" + component + "]}]}", LoadMode::Lenient);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_LT(r.errors[0].size(), 300u) << r.errors[0].substr(0, 300);
        // Some letters followed by dots show that the name was shortened and not dropped, so the
        // line still tells which name was meant.
        EXPECT_NE(r.errors[0].find("nnn..."), std::string::npos) << r.errors[0].substr(0, 300);
        rt.frames(1);
    }
}

// Values that once reached Box2D's assertions or overflowed an integer in the renderer.
TEST_F(HostileFields, PhysicsAndDrawingFieldsRefuseWhatTheyCannotHold) {
    struct Case {
        const char* component;  // the other components of "A" keep the world busy
        const char* where;
        const char* expected;
        // Each row brings its own check because the components differ. Where it is empty,
        // expectOneFault still demands the object and the three frames after the load.
        std::function<void(SceneObject&)> check;
    };
    // Expected values come from a default-built component, as in RigidBody().linearDamping(), so a
    // changed default does not break the row. A sortingOrder of 1e10 is a whole number but beyond
    // 32 bits, and a single bad point refuses the polygon's whole list.
    const Case cases[] = {
        {R"({"type": "RigidBody", "linearDamping": -1}, {"type": "CircleCollider"})", "/A#RigidBody.linearDamping",
         "expected a number in [0, 10000], got -1",
         [](SceneObject& a) { EXPECT_EQ(a.getComponent<RigidBody>()->linearDamping(), RigidBody().linearDamping()); }},
        {R"({"type": "RigidBody", "angularDamping": "<inf>"}, {"type": "CircleCollider"})",
         "/A#RigidBody.angularDamping", "got infinity", [](SceneObject&) {}},
        {R"({"type": "RigidBody", "bodyType": "floating"})", "/A#RigidBody.bodyType",
         "expected one of \"dynamic\", \"kinematic\", \"static\", got \"floating\"", [](SceneObject&) {}},
        {R"({"type": "RigidBody"}, {"type": "CircleCollider", "radius": 3e38})", "/A#CircleCollider.radius",
         "expected a number in [0.001, 10000], got 3e+38",
         [](SceneObject& a) { EXPECT_EQ(a.getComponent<CircleCollider>()->radius(), CircleCollider().radius()); }},
        {R"({"type": "RigidBody"}, {"type": "BoxCollider", "size": [1e300, 1]})", "/A#BoxCollider.size",
         "each a number in [0.001, 10000]", [](SceneObject&) {}},
        {R"({"type": "PolygonCollider", "points": [[0, 0], ["<inf>", 0], [0, 1]]})", "/A#PolygonCollider.points",
         "[1]: expected [x, y], each a number in [-10000, 10000], got [infinity,0]", [](SceneObject&) {}},
        {R"({"type": "CircleCollider", "friction": -3})", "/A#CircleCollider.friction", "got -3", [](SceneObject&) {}},
        {R"({"type": "Label", "text": "hi", "fontSize": 1e9})", "/A#Label.fontSize",
         "expected a number in [1, 1000], got 1000000000",
         [](SceneObject& a) { EXPECT_EQ(a.getComponent<Label>()->fontSize, Label().fontSize); }},
        {R"({"type": "Label", "align": "middle"})", "/A#Label.align",
         "expected one of \"left\", \"center\", \"right\", got \"middle\"", [](SceneObject&) {}},
        {R"({"type": "SpriteRenderer", "sortingOrder": 1e10})", "/A#SpriteRenderer.sortingOrder",
         "expected an integer in [-1000000, 1000000], got 10000000000", [](SceneObject&) {}},
        {R"({"type": "EventEmitter", "parameters": {"Depth": "<inf>"}})", "/A#EventEmitter.parameters",
         "Depth: expected a number", [](SceneObject&) {}},
    };
    for (const Case& c : cases) {
        // component may hold several objects parted by commas; they land in the components array
        // as they stand, which is how a row gives "A" both a body and a collider.
        std::string scene = R"({"objects": [{"name": "A", "components": [)" + std::string(c.component) + "]}]}";
        expectOneFault(scene, c.where, c.expected, c.check);
    }
}

// The animator's state machine reads as one unit: one line for its first fault, and a
// lenient load keeps the animator with none of the file's state machine.
TEST_F(HostileFields, AnimatorPartsAreReadThroughTheSameReaders) {
    // config is the Animator's keys without braces, so a row can set several at once, such as
    // parameters, states and transitions together.
    struct Case {
        const char* config;
        const char* expected;
    };
    // The messages spell the way down to the fault, as in "state a: look: rotation:". The rows
    // with "when" declare x and state a properly, because the first fault is the one reported and
    // a missing name could take the place of the one under test.
    const Case cases[] = {
        {R"("speed": "<inf>")", "speed: expected a number in [0, 100], got infinity"},
        {R"("speed": -1)", "speed: expected a number in [0, 100], got -1"},
        {R"("parameters": {"p": "<inf>"})", "parameter p: expected a number"},
        {R"("parameters": {"p": "sometimes"})", "parameter p: expected a number, a boolean or \"trigger\""},
        {R"("states": [{"name": "a", "look": {"rotation": 1e300}}])",
         "state a: look: rotation: expected a number in [-10000000, 10000000]"},
        {R"("states": [{"name": "a", "look": {"tint": [2, 0, 0]}}])", "look: tint: expected [r, g, b]"},
        {R"("states": [{"name": "a", "look": {"shape": "star"}}])", "look: shape: expected one of \"rect\""},
        {R"("states": [{"name": "a", "look": {"pulse": ["<inf>", 1]}}])", "look: pulse: expected [amount, rateHz]"},
        {R"("states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "exitTime": -1}])",
         "transitions[0]: transition: exitTime: expected a number in [0, 10000], got -1"},
        {R"("parameters": {"x": 0}, "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "when": [["x", ">", "<inf>"]]}])",
         "expected a number in [-1000000, 1000000], got infinity"},
        {R"("parameters": {"x": 0}, "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "when": [["x", "~", 1]]}])",
         "expected one of \">\", \"<\", \"==\", \"!=\", got \"~\""},
        {R"("states": "idle")", "states: expected a list of states, got \"idle\""},
    };
    for (const Case& c : cases) {
        std::string scene =
            R"({"objects": [{"name": "A", "components": [{"type": "Animator", )" + std::string(c.config) + "}]}]}";
        // The whole machine is read once the file is built; the fault names the animator, and its key.
        expectOneFault(scene, "/A#Animator", c.expected, [](SceneObject& a) {
            Animator* an = a.getComponent<Animator>();
            // The component itself must survive; what is refused is the content of its state
            // machine.
            ASSERT_NE(an, nullptr);
            EXPECT_EQ(an->currentState(), "");
            EXPECT_FALSE(an->hasParameter("p"));
            // Two rows declare x with the valid value 0 and fail later, in a transition. That x is
            // still absent shows that the parts read before the fault are not kept.
            EXPECT_FALSE(an->hasParameter("x"));
            EXPECT_EQ(an->speed, 1.0f);
        });
    }
}

// Sound recipes: every number reaches the mixer; one error text for each fault.
TEST(HostileRecipes, EveryToneAndMusicNumberIsCheckedAndNamed) {
    // Recipes are handed straight to the parser, so there is no scene, no world and no load mode
    // here: one call, one error text.
    struct Case {
        const char* recipe;
        const char* expected;
    };
    // 4294967298 is 2^32 + 2 and would wrap to 2, inside [1, 8], so the range has to be tested
    // before the number is narrowed. Values such as -1.1 lie just outside their limit. The start
    // of each text names the part: a sound layer, a music chord or an instrument.
    const Case cases[] = {
        {R"({"layers": [{"pan": 2.8}]})", "sound layer 0: \"pan\": expected a number in [-1, 1], got 2.8"},
        {R"({"layers": [{"pan": -1.1}]})", "\"pan\": expected a number in [-1, 1], got -1.1"},
        {R"({"layers": [{"freq": "<inf>"}]})", "\"freq\": expected a number in [0.001, 20000], got infinity"},
        {R"({"layers": [{"gain": 3e38}]})", "\"gain\": expected a number in [0, 4], got 3e+38"},
        {R"({"layers": [{"attack": -1}]})", "\"attack\": expected a number in [0, 60], got -1"},
        {R"({"layers": [{"unison": 4294967298}]})", "\"unison\": expected an integer in [1, 8], got 4294967298"},
        // 0 reads as an unsigned whole number: the lower bound holds for it too (a step of 0
        // divided the music's loop by zero).
        {R"({"layers": [{"unison": 0}]})", "\"unison\": expected an integer in [1, 8], got 0"},
        {R"({"type": "music", "stepsPerBeat": 0, "chords": [{"notes": [60]}], "layers": []})",
         "music: \"stepsPerBeat\": expected an integer in [1, 8], got 0"},
        {R"({"layers": [{"wave": "kazoo"}]})", "\"wave\": expected one of \"sine\""},
        {R"({"layers": [{"filter": 3}]})", "\"filter\": expected one of \"none\""},
        {R"({"layers": [{"q": 0}]})", "\"q\": expected a number in [0.05, 50], got 0"},
        {R"({"layers": [{"follow": [{"param": "P", "gain": [0, "<inf>"]}]}]})", "\"gain\": expected a pair"},
        {R"({"layers": [{"follow": [{"param": "P", "pitch": [0, 1]}]}]})",
         "\"pitch\": expected a pair, each a number in [0.001, 1000]"},
        {R"({"pitchVariation": 1e300, "layers": [{}]})", "sound: \"pitchVariation\": expected a number in [0, 24]"},
        {R"({"type": "music", "tempo": "<inf>", "chords": [{"notes": [60]}], "layers": []})",
         "music: \"tempo\": expected a number in [20, 300]"},
        {R"({"type": "music", "chords": [{"notes": [60, "<inf>"]}], "layers": []})",
         "music chord 0: \"notes\": [1]: expected an integer in [0, 127]"},
        {R"({"type": "music", "chords": [{"notes": [60], "beats": -4}], "layers": []})",
         "music chord 0: \"beats\": expected an integer in [1, 64], got -4"},
        {R"({"type": "music", "chords": [{"notes": [60]}], "layers": [{"play": "solo", "instrument": {}}]})",
         "\"play\": expected one of \"chord\", \"bass\", \"arp\", \"melody\", \"hit\", got \"solo\""},
        {R"({"type": "music", "chords": [{"notes": [60]}], "layers": [{"instrument": {"pan": "<inf>"}}]})",
         "music layer \"layer0\" instrument: \"pan\": expected a number in [-1, 1]"},
        {R"({"type": "sometimes"})", "sound: \"type\": expected one of \"effect\", \"music\", got \"sometimes\""},
    };
    // Declares the parameter that the "follow" rows name, so their bad gain or pitch pair is the
    // fault found and not an unknown parameter.
    const std::vector<ParameterDef> params{{"P", 0, 1, 0, 0}};
    for (const Case& c : cases) {
        std::string error = testing_support::failureOf(parseSoundRecipe(parseHostile(c.recipe), params));
        // Searches anywhere in the text because some rows leave out the part that leads up to the
        // key; on failure the recipe is printed beside what was said.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.recipe << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
