// The event pool and the info pool.

#include <stdexcept>

#include <gtest/gtest.h>

#include "game/core/event_pool.h"
#include "game/core/info_pool.h"
#include "tests/support/test_runtime.h"

using namespace game;

using testing_support::TestRuntime;

namespace {

// Each method writes its own mark next to the listener's name, so the recorded text tells both who
// was called and through which signature: "A:x" came by value, "A&x" by reference, "A#5" as an
// int.
struct Listener : engine::Component {
    // Points to a list owned by the fixture. It must be set before any of the recording methods
    // runs, since they use it unchecked; the provider methods below do not need it.
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void onEvent() { calls->push_back(name); }
    void onText(std::string s) { calls->push_back(name + ":" + s); }
    void onNumber(int n) { calls->push_back(name + "#" + std::to_string(n)); }
    void onTextRef(const std::string& s) { calls->push_back(name + "&" + s); }
    void onFloat(float f) { calls->push_back(name + "f" + std::to_string(f)); }
    void onDouble(double d) { calls->push_back(name + "d" + std::to_string(d)); }
    void onPair(const std::string& s, float f) { calls->push_back(name + s + std::to_string(f)); }
    void onThree(int a, float b, std::string c) {
        calls->push_back(name + std::to_string(a) + std::to_string(static_cast<int>(b)) + c);
    }
    // Returns how often it has been asked, so a repeated or cached answer can be told from a fresh
    // call.
    int number() { return ++requests; }
    std::string text() { return "seed"; }
    int other() { return -1; }
    int failing() { throw std::logic_error("provider failed"); }
    int requests = 0;
};

struct PoolTest : ::testing::Test {
    TestRuntime rt;
    std::vector<std::string> calls;
    // Listeners made here share one list, so its order is the order of the calls across them.
    Listener* make(const std::string& name) {
        auto* l = rt->createObject(name)->addComponent<Listener>();
        l->calls = &calls;
        l->name = name;
        return l;
    }
};

// A second OptIn of the same listener and method removes the earlier entry and appends a new one.
// With A registered, adding B and then A again gives the order B, A.
TEST_F(PoolTest, OptingInTwiceKeepsOneRegistrationAtTheEnd) {
    Listener* a = make("A");
    Listener* b = make("B");
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::Trigger("k");
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
    calls.clear();
    EventPool::OptIn("k", b, &Listener::onEvent);
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::Trigger("k");
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
}

// The first OptIn fixes the signature of a key. A later OptIn with another one is only logged,
// while Trigger and OptOut with the wrong type throw; callers must expect both ways of failing.
TEST_F(PoolTest, AKeyWithOneSignatureRefusesAnotherAndKeepsTheFirst) {
    Listener* a = make("A");
    EventPool::OptIn("k", a, &Listener::onText);
    EventPool::OptIn("k", a, &Listener::onNumber);
    EXPECT_TRUE(rt.logs.contains(engine::LogLevel::Error,
                                 "This Key is already used for an event with a different signiture: k"));
    EventPool::Trigger<std::string>("k", "x");
    EXPECT_EQ(calls, std::vector<std::string>{"A:x"});
    EXPECT_THROW(EventPool::Trigger<int>("k", 3), InvalidCastException);
    EXPECT_THROW(EventPool::OptOut("k", a, &Listener::onNumber), InvalidCastException);
    // The refused calls must leave the key usable: the first listener is still registered and
    // still called.
    EventPool::Trigger<std::string>("k", "y");
    EXPECT_EQ(calls.back(), "A:y");
}

// A parameter taken by value and one taken by const reference count as the same type, so both
// listeners can share the key "text".
TEST_F(PoolTest, TriggersReachListenersByTheArgumentTypesTheyName) {
    Listener* a = make("A");
    Listener* b = make("B");
    EventPool::OptIn("text", a, &Listener::onText);
    EventPool::OptIn("text", b, &Listener::onTextRef);  // the same event: no clash
    EventPool::OptIn("float", a, &Listener::onFloat);
    EventPool::OptIn("double", a, &Listener::onDouble);
    EventPool::OptIn("pair", a, &Listener::onPair);
    EXPECT_FALSE(rt.logs.contains(engine::LogLevel::Error, "different signiture"));

    // A C string names the type const char*, which no listener here takes, so the pool passes it
    // on as std::string.
    EventPool::Trigger("text", "x");  // a C string literal
    const char* pointer = "y";
    EventPool::Trigger("text", pointer);
    EventPool::Trigger("text", std::string("z"));
    EXPECT_EQ(calls, (std::vector<std::string>{"A:x", "B&x", "A:y", "B&y", "A:z", "B&z"}));
    calls.clear();
    // Numbers convert in one direction only: a double reaches a float listener, but a float does
    // not reach a double listener. 1.5, 2.5 and 0.5 are exact in both types, so the printed digits
    // match.
    EventPool::Trigger("float", 1.5);  // a double literal for a float listener
    EventPool::Trigger("float", 2.5f);
    EventPool::Trigger("double", 1.5);  // a double listener takes it as it is
    EventPool::Trigger("pair", "p", 0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"Af1.500000", "Af2.500000", "Ad1.500000", "Ap0.500000"}));

    // Nothing else converts: an int is not text, and not a float either.
    calls.clear();
    EXPECT_THROW(EventPool::Trigger("text", 3), InvalidCastException);
    EXPECT_THROW(EventPool::Trigger("float", 3), InvalidCastException);
    EXPECT_THROW(EventPool::Trigger("double", 1.5f), InvalidCastException);
    // The type is checked before anyone is called, so a refused trigger leaves no partial round
    // behind.
    EXPECT_TRUE(calls.empty());
}

