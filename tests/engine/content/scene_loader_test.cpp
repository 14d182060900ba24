// Scene files: fields, references, prefabs, and one clear error line for each fault.

#include <fstream>
#include <map>

#include <chrono>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/json_io.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Holds one field for each kind of value the tests put in a file: number, integer, flag, text,
// vector, colour, object reference, component reference and list of references. The initial values
// are part of the tests: omitted speed must stay 4.5, omitted where (1, 2, 3), and a refused count
// must stay 2.
struct Settings : Component {
    float speed = 4.5f;  // class initial value, kept when a file leaves it out
    int count = 2;
    bool flag = false;
    std::string title = "none";
    Vec3 where{1, 2, 3};
    Color tint;
    Ref<SceneObject> target;
    Ref<Label> label;
    std::vector<Ref<SceneObject>> points;
};

// Operations a scene can wire to a button.
struct Menu : Component {
    // Operations append here with their argument, so comparing this one list checks which calls
    // ran, their order and what they were given.
    std::vector<std::string> calls;
    void open() { calls.push_back("open"); }
    void select(int index) { calls.push_back("select " + std::to_string(index)); }
    void rename(const std::string& to) { calls.push_back("rename " + to); }
};

struct SceneLoaderTest : ::testing::Test {
    // Test types go into the fixture's own registry, beside the real ones.
    void SetUp() override {
        // The strings are the names a scene file uses in "type" and "call"; the parameter of the
        // method decides which "argument" fits: none for open, an integer for select, text for
        // rename.
        rt.registry.add<Menu>("Menu")
            .operation("open", &Menu::open)
            .operation("select", &Menu::select)
            .operation("rename", &Menu::rename);
        // The names double as JSON keys and as the tail of error paths, as in /A#Settings.speed,
        // so renaming one changes both the scenes and the expected messages below.
        rt.registry.add<Settings>("Settings")
            .field("speed", &Settings::speed)
            .field("count", &Settings::count)
            .field("flag", &Settings::flag)
            .field("title", &Settings::title)
            .field("where", &Settings::where)
            .field("tint", &Settings::tint)
            .field("target", &Settings::target)
            .field("label", &Settings::label)
            .field("points", &Settings::points);
    }
    // The text must be valid JSON, since parse throws before the loader sees it; broken JSON is
    // tested through a real file instead. "test.json" is just the label that error lines begin
    // with. Objects from earlier calls in the same test stay in rt unless the test destroys them.
    LoadResult load(const std::string& text, LoadMode mode = LoadMode::Strict) {
        SceneLoader loader(*rt, rt.registry, mode);
        return loader.loadSceneJson(nlohmann::json::parse(text), "test.json");
    }
    TestRuntime rt;
};

TEST_F(SceneLoaderTest, FieldsAndReferencesAreFilledAndOmittedFieldsKeepTheirInitialValues) {
    // Player comes first yet refers to objects under World and Canvas, which come later, so
    // references can be resolved only once the whole tree exists. B is inactive and must still be
    // found.
    auto r = load(R"({"objects": [
      {"name": "Player", "position": [1, 2], "layer": "Player",
       "components": [{"type": "Settings", "count": 7, "title": "seed", "tint": "#ff000080",
                       "target": "@World/SpawnPoints", "label": "@Canvas/Text",
                       "points": ["@World/SpawnPoints/A", "@World/SpawnPoints/B"]}]},
      {"name": "World", "children": [{"name": "SpawnPoints", "children": [{"name": "A"}, {"name": "B", "active": false}]}]},
      {"name": "Canvas", "children": [{"name": "Text", "components": [{"type": "Label", "text": "hi"}]}]}]})");
    // Stops here on failure, because the lines below dereference what the load built. The message
    // checks for an empty list before it reads the first error.
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto* s = rt->findPath("Player")->getComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 4.5f);
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->title, "seed");
    EXPECT_EQ(s->where, Vec3(1, 2, 3));
    // The last two hex digits of #ff000080 are the alpha: 0x80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(s->target.get(), rt->findPath("World/SpawnPoints"));
    // The file names an object, @Canvas/Text, but the field is a Ref<Label>: the loader has to
    // pick the component of the field's type from that object.
    EXPECT_EQ(s->label->text, "hi");
    ASSERT_EQ(s->points.size(), 2u);
    EXPECT_EQ(s->points[1].get(), rt->findPath("World/SpawnPoints/B"));
    EXPECT_EQ(rt->findPath("Player")->layer(), rt->project().layerIndex("Player"));
}

