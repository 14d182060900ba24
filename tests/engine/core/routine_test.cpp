// Routines: game-time waits freeze at time scale 0, real-time waits do not, owners cancel.

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Each routine appends to the log after its wait, so the log shows which bodies were resumed and
// in what order. An entry of "never" means a body went on when it should have been ended.
struct Owner : Component {
    std::vector<std::string> log;
    Routine waitGame(float s) {
        co_await waitSeconds(s);
        log.push_back("game");
    }
    Routine waitReal(float s) {
        co_await waitRealSeconds(s);
        log.push_back("real");
    }
    Routine child() {
        log.push_back("child-start");
        co_await nextFrame();
        log.push_back("child-end");
    }
    Routine parent() {
        co_await child();
        log.push_back("parent-after-child");
    }
    // The sentinel lives in the coroutine's frame and sets the shared int to 0 when that frame is
    // destroyed. The wait of 100 s is longer than the test runs, so a 0 can only come from
    // cancellation, and the caller's own shared_ptr keeps the int readable afterwards.
    Routine guarded(std::shared_ptr<int> alive) {
        struct Sentinel {
            std::shared_ptr<int> p;
            ~Sentinel() { *p = 0; }
        } s{alive};
        co_await waitSeconds(100);
        log.push_back("never");
    }
    Routine failing() {
        co_await nextFrame();
        throw std::runtime_error("routine broke");
    }
    Routine failingCondition() {
        co_await waitUntil([]() -> bool { throw std::runtime_error("condition broke"); });
        log.push_back("never");
    }
    // The condition stops the routine it belongs to while it is being evaluated and then still
    // returns true, which would normally resume the body.
    Routine stoppedByItsCondition() {
        co_await waitUntil([this] {
            stopAllRoutines();
            return true;
        });
        log.push_back("never");
    }
};

// Each test gets a fresh runtime and one owner in it. The owner pointer does not own the
// component, so it must not be used once its object has been destroyed.
struct RoutineTest : ::testing::Test {
    TestRuntime rt;
    Owner* owner = nullptr;
    void SetUp() override { owner = rt->createObject("Owner")->addComponent<Owner>(); }
};

TEST_F(RoutineTest, GameTimeWaitStandsStillAtTimeScaleZeroButRealTimeWaitGoesOn) {
    owner->startRoutine(owner->waitGame(0.5f));
    owner->startRoutine(owner->waitReal(0.5f));
    rt->clock().setTimeScale(0);
    // 60 frames of 1/60 s are 1 s of real time, twice the real wait, while game time has not moved
    // at all.
    rt.frames(60);
    EXPECT_EQ(owner->log, std::vector<std::string>{"real"});
    rt->clock().setTimeScale(1);
    // The game wait of 0.5 s needs 30 frames. After 29 it must still be pending, and the next two
    // leave one frame of slack for rounding.
    rt.frames(29);
    EXPECT_EQ(owner->log.size(), 1u);
    rt.frames(2);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"real", "game"}));
}

// A stalled frame (a long load, a dragged window) counts as at most 0.1 s of game time,
// but real-time waits follow the real clock and end on time.
TEST_F(RoutineTest, AStallCountsAsOneShortFrameOfGameTimeButFullRealTime) {
    owner->startRoutine(owner->waitGame(0.5f));
    owner->startRoutine(owner->waitReal(0.5f));
    rt.frames(1);
    // The frame time stays set until it is changed, so it is put back after the single stalled
    // frame.
    rt->setRealFrameTime(2.0f);
    rt.frames(1);
    rt->setRealFrameTime(1.0f / 60.0f);
    rt.frames(1);
    // Real time is 1/60 + 2 + 1/60, about 2.03 s, well past 0.5. Game time is 1/60 + 0.1 + 1/60,
    // about 0.13 s, so the game wait is still pending.
    EXPECT_EQ(owner->log, std::vector<std::string>{"real"});
    EXPECT_NEAR(rt->clock().time(), 0.1 + 2.0 / 60, 1e-6);
    EXPECT_NEAR(rt->clock().unscaledTime(), 2.0 + 2.0 / 60, 1e-6);
    EXPECT_FLOAT_EQ(rt->clock().unscaledDeltaTime(), 1.0f / 60.0f);
}

TEST_F(RoutineTest, WaitEndsAfterTheRightNumberOfFrames) {
    owner->startRoutine(owner->waitGame(1.5f));
    // 89 frames are about 1.483 s, just short of 1.5, so ending one frame early or one late would
    // both fail here.
    rt.frames(89);
    EXPECT_TRUE(owner->log.empty());
    rt.frames(1);  // 90 frames of 1/60 s
    EXPECT_EQ(owner->log.size(), 1u);
}

TEST_F(RoutineTest, AwaitedRoutineRunsAsAChild) {
    owner->startRoutine(owner->parent());
    // Starting a routine runs it at once up to its first wait, and through the awaited child as
    // well, so this entry is there before any frame has passed.
    EXPECT_EQ(owner->log, std::vector<std::string>{"child-start"});
    rt.frames(1);
    // The parent goes on in the same frame in which its child ends, with no extra frame between
    // them.
    EXPECT_EQ(owner->log, (std::vector<std::string>{"child-start", "child-end", "parent-after-child"}));
}

TEST_F(RoutineTest, DestroyingOrDeactivatingTheOwnerCancelsAndDestroysItsRoutines) {
    auto alive = std::make_shared<int>(1);
    owner->startRoutine(owner->guarded(alive));
    rt->destroy(&owner->object());
    // Destruction is carried out at the end of a frame, so one must run before the check.
    // Deactivating, further down, cancels at once and needs none.
    rt.frames(1);
    EXPECT_EQ(*alive, 0);
    EXPECT_EQ(rt->routineCount(), 0u);

    auto* other = rt->createObject("Other")->addComponent<Owner>();
    auto alive2 = std::make_shared<int>(1);
    other->startRoutine(other->guarded(alive2));
    other->object().setActive(false);
    EXPECT_EQ(*alive2, 0);
}

TEST_F(RoutineTest, InvokeLaterAndStopRoutine) {
    int calls = 0;
    owner->invokeLater(0.5f, [&] { ++calls; });
    // Adding 100 tells the two callbacks apart: 1 means only the kept one ran, 100 only the
    // stopped one, 101 both.
    RoutineId stopped = owner->invokeLater(0.5f, [&] { calls += 100; });
    owner->stopRoutine(stopped);
    rt.seconds(0.6f);
    EXPECT_EQ(calls, 1);
}

// The body and the wait condition are game code: a throw ends that routine, not the frame.
TEST_F(RoutineTest, AnExceptionInTheRoutineOrItsConditionEndsTheRoutineWithALogLine) {
    owner->startRoutine(owner->failing());
    owner->startRoutine(owner->failingCondition());
    ASSERT_NO_THROW(rt.frames(2));
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "routine broke"));
    EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "condition broke"));
    EXPECT_TRUE(owner->log.empty());
    EXPECT_EQ(rt->routineCount(), 0u);
}

TEST_F(RoutineTest, AConditionThatStopsItsOwnRoutineEndsItWithoutResuming) {
    owner->startRoutine(owner->stoppedByItsCondition());
    rt.frames(2);
    EXPECT_TRUE(owner->log.empty());
    EXPECT_EQ(rt->routineCount(), 0u);
}

}  // namespace