// An entry is identified by listener and method together. Removing the last entry empties the key
// but does not forget its type, so whoever comes next must use the same signature.
TEST_F(PoolTest, OptingOutTheLastListenerEmptiesTheKeyButKeepsItsSignature) {
    Listener* a = make("A");
    Listener* b = make("B");
    EventPool::OptIn("k", a, &Listener::onTextRef);
    EventPool::OptIn("k", b, &Listener::onText);
    EventPool::OptOut("k", b, &Listener::onTextRef);  // another member: not registered, nothing goes
    EventPool::Trigger("k", "1");
    EXPECT_EQ(calls, (std::vector<std::string>{"A&1", "B:1"}));
    EventPool::OptOut("k", a, &Listener::onTextRef);
    EventPool::OptOut("k", b, &Listener::onText);
    calls.clear();
    EventPool::Trigger("k", "2");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(rt.logs.contains(engine::LogLevel::Error, "different signiture"));
    // The key stays with its type: another signature is still refused, the same comes back.
    EventPool::OptIn("k", a, &Listener::onNumber);
    EXPECT_TRUE(rt.logs.contains(engine::LogLevel::Error,
                                 "This Key is already used for an event with a different signiture: k"));
    EventPool::OptIn("k", a, &Listener::onText);
    EventPool::Trigger("k", "3");
    EXPECT_EQ(calls, std::vector<std::string>{"A:3"});
}

// The same key may be used with none, one and three arguments without a clash, because the number
// of arguments picks the table before the key is looked up. In "A12c" the float 2.0 is written as
// the whole number 2.
TEST_F(PoolTest, EachArgumentCountHasItsOwnTable) {
    Listener* a = make("A");
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::OptIn("k", a, &Listener::onNumber);
    EventPool::OptIn("k", a, &Listener::onThree);
    EventPool::Trigger("k");
    EventPool::Trigger<int>("k", 5);
    EventPool::Trigger<int, float, std::string>("k", 1, 2.0f, "c");
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "A#5", "A12c"}));
}

// The two calls differ on purpose here: OptOut leaves Current() null when there is no pool, so a
// withdrawal during teardown does not bring one to life, whereas Trigger creates the pool even for
// a key without listeners.
TEST_F(PoolTest, OptOutBeforeAnyPoolCreatesNoneAndTriggerOfAnUnknownKeyDoesNothing) {
    Listener* a = make("A");
    ASSERT_EQ(EventPool::Current(), nullptr);
    EventPool::OptOut("k", a, &Listener::onEvent);
    EXPECT_EQ(EventPool::Current(), nullptr);
    EXPECT_EQ(rt->findFirst<EventPool>(), nullptr);
    EventPool::Trigger("nobody");
    EXPECT_NE(EventPool::Current(), nullptr);  // a trigger creates the pool
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(rt.logs.lines().empty());
}

TEST_F(PoolTest, ResetAndTheEndOfThePoolsSceneDropEveryRegistration) {
    Listener* a = make("A");
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::Reset();
    EventPool::Trigger("k");
    EXPECT_TRUE(calls.empty());

    EventPool::OptIn("k", a, &Listener::onEvent);
    // The pool is a component on a scene object, so destroying that object takes its tables along.
    // The frame is needed for the destruction to happen, and the next Trigger then works on a new,
    // empty pool.
    rt->destroy(&EventPool::Current()->object());
    rt.frames(1);
    EventPool::Trigger("k");
    EXPECT_TRUE(calls.empty());
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::Trigger("k");
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
}