TEST_F(SceneLoaderTest, EachFaultGivesOneErrorLineWithFileAndPathAndStrictLoadingBuildsNothing) {
    struct Case {
        const char* scene;
        const char* expected;
    };
    // Expected text is matched as a substring; the first three give the whole line to pin down its
    // form, the rest the telling part. "@A" with a label field differs from a dangling reference:
    // the object exists but carries no Label.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})",
         "test.json: /A: unknown component type 'NoSuchThing'"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Settings", "target": "@Nowhere"}]}]}]})",
         "test.json: /A/B#Settings.target: dangling reference @Nowhere"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Settings", "speed": "fast"}]}]})",
         "test.json: /A#Settings.speed: expected a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Settings", "label": "@A"}]}]})", "has no component"},
        {R"({"objects": [{"name": "A", "layer": "NoLayer"}]})", "unknown layer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Settings", "sped": 1}]}]})", "unknown field 'sped'"},
        {R"({"objects": {"name": "A"}})", "expected { \"objects\""},
    };
    for (const Case& c : cases) {
        // The log gathers lines over the whole loop, so it is emptied to let the count below stand
        // for this case alone.
        rt.logs.clear();
        auto r = load(c.scene);
        EXPECT_FALSE(r.ok) << c.scene;
        // Must be an ASSERT: the next line reads errors[0].
        ASSERT_EQ(r.errors.size(), 1u) << c.scene;
        EXPECT_NE(r.errors[0].find(c.expected), std::string::npos) << r.errors[0];
        // The fault is reported twice over, in the result and in the log, and must take one line
        // in the log as well.
        EXPECT_EQ(rt.logs.lines().size(), 1u);
        // A frame runs before the lookup, so that objects turning up with the next frame would be
        // noticed too. The cases all use the name A, which makes one lookup enough.
        rt.frames(1);
        EXPECT_EQ(rt->findPath("A"), nullptr) << "strict load left objects behind: " << c.scene;
    }
}

// A button wired in the file shows a panel and calls operations, in the file's order, before
// the listeners added in code; those can be removed without losing the wiring.
TEST_F(SceneLoaderTest, ButtonsCallWhatTheSceneWiresToThem) {
    // The entries cover the ways to name a target: setActive works on the object itself, open
    // finds its component from the plain object, and #Menu names the component outright. The
    // object called Settings has nothing to do with the component type of that name.
    auto r = load(R"({"objects": [
      {"name": "Controller", "components": [{"type": "Menu"}]},
      {"name": "Canvas", "children": [
        {"name": "Settings", "active": false},
        {"name": "Gear", "components": [{"type": "Button", "onClick": [
          {"target": "@Canvas/Settings", "call": "setActive", "argument": true},
          {"target": "@Controller", "call": "open"},
          {"target": "@Controller#Menu", "call": "select", "argument": -1},
          {"target": "@Controller", "call": "rename", "argument": "中文"}]}]}]}]})");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto* menu = rt->findPath("Controller")->getComponent<Menu>();
    auto* settings = rt->findPath("Canvas/Settings");
    auto* button = rt->findPath("Canvas/Gear")->getComponent<Button>();
    // The listener holds menu by reference; removeAll below drops it before the Menu's object is
    // destroyed.
    button->onClick.add([&] { menu->calls.push_back("listener"); });
    button->click();
    // The panel starts inactive in the file, so being active now proves that the first entry ran
    // with its argument true.
    EXPECT_TRUE(settings->activeSelf());
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"open", "select -1", "rename 中文", "listener"}));
    button->onClick.removeAll();
    // Cleared so that the second comparison sees the second click alone.
    menu->calls.clear();
    button->click();
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"open", "select -1", "rename 中文"}));

    // With the controller gone its calls do nothing; the rest still work.
    rt->destroy(&menu->object());
    // Hidden again, since the first click left it active and the check after the next click would
    // otherwise pass without any call.
    settings->setActive(false);
    rt.frames(1);
    button->click();
    EXPECT_TRUE(settings->activeSelf());

    struct Case {
        const char* call;
        const char* expected;
    };
    // Panel gets a Menu and a Button but no Label, so @Panel#Label names a component that is not
    // there. The others vary one thing at a time: the operation, the argument's type, an extra or
    // absent argument, the target, the missing @, and a stray key.
    const Case cases[] = {
        {R"({"target": "@Panel", "call": "fly"})", "@Panel has no operation fly"},
        {R"({"target": "@Panel#Label", "call": "open"})", "@Panel#Label has no operation open"},
        {R"({"target": "@Panel", "call": "select", "argument": "two"})", "select takes an integer"},
        {R"({"target": "@Panel", "call": "open", "argument": 1})", "open takes nothing"},
        {R"({"target": "@Panel", "call": "setActive"})", "setActive expected true or false"},
        {R"({"target": "@Nowhere", "call": "open"})", "dangling reference @Nowhere"},
        {R"({"target": "Panel", "call": "open"})", "expected a reference"},
        {R"({"target": "@Panel", "call": "open", "when": 1})", "unknown field \"when\""},
    };
    for (const Case& c : cases) {
        // The case is spliced in as the sole entry of onClick, hence "call 0" in the expected
        // path. The closing text ends, in order, onClick, the Button, the component list, Panel,
        // the object list and the scene.
        auto bad = load(
            std::string(
                R"({"objects": [{"name": "Panel", "components": [{"type": "Menu"}, {"type": "Button", "onClick": [)") +
            c.call + "]}]}]}");
        ASSERT_EQ(bad.errors.size(), 1u) << c.call;
        EXPECT_NE(bad.errors[0].find(c.expected), std::string::npos) << bad.errors[0];
        EXPECT_NE(bad.errors[0].find("test.json: /Panel#Button.onClick: call 0: "), std::string::npos) << bad.errors[0];
        rt.frames(1);
    }
}

TEST_F(SceneLoaderTest, IntegerFieldsTakeNegativesAndRefuseWhatDoesNotFit) {
    struct Case {
        const char* value;
        bool ok;
        int expected;
    };
    // The accepted limits are the ends of a 32-bit int, and the refused values lie one step past
    // them: 2147483648 must not wrap round to a negative. 1.5 must be refused, not cut to 1. The
    // expected number is read only when ok is true.
    for (const Case& c :
         {Case{"-3", true, -3}, Case{"2147483647", true, 2147483647}, Case{"-2147483648", true, INT32_MIN},
          Case{"2147483648", false, 0}, Case{"-2147483649", false, 0}, Case{"1.5", false, 0}}) {
        auto r = load(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Settings", "count": )") +
                      c.value + "}]}]}");
        EXPECT_EQ(r.ok, c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(rt->findPath("A")->getComponent<Settings>()->count, c.expected);
        }
        rt.frames(1);
        // Every case names its object A, so the old one has to go before the next load, or
        // findPath could return it with the previous count. A refused load built nothing, hence
        // the null check.
        if (auto* a = rt->findPath("A")) rt->destroy(a);
        rt.frames(1);
    }
}

TEST_F(SceneLoaderTest, LenientLoadingSkipsTheFaultAndBuildsTheRest) {
    // Three faults: an unknown type, a text where count wants an integer, and a component list
    // that is an object instead of an array. B has no fault and sits between them.
    auto r =
        load(R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}, {"type": "Settings", "count": "x"}]},
                                   {"name": "B"},
                                   {"name": "C", "active": false, "components": {"type": "Settings"},
                                    "children": [{"name": "Kid"}]}]})",
             LoadMode::Lenient);
    // ok means that no fault was found, not that something was built: here it is false although A,
    // B and C exist.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.size(), 3u);
    ASSERT_NE(rt->findPath("A"), nullptr);
    // The unknown type before it does not stop the Settings component from being added, and the
    // refused "x" leaves count at its initial 2.
    EXPECT_EQ(rt->findPath("A")->getComponent<Settings>()->count, 2);
    EXPECT_NE(rt->findPath("B"), nullptr);
    // A bad component list loses the components only, not the children or the active flag.
    ASSERT_NE(rt->findPath("C"), nullptr);
    EXPECT_FALSE(rt->findPath("C")->activeSelf());
    EXPECT_NE(rt->findPath("C/Kid"), nullptr);
}

// Each runtime of a test loads with its own registry: a test type never leaks into another.
TEST_F(SceneLoaderTest, TestTypesStayInTheRegistryTheyWereAddedTo) {
    // Made while the fixture's runtime is alive and after Settings was registered there, so a
    // registry shared between runtimes would show up here.
    TestRuntime other;
    EXPECT_NE(rt.registry.find("Settings"), nullptr);
    EXPECT_EQ(other.registry.find("Settings"), nullptr);
    EXPECT_NE(other.registry.find("Label"), nullptr) << "the real types are in every registry";
    SceneLoader loader(*other, other.registry);
    auto r = loader.loadSceneJson(
        nlohmann::json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Settings"}]}]})"), "test.json");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "test.json: /A: unknown component type 'Settings'");
}