// The listener does not opt out before it goes, so the pool itself has to notice that the object
// behind an entry is gone and pass over it, while B is still reached.
TEST_F(PoolTest, AListenerWhoseObjectWasDestroyedIsNotCalled) {
    Listener* a = make("A");
    Listener* b = make("B");
    EventPool::OptIn("k", a, &Listener::onEvent);
    EventPool::OptIn("k", b, &Listener::onEvent);
    rt->destroy(&a->object());
    rt.frames(1);
    EventPool::Trigger("k");
    EXPECT_EQ(calls, std::vector<std::string>{"B"});
}

TEST_F(PoolTest, InfoPoolProvidesCurrentValuesAndRefusesWrongTypesAndStrangers) {
    Listener* a = make("A");
    Listener* b = make("B");
    // Written as try and catch because the text of the exception is checked as well as its type.
    try {
        InfoPool::Request<int>("count");
        FAIL() << "expected an exception";
    } catch (const InfoPool::RequestedItemNotProvidedException& e) {
        EXPECT_STREQ(e.what(), "The item with the given name has not been provided by anyone");
    }
    InfoPool::Provide("count", a, &Listener::other);
    // A name has one provider and the newer replaces the older. The method other would answer -1,
    // so the 1 below shows that the replacement is the one asked.
    InfoPool::Provide("count", a, &Listener::number);  // replaces
    EXPECT_EQ(InfoPool::Request<int>("count"), 1);
    EXPECT_EQ(InfoPool::Request<int>("count"), 2);       // not cached
    // Withdrawing needs both the listener and the method that are stored. Here the method matches
    // but the listener does not, so the provider stays and its count goes on to 3.
    InfoPool::Unprovide("count", b, &Listener::number);  // not the stored one
    EXPECT_EQ(InfoPool::Request<int>("count"), 3);
    EXPECT_THROW(InfoPool::Request<std::string>("count"), InvalidCastException);
    InfoPool::Provide("name", a, &Listener::text);
    EXPECT_THROW(InfoPool::Request<int>("name"), InvalidCastException);
    InfoPool::Unprovide("count", a, &Listener::number);
    EXPECT_THROW(InfoPool::Request<int>("count"), InfoPool::RequestedItemNotProvidedException);
}

// The provider runs first and the type of its result is compared afterwards. A request of the
// wrong type thus still has the provider's side effects: the counter stands at 1 although the
// request threw.
TEST_F(PoolTest, InfoPoolCallsTheProviderBeforeCheckingTheResultType) {
    Listener* a = make("A");
    InfoPool::Provide("count", a, &Listener::number);
    EXPECT_THROW(InfoPool::Request<std::string>("count"), InvalidCastException);
    EXPECT_EQ(a->requests, 1);
    InfoPool::Provide("broken", a, &Listener::failing);
    // The method returns an int and a string is asked for, so both errors are possible. The
    // provider's own exception comes first, because it never returns a result whose type could be
    // checked.
    EXPECT_THROW(InfoPool::Request<std::string>("broken"), std::logic_error);  // its own error, not a cast
    EXPECT_THROW(InfoPool::Request<int>("broken"), std::logic_error);
}

// A provider that was destroyed without withdrawing gives the same exception as a name nobody
// provides. The other name is not affected, and a new provider can take over the freed one; its
// count starts again at 1.
TEST_F(PoolTest, AProviderWhoseObjectWasDestroyedCountsAsWithdrawn) {
    Listener* a = make("A");
    Listener* b = make("B");
    InfoPool::Provide("count", a, &Listener::number);
    InfoPool::Provide("name", b, &Listener::text);
    rt->destroy(&a->object());
    rt.frames(1);
    EXPECT_THROW(InfoPool::Request<int>("count"), InfoPool::RequestedItemNotProvidedException);
    EXPECT_EQ(InfoPool::Request<std::string>("name"), "seed");
    Listener* c = make("C");
    InfoPool::Provide("count", c, &Listener::number);
    EXPECT_EQ(InfoPool::Request<int>("count"), 1);
}

// As with the event pool, withdrawing must not create the pool. Both the stored pointer and a
// search of the scene are checked, so a pool that exists without being recorded would be found
// too.
TEST(InfoPoolStandalone, UnprovideBeforeAnyPoolCreatesNone) {
    TestRuntime rt;
    auto* l = rt->createObject("L")->addComponent<Listener>();
    InfoPool::Unprovide("x", l, &Listener::number);
    EXPECT_EQ(InfoPool::Current(), nullptr);
    EXPECT_EQ(rt->findFirst<InfoPool>(), nullptr);
}

}  // namespace