TEST_F(SceneLoaderTest, BadJsonFileNamesTheFile) {
    testing_support::TempDir dir;
    auto file = dir.path() / "broken.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it. The array and the object are left unclosed.
    std::ofstream(file) << "{ \"objects\": [ ";
    SceneLoader loader(*rt, rt.registry);
    auto r = loader.loadSceneFile(file);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    // rfind with position 0 tests for a prefix: the line must begin with the full path of the
    // file.
    EXPECT_EQ(r.errors[0].rfind(file.string() + ": bad JSON", 0), 0u) << r.errors[0];
}

TEST_F(SceneLoaderTest, PrefabReferencesResolveFromTheInstanceRoot) {
    testing_support::TempDir assets;
    std::filesystem::create_directories(assets.path() / "resources/UI");
    std::ofstream(assets.path() / "project.json") << R"({"scenes": []})";
    // The reference starts with the name of the prefab's own root. Under Canvas the object's scene
    // path is Canvas/Box/Inner, so @Box/Inner works only if it is looked up from the instance.
    std::ofstream(assets.path() / "resources/UI/Box.json")
        << R"({"object": {"name": "Box", "components": [{"type": "Settings", "target": "@Box/Inner"}],
                         "children": [{"name": "Inner"}]}})";
    // The prefab names itself, which would expand without end if loading had no depth limit.
    std::ofstream(assets.path() / "resources/UI/Loop.json") << R"({"object": {"prefab": "UI/Loop"}})";
    TestRuntime local(assets.path());
    SceneObject* canvas = local->createObject("Canvas");
    // The registry is the fixture's, not local's: Settings is registered there and nowhere else.
    SceneLoader loader(*local, rt.registry);
    auto r = loader.instantiatePrefab("UI/Box", canvas);
    ASSERT_TRUE(r.ok) << r.errors.at(0);
    ASSERT_EQ(r.roots.size(), 1u);
    EXPECT_EQ(r.roots[0]->getComponent<Settings>()->target.get(), canvas->findChild("Box/Inner"));
    auto loop = loader.instantiatePrefab("UI/Loop");
    EXPECT_FALSE(loop.ok);
    EXPECT_NE(loop.errors.at(0).find("nested too deeply"), std::string::npos);
}

// Assets with two scenes: scenes/a.json builds "First", scenes/b.json "Second".
void writeTwoScenes(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "scenes");
    // The order of this list gives the indices passed to loadSceneNow: 0 is a.json, 1 is b.json.
    std::ofstream(root / "project.json") << R"({"scenes": ["scenes/a.json", "scenes/b.json"]})";
    std::ofstream(root / "scenes/a.json") << R"({"objects": [{"name": "First"}]})";
    std::ofstream(root / "scenes/b.json") << R"({"objects": [{"name": "Second"}]})";
}

// Scenes are parsed ahead; one whose file changed since is built from the file as it is.
TEST(SceneBuilder, BuildsTheSceneFileAsItStandsWhenItLoads) {
    testing_support::TempDir assets;
    writeTwoScenes(assets.path());
    TestRuntime local(assets.path());
    ASSERT_TRUE(local->loadSceneNow(1));
    EXPECT_NE(local->findObject("Second"), nullptr);
    // Reading ahead starts after the first frame of a built scene; this one gets a.json parsed
    // while it still says First.
    local.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the parses ahead are done
    std::ofstream(assets.path() / "scenes/a.json") << R"({"objects": [{"name": "Rewritten"}, {"name": "Too"}]})";
    ASSERT_TRUE(local->loadSceneNow(0));
    // First would come from the parse made before the rewrite, so finding it would mean that stale
    // data was used.
    EXPECT_EQ(local->findObject("First"), nullptr);
    EXPECT_NE(local->findObject("Rewritten"), nullptr);
    ASSERT_TRUE(local->loadSceneNow(1));
    EXPECT_NE(local->findObject("Second"), nullptr);
}

// Nothing is read ahead before the first scene is built and its first frame done (until then
// the processor is the start's), nor in the frames just after a later switch; then the other
// scenes are, and never the one that plays: its parse went with its build.
TEST(SceneBuilder, ReadsAheadTheOtherScenesOnceASceneIsBuilt) {
    testing_support::TempDir assets;
    writeTwoScenes(assets.path());
    // Non-blocking, so that the read in opened() ends with an error once the queue is empty
    // instead of waiting for an event that may never come.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watches are added after the files are written, so the opens made by writeTwoScenes are
    // not counted.
    const int a = ::inotify_add_watch(watch, (assets.path() / "scenes/a.json").c_str(), IN_OPEN);
    const int b = ::inotify_add_watch(watch, (assets.path() / "scenes/b.json").c_str(), IN_OPEN);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Each call drains the queue, so the checks below count from the previous call. The map yields
    // 0 for a file with no events, which lets the callers index it freely.
    auto opened = [&] {  // per watched file, the opens since the last call
        std::map<int, int> n;
        // The events are read in place through inotify_event pointers, so the buffer needs that
        // type's alignment. An event is a header followed by len bytes of name, which is why the
        // loop steps by both.
        alignas(inotify_event) char buf[4096];
        for (ssize_t got; (got = ::read(watch, buf, sizeof buf)) > 0;)
            for (char* at = buf; at < buf + got;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                ++n[reinterpret_cast<inotify_event*>(at)->wd];
        return n;
    };
    {
        TestRuntime local(assets.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto before = opened();
        EXPECT_EQ(before[a] + before[b], 0) << "read before any scene was asked for";
        // No parse is ready yet, so the build itself opens a.json: the single open expected below.
        ASSERT_TRUE(local->loadSceneNow(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto built = opened();
        EXPECT_EQ(built[a], 1);
        EXPECT_EQ(built[b], 0) << "read ahead before the first frame";
        local.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the parses ahead are done
        auto after = opened();
        EXPECT_EQ(after[a], 0);
        EXPECT_EQ(after[b], 1);
        ASSERT_TRUE(local->loadSceneNow(1));
        EXPECT_NE(local->findObject("Second"), nullptr);
        // Even the check that b.json is unchanged since its parse must manage without opening it.
        auto switched = opened();
        EXPECT_EQ(switched[a] + switched[b], 0) << "the switch read a file: it should only build";
        // The pause after a switch is tested from both sides: nothing is read by frame 29, and
        // a.json has been read by frame 31. A change to its length in the runtime means changing
        // these two counts.
        local.frames(29);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto justAfter = opened();
        EXPECT_EQ(justAfter[a] + justAfter[b], 0) << "read ahead in the frames just after a switch";
        local.frames(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto playing = opened();
        // The parse of a scene is used up by its build, so a.json has to be read anew once it is
        // no longer playing.
        EXPECT_EQ(playing[a], 1) << "the scene left is not read ahead for the way back";
        EXPECT_EQ(playing[b], 0) << "the scene that plays is read ahead";
        ASSERT_TRUE(local->loadSceneNow(0));
        EXPECT_NE(local->findObject("First"), nullptr);
        auto back = opened();
        EXPECT_EQ(back[a] + back[b], 0) << "the way back read a file: it should only build";
    }
    ::close(watch);
}

// A runtime that goes calls off the parses ahead rather than wait for them: a world of some
// megabytes, still being parsed, does not hold up its end.
TEST(SceneBuilder, ARuntimeThatEndsDoesNotWaitForTheParsesAhead) {
    testing_support::TempDir assets;
    std::filesystem::create_directories(assets.path() / "scenes");
    std::ofstream(assets.path() / "project.json") << R"({"scenes": ["scenes/a.json", "scenes/big.json"]})";
    std::ofstream(assets.path() / "scenes/a.json") << R"({"objects": [{"name": "First"}]})";
    std::string big = R"({"objects": [)";
    // Some 67 bytes for each of 60000 entries, about 4 MB in all, so that the parse takes long
    // enough to be interrupted. The comma is left out before the first entry.
    for (int i = 0; i < 60000; ++i)
        big += (i ? "," : "") + std::string(R"({"name": "O", "position": [1.5, 2.5], "children": [{"name": "C"}]})");
    big += "]}";
    std::ofstream(assets.path() / "scenes/big.json") << big;
    // The parse is timed on the machine that runs the test, and the wait and the limit below are
    // fractions of it, so no fixed time has to suit every machine.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(parseJson(big, "").ok());
    const auto parse = std::chrono::steady_clock::now() - t0;
    std::chrono::steady_clock::duration end{};
    {
        TestRuntime local(assets.path());
        ASSERT_TRUE(local->loadSceneNow(0));
        local.frames(1);
        // With a parse of 80 ms this sleeps 20, leaving about 60 to do. An end that waited for it
        // would take well over the limit of 40.
        std::this_thread::sleep_for(parse / 4);  // the parse ahead is under way
        const auto t1 = std::chrono::steady_clock::now();
        // Ends the runtime alone, so that the time measured holds nothing of the rest of local's
        // cleanup.
        local.runtime.reset();
        end = std::chrono::steady_clock::now() - t1;
    }
    EXPECT_LT(end, parse / 2) << "the end waited for the parse: "
                              << std::chrono::duration<double, std::milli>(end).count() << " ms of "
                              << std::chrono::duration<double, std::milli>(parse).count();
}

// Prefabs are parsed ahead, the ones inside prefabs too; a load uses a parse only while the
// file is unchanged, and a file that does not parse is left for the load to report.
TEST_F(SceneLoaderTest, PrefabsParsedAheadStandOnlyForTheFileAsItIs) {
    testing_support::TempDir assets;
    std::filesystem::create_directories(assets.path() / "resources/UI");
    std::ofstream(assets.path() / "project.json") << R"({"scenes": []})";
    const auto box = assets.path() / "resources/UI/Box.json";
    const auto inner = assets.path() / "resources/UI/Inner.json";
    const auto broken = assets.path() / "resources/UI/Broken.json";
    std::ofstream(box) << R"({"object": {"name": "Box", "children": [{"prefab": "UI/Inner"}]}})";
    std::ofstream(inner) << R"({"object": {"name": "Inner"}})";
    std::ofstream(broken) << R"({"object": )";
    TestRuntime local(assets.path());
    PrefabFiles ahead;
    // The names are found at the top level and among children alike. UI/Missing has no file, and
    // that must pass quietly here.
    ahead.readNamedIn(nlohmann::json::parse(R"({"objects": [{"name": "A", "children": [{"prefab": "UI/Box"}]},
                                                            {"prefab": "UI/Broken"}, {"prefab": "UI/Missing"}]})"),
                      local->resources());
    EXPECT_NE(ahead.find(box), nullptr);
    EXPECT_NE(ahead.find(inner), nullptr);  // named only inside Box
    EXPECT_EQ(ahead.find(broken), nullptr);

    std::ofstream(inner) << R"({"object": {"name": "InnerRewritten"}})";
    // The parse made a moment ago no longer matches the file, so it is withheld.
    EXPECT_EQ(ahead.find(inner), nullptr);
    // The loader is given the address of ahead, which is declared first and therefore outlives it.
    SceneLoader loader(*local, rt.registry, LoadMode::Strict, &ahead);
    // Box is used twice in one scene, so building from a parse must leave it intact for the next
    // use. Inner, rewritten since, has to come from the file both times.
    auto r = loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [{"prefab": "UI/Box"}, {"prefab": "UI/Box"}]})"),
                                  "test.json");
    ASSERT_TRUE(r.ok) << r.errors.at(0);
    ASSERT_EQ(r.roots.size(), 2u);
    for (SceneObject* root : r.roots) {
        EXPECT_NE(root->findChild("InnerRewritten"), nullptr);
        EXPECT_EQ(root->findChild("Inner"), nullptr);
    }
    // Nothing was kept for Broken, so the load turns to the file itself and reports the fault
    // there.
    auto bad = loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [{"prefab": "UI/Broken"}]})"), "test.json");
    EXPECT_FALSE(bad.ok);
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_NE(bad.errors[0].find("bad JSON"), std::string::npos) << bad.errors[0];
}

TEST(Transform, WorldPositionFollowsParentsAndSetPositionInverts) {
    TestRuntime rt;
    SceneObject* parent = rt->createObject("P");
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalRotation(90);
    parent->setLocalScale({2, 2, 1});
    SceneObject* child = rt->createObject("C", parent);
    child->setLocalPosition({1, 0, 0});
    // Scale, then rotation, then offset: (1, 0) doubled is (2, 0), turned by 90 degrees (0, 2),
    // moved by the parent (10, 2).
    Vec3 p = child->position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    // The same steps backwards: (0, 0) less the parent's position is (-10, 0), turned back by 90
    // degrees (0, 10), halved (0, 5), which is the local y checked last.
    child->setPosition({0, 0, 0});
    EXPECT_NEAR(child->position().x, 0, 1e-5);
    EXPECT_NEAR(child->position().y, 0, 1e-5);
    EXPECT_NEAR(child->localPosition().y, 5, 1e-5);
}

}  // namespace
