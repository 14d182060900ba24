/*
 * Runs the advertisement and device identifier code against a scripted network and a fake bridge,
 * and checks who gets an answer, how often and with what content. A test typically sets the
 * script, builds a fixture, sends a request, runs frames to move time, and then compares the
 * recorded callbacks and the log. Limits are tested by stopping just before and just after them.
 * The managers are reached through their singletons once the fixture's systems exist, because
 * creating a manager already starts network work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/device_id.h"
#include "engine/platform/scripted_android_bridge.h"
#include "game/ads/ads_manager.h"
#include "game/ads/china_ads_manager.h"
#include "game/ads/device_id_helper.h"
#include "game/core/event_pool.h"
#include "game/save/plant_manager.h"
#include "tests/support/test_runtime.h"

using namespace game;

using engine::AdScript;
using engine::ScriptedAdNetwork;
using engine::ScriptedAndroidBridge;

namespace {

// A listener component that records how its advertisement ended.
struct RecordingListener : engine::Component, IAdsShowListener {
    void OnAdsShowStart(const std::string&) override { ++starts; }
    void OnAdsShowClick(const std::string&) override {}
    void OnAdsShowComplete(const std::string& p, AdsShowCompletionState s) override {
        // Completion and failure share this counter, so `ends == 1` means the request was answered
        // exactly once, whichever way it ended.
        ++ends;
        // Counts outside the component as well, so a test can still read the number after the
        // listener object has been destroyed.
        if (sink) ++*sink;
        placement = p;
        state = s;
    }
    void OnAdsShowFailure(const std::string& p, AdsShowError e, const std::string&) override {
        ++ends;
        if (sink) ++*sink;
        placement = p;
        failure = e;
    }
    int starts = 0, ends = 0;
    int* sink = nullptr;  // outlives the listener
    std::string placement;
    // Stays empty until the callback arrives, so comparing it with an expected value also fails
    // when no answer came at all.
    std::optional<AdsShowCompletionState> state;
    std::optional<AdsShowError> failure;
};

// Counts the "updatePlant" events, which the tests take as the sign that a reward refreshed the
// pages.
struct UpdateCounter : engine::Component {
    void onCreate() override { EventPool::OptIn("updatePlant", this, &UpdateCounter::updated); }
    void updated() { ++count; }
    int count = 0;
};

// A runtime with the scripted networks, the fake bridge and the identifier receiver.
struct AdsFixture {
    // The script comes by value and is always switched to scripted mode, so tests set only the
    // behaviour they care about. The systems are added before any test body can create a manager
    // that looks for them. Without a bridge the `bridge` pointer stays null.
    explicit AdsFixture(AdScript script = {}, bool withBridge = true) {
        script.scripted = true;
        network = rt->addSystem<ScriptedAdNetwork>(*rt, script);
        if (withBridge) bridge = rt->addSystem<ScriptedAndroidBridge>(*rt);
        // Messages are addressed by object name, so the receiver has to sit on an object called
        // `helperName` for `onOAIDRecv` to reach it.
        receiver = rt->createObject(DeviceIDHelper::helperName)->addComponent<DeviceIDHelperObject>();
        listenerObject = rt->createObject("Page");
        listener = listenerObject->addComponent<RecordingListener>();
    }
    std::string deviceId() { return engine::deviceIdentity(*rt).deviceUniqueIdentifier(); }
    // Real seconds: with the game paused the frames still pass real time.
    void realSeconds(float s) { rt.frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // Frames that give the network's threads time to post their answers (headless frames
    // take no wall time of their own).
    void threadedFrames(int n) {
        for (int i = 0; i < n; ++i) {
            // The sleep comes before the frame, so an answer posted meanwhile can be picked up by
            // that frame. 120 frames make 2 s of game time at 60 frames a second, but at least 36
            // ms of wall time.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            rt.frames(1);
        }
    }

    // `rt.` reaches the test helper (frames, seconds, logs) and `rt->` the engine runtime behind
    // it. The raw pointers below only refer to objects made through that runtime; the fixture does
    // not delete them.
    testing_support::TestRuntime rt;
    ScriptedAdNetwork* network = nullptr;
    ScriptedAndroidBridge* bridge = nullptr;
    DeviceIDHelperObject* receiver = nullptr;
    engine::SceneObject* listenerObject = nullptr;
    RecordingListener* listener = nullptr;
};

// `calls` tells a missing answer (0) and a repeated one (2) apart from the single answer a request
// should get.
struct Answer {
    int calls = 0;
    std::string error;
    std::vector<std::string> ids;
};
DeviceIDCallback recordInto(Answer& a) {
    // Holds the Answer by reference, so that object must live as long as a late answer may still
    // arrive. A null exception means success and is recorded as an empty error text.
    return [&a](const std::exception* e, const std::vector<std::string>& ids) {
        ++a.calls;
        a.error = e ? e->what() : "";
        a.ids = ids;
    };
}

}  // namespace

// ---- device identifier

TEST(DeviceIdentifier, EveryPluginCodeButTheDelayedOneFailsAtOnceWithItsTextAndTheDeviceId) {
    // The last two codes have no text of their own and get the general "unknow err.". The texts
    // are compared exactly, odd spelling included.
    const std::pair<int, const char*> table[] = {
        {1008610, "unknow err."},      {1008611, "不支持的设备厂商"}, {1008612, "不支持的设备"},
        {1008613, "加载配置文件出错"}, {1008615, "反射调用出错"},     {0, "unknow err."},
        {-7, "unknow err."},
    };
    for (auto [code, text] : table) {
        // A fresh fixture for each code, so that the counts of calls and open handles start from
        // zero.
        AdsFixture f;
        f.bridge->code = code;
        Answer a;
        DeviceIDHelper::inst()->getDeviceID(recordInto(a), true);
        // No frame has run since the request, so a count of 1 can only come from inside the call.
        EXPECT_EQ(a.calls, 1) << code << ": answered inside getDeviceID";
        EXPECT_EQ(a.error, text) << code;
        // A failure still hands over a usable identifier: the device's own takes the place of the
        // missing one.
        EXPECT_EQ(a.ids, std::vector<std::string>{f.deviceId()}) << code;
        EXPECT_EQ(f.bridge->openHandles(), 0) << code << ": both class handles released";
        EXPECT_EQ(f.bridge->lastObject(), "DeviceHelper_Instance_Dont_Delete");
        EXPECT_EQ(f.bridge->lastMethod(), "onOAIDRecv");
        EXPECT_TRUE(f.bridge->lastActivityGiven());
    }
}

TEST(DeviceIdentifier, DelayedAnswerDeliversTheOaidOnceAndDropsALateSecondMessage) {
    AdsFixture f;
    f.bridge->message = "oaid-1234";
    f.bridge->messageDelay = 1;
    // The answer comes from another thread, so this test advances with `threadedFrames` rather
    // than `rt.seconds`.
    f.bridge->fromThread = true;  // through the game-thread queue
    Answer a;
    DeviceIDHelper::inst()->getDeviceID(recordInto(a), true);
    EXPECT_EQ(a.calls, 0);
    f.threadedFrames(120);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.ids, std::vector<std::string>{"oaid-1234"});
    f.rt->sendMessage(DeviceIDHelper::helperName, "onOAIDRecv", "again");
    EXPECT_EQ(a.calls, 1) << "a second message is dropped";
}

TEST(DeviceIdentifier, EmptyAnswerFailsAtOnceAndSilenceTimesOutAfterFiveSecondsOfGameTime) {
    {
        AdsFixture f;
        f.bridge->message = "";
        f.bridge->messageDelay = 0.5f;
        Answer a;
        DeviceIDHelper::inst()->getDeviceID(recordInto(a), true);
        f.rt.seconds(1);
        EXPECT_EQ(a.calls, 1);
        // An empty message and a time-out share this text, which differs from the "unknow err."
        // given for plugin codes.
        EXPECT_EQ(a.error, "unknow error.");
        EXPECT_EQ(a.ids, std::vector<std::string>{f.deviceId()});
    }
    {
        AdsFixture f;  // the plugin never sends
        Answer a;
        DeviceIDHelper::inst()->getDeviceID(recordInto(a), true);
        f.rt->clock().setTimeScale(0);
        // 600 frames at time scale 0 add nothing to game time, so twice the five-second limit
        // passes without an answer.
        f.realSeconds(10);
        EXPECT_EQ(a.calls, 0) << "the wait stands still while the game is paused";
        f.rt->clock().setTimeScale(1);
        // 4.8 s is just short of the limit, and the next 0.4 s brings the total to 5.2 s, so the
        // time-out must fall between the two checks.
        f.rt.seconds(4.8f);
        EXPECT_EQ(a.calls, 0);
        f.rt.seconds(0.4f);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.error, "unknow error.");
        f.rt->sendMessage(DeviceIDHelper::helperName, "onOAIDRecv", "late");
        EXPECT_EQ(a.calls, 1) << "a late answer after the time-out is dropped";
    }
}

TEST(DeviceIdentifier, PermissionWaitRunsThirtySecondsOfGameTimeAndTheDesktopBridgeFailsClearly) {
    AdsFixture f(AdScript{}, /*withBridge=*/false);
    Answer a;
    DeviceIDHelper::inst()->getDeviceID(recordInto(a), true);
    EXPECT_EQ(a.calls, 1);
    EXPECT_NE(a.error.find("no Android runtime"), std::string::npos) << a.error;
    EXPECT_EQ(a.ids, std::vector<std::string>{f.deviceId()});

    Answer p;
    DeviceIDHelper::inst()->getDeviceID(recordInto(p), false);  // the desktop grants no permission
    f.rt->clock().setTimeScale(0);
    f.realSeconds(40);
    EXPECT_EQ(p.calls, 0);
    f.rt->clock().setTimeScale(1);
    // Brackets the limit again: nothing at 29.5 s, an answer by 30.5 s. The 40 paused seconds
    // before it do not count.
    f.rt.seconds(29.5f);
    EXPECT_EQ(p.calls, 0);
    f.rt.seconds(1);
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.error, "wait permission timeout");
}

TEST(DeviceIdentifier, AFetchTakenOverByANewerOneIsStillAnsweredWithAnError) {
    AdsFixture f;
    f.bridge->message = "oaid-2";
    f.bridge->messageDelay = 1;
    Answer first, second;
    DeviceIDHelper::inst()->getDeviceID(recordInto(first), true);
    DeviceIDHelper::inst()->getDeviceID(recordInto(second), true);
    // The older callback is answered during the second `getDeviceID` call, before any frame runs,
    // so its caller is not left waiting.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.error, "superseded by a newer request");
    // Two seconds cover the plugin's delay of 1 s. The first count staying at 1 shows that the
    // message went to the newer request alone.
    f.rt.seconds(2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.ids.front(), "oaid-2");
}

TEST(DeviceIdentifier, DesktopIdentifierIsRandomAndKeptInTheDataDirectory) {
    testing_support::TempDir dir;
    std::string a = engine::loadOrCreateDeviceId(dir.path());
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(engine::loadOrCreateDeviceId(dir.path()), a) << "kept across runs";
    // A second empty directory on the same machine must yield another identifier; one derived from
    // the hardware would come out equal.
    testing_support::TempDir other;
    EXPECT_NE(engine::loadOrCreateDeviceId(other.path()), a) << "random, not from the machine";
}

// ---- the global path

TEST(GlobalAds, AWatchedAdCompletesAndASkippedOneDoesNotAndBothEndOnce) {
    for (bool skip : {false, true}) {
        AdScript script;
        script.skip = skip;
        AdsFixture f(script);
        // The first call creates the manager, which starts initialisation and preloading, so it
        // comes after the fixture and before the second of waiting.
        auto* ads = AdsManager::Instance();
        f.rt.seconds(1);  // initialised and preloaded at creation
        EXPECT_TRUE(f.rt.logs.contains("ovra load ads True"));
        EXPECT_TRUE(f.rt.logs.contains("Loaded Ad: Rewarded_Android"));
        // The second argument chooses the path: false is the global one, whatever the build's
        // region.
        ads->ShowAdFor(f.listenerObject, false);
        EXPECT_TRUE(f.rt.logs.contains("is not in china"));
        EXPECT_TRUE(f.rt.logs.contains("Showing Ad: Rewarded_Android"));
        // Long enough for the scripted advertisement to play to its end; the counts below then
        // show one start and one end.
        f.rt.seconds(20);
        EXPECT_EQ(f.listener->starts, 1);
        EXPECT_EQ(f.listener->ends, 1);
        EXPECT_EQ(f.listener->placement, "Rewarded_Android");
        EXPECT_EQ(f.listener->state, skip ? AdsShowCompletionState::SKIPPED : AdsShowCompletionState::COMPLETED);
    }
}

TEST(GlobalAds, AnUninitialisedNetworkAnswersTheListenerInsteadOfLeavingItWaiting) {
    AdScript script;
    script.initError = true;
    AdsFixture f(script);
    // Asked before any frame has run, so the refusal must reach the listener inside the call. The
    // network's own failure is looked for only after a further second.
    AdsManager::Instance()->showGlobalAd(f.listenerObject);
    EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error, "ad no initialized"));
    EXPECT_EQ(f.listener->ends, 1);
    EXPECT_EQ(f.listener->failure, AdsShowError::NOT_INITIALIZED);
    f.rt.seconds(1);
    EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error, "Ovra Ads Initialization Failed: INTERNAL_ERROR - "));
}

TEST(GlobalAds, ADestroyedListenerIsNotCalledAndASecondRequestIsRefused) {
    AdsFixture f;
    int endsSeen = 0;
    f.listener->sink = &endsSeen;
    auto* ads = AdsManager::Instance();
    f.rt.seconds(1);
    ads->ShowAdFor(f.listenerObject, false);
    // The first show is still pending, so this one is refused without reaching the network, and
    // the same listener hears ALREADY_SHOWING.
    ads->ShowAdFor(f.listenerObject, false);
    EXPECT_TRUE(f.rt.logs.contains("already on its way"));
    EXPECT_EQ(f.network->globalShows(), 1);
    EXPECT_EQ(endsSeen, 1) << "the refused request is answered at once";
    EXPECT_EQ(f.listener->failure, AdsShowError::ALREADY_SHOWING);
    // From here on `f.listener` must not be read, which is why the checks use `endsSeen`.
    f.rt->destroy(f.listenerObject);
    f.rt.seconds(20);
    EXPECT_EQ(endsSeen, 1) << "the listener went before the answer to the first";
    EXPECT_FALSE(ads->globalShowPending()) << "the broker still hears the end";
    auto* bare = f.rt->createObject("NoListener");
    ads->showGlobalAd(bare);
    // The message carries the build's flag, whichever path the request took.
    EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error, std::string("listener does not support ads in china ") +
                                                                AdsManager::flagText(AdsManager::isChina)));
}

// ---- the mainland-China path (reached through ShowAdFor, so that both regions' builds test it)

namespace {

// The base fixture is built first, so the networks are in place when ChinaAdsManager is created
// and loads its first video. `withPlants = false` plays a scene that has no plant registry.
struct ChinaFixture : AdsFixture {
    explicit ChinaFixture(AdScript script = {}, bool withPlants = true) : AdsFixture(script) {
        if (withPlants) plants = rt->createObject("Plants")->addComponent<PlantManager>();
        counter = rt->createObject("Counter")->addComponent<UpdateCounter>();
        china = rt->createObject("China")->addComponent<ChinaAdsManager>();
        rt.frames(1);
    }
    PlantManager* plants = nullptr;
    UpdateCounter* counter = nullptr;
    ChinaAdsManager* china = nullptr;
};

TEST(ChinaAds, AVerifiedRewardHintsTheRequestedPlantOnceAndASupportRewardHintsNone) {
    ChinaFixture f;
    f.rt.seconds(1);
    EXPECT_TRUE(f.rt.logs.contains("init sdk with oaid fake"));
    EXPECT_TRUE(f.rt.logs.contains("`````````````````初始化``````True-----"));
    // Stops the test here if no video was loaded, since the steps below build on it.
    ASSERT_TRUE(f.china->rewardAd) << "a video is loaded at start";
    EXPECT_EQ(f.network->lastSlot().userId, "user123");
    EXPECT_FALSE(f.network->lastConfig().canUsePhoneState);

    // `plantName` carries the hint request from the caller to the reward callback, so it is set
    // before the show.
    f.china->plantName = "Lotus";
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    EXPECT_TRUE(f.rt.logs.contains("is in china"));
    f.rt.seconds(20);
    EXPECT_TRUE(f.plants->isPlantHinted("Lotus"));
    EXPECT_EQ(f.counter->count, 1);
    EXPECT_TRUE(f.rt.logs.contains("rewardVideoAd verify:True amount:1 name:hint on main thread: True"));
    EXPECT_TRUE(f.rt.logs.contains("rewardVideoAd close  on main thread: True"));
    EXPECT_TRUE(f.china->plantName.empty()) << "cleared after the reward";
    EXPECT_FALSE(f.china->rewardAd) << "disposed of at close";
    EXPECT_EQ(f.listener->ends, 0) << "the China path reports nothing to the listener";

    f.china->plantName = "Rose";   // a hint request that was never confirmed
    f.china->forgetHintRequest();  // the support offer's show
    // The first video was disposed of at close, so the 20 s that follow have to cover a new load
    // as well as the playback.
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    f.rt.seconds(20);
    EXPECT_FALSE(f.plants->isPlantHinted("Rose"));
    EXPECT_EQ(f.counter->count, 2) << "the pages still refresh";
}

TEST(ChinaAds, SkippedVideoGrantsNothingAndASecondRequestWhilePendingIsRefused) {
    AdScript script;
    script.skip = true;
    ChinaFixture f(script);
    f.rt.seconds(1);
    f.china->plantName = "Lotus";
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    EXPECT_TRUE(f.rt.logs.contains("a rewarded video is already on its way"));
    EXPECT_EQ(f.listener->ends, 1) << "the refused request is answered at once";
    EXPECT_EQ(f.listener->failure, AdsShowError::ALREADY_SHOWING);
    f.rt.seconds(20);
    EXPECT_EQ(f.network->playbacks(), 1);
    EXPECT_TRUE(f.rt.logs.contains("rewardVideoAd skip  on main thread: True"));
    EXPECT_FALSE(f.plants->isPlantHinted("Lotus"));
    // No reward means no "updatePlant" event either, so the pages are not refreshed.
    EXPECT_EQ(f.counter->count, 0);
    // Otherwise the name would remain and a later support reward could hint a plant nobody asked
    // for.
    EXPECT_TRUE(f.china->plantName.empty()) << "cleared at close";
}

TEST(ChinaAds, NoFillFallsBackToTheGlobalNetworkAfterFourRealSecondsAlsoWhilePaused) {
    AdScript script;
    script.fill = false;
    ChinaFixture f(script);
    f.rt.seconds(1);
    EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error, "OnRewardError: no fill  on main thread: True"));
    f.rt->clock().setTimeScale(0);  // a modal popup holds the game
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    // This wait counts real time, unlike the identifier's waits, so it runs on at time scale 0.
    // 3.9 s is 234 frames and 0.3 s another 18, which puts the two checks at 3.9 s and 4.2 s,
    // either side of the limit.
    f.realSeconds(3.9f);
    EXPECT_FALSE(f.rt.logs.contains("请先加载广告"));
    f.realSeconds(0.3f);
    EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error, "请先加载广告"));
    f.realSeconds(1);
    EXPECT_EQ(f.listener->ends, 1) << "the global network answers the listener";
    EXPECT_EQ(f.listener->failure, AdsShowError::NOT_READY);
}

TEST(ChinaAds, AVideoLoadingAfterTheRequestShowsAtTheNextHalfSecondCheck) {
    AdScript script;
    script.fill = false;
    ChinaFixture f(script);
    f.rt.seconds(1);  // the start load found nothing
    // Changes the live script before the request, because the request is what starts the new load.
    f.network->script().fill = true;
    f.network->script().loadDelay = 1.2f;
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    // Checks fall at 0, 0.5, 1 and 1.5 s. The video is ready at 1.2 s, so it must wait for the one
    // at 1.5 s: 87 frames stop at 1.45 s, and 6 more reach 1.55 s.
    f.realSeconds(1.45f);
    EXPECT_EQ(f.network->playbacks(), 0);
    f.realSeconds(0.1f);
    EXPECT_EQ(f.network->playbacks(), 1) << "shown at the fourth check, 1.5 s after the request";
    EXPECT_FALSE(f.rt.logs.contains("请先加载广告"));
}

TEST(ChinaAds, ARewardOutsideTheGameSceneMakesNoPlantRegistryAndWorksFromTheNetworksThread) {
    AdScript script;
    script.callbacksOnThread = true;
    // A static flag shared by all tests, set before the fixture creates the manager and put back
    // below so that later tests again get their callbacks on the main thread.
    ChinaAdsManager::callbackOnMainThread = false;
    ChinaFixture f(script, /*withPlants=*/false);
    f.threadedFrames(60);
    f.china->plantName = "Lotus";
    AdsManager::Instance()->ShowAdFor(f.listenerObject, true);
    // 1200 frames are 20 s of game time, with a short sleep before each so the network's thread
    // can deliver its callbacks.
    f.threadedFrames(1200);
    ChinaAdsManager::callbackOnMainThread = true;
    EXPECT_TRUE(f.rt.logs.contains("rewardVideoAd verify:True amount:1 name:hint on main thread: False"));
    // Searches the whole runtime, since the reward must not create a registry as a side effect of
    // looking for one.
    EXPECT_EQ(f.rt->findFirst<PlantManager>(), nullptr);
    EXPECT_EQ(f.counter->count, 1) << "the reward's game work ran on the game thread";
    EXPECT_EQ(f.network->playbacks(), 1);
}

// ---- the build's region

// ShowAd and Load take the path of the build's region (the tests above pass the region).
TEST(RegionPath, ShowAdAndLoadFollowTheBuildsRegion) {
    ChinaFixture f;
    auto* ads = AdsManager::Instance();  // its creation preloads both placements on either path
    f.rt.seconds(1);
    // Taken after the creation preloads, so that the extra load requested below can be told apart
    // from them.
    const size_t preloads = f.rt.logs.count("Loaded Ad: Rewarded_Android");
    ASSERT_GT(preloads, 0u);
    ads->Load();
    f.rt.seconds(1);
    EXPECT_EQ(f.rt.logs.count("Loaded Ad: Rewarded_Android"), preloads + (AdsManager::isChina ? 0 : 1))
        << "only the global path preloads the rewarded placement again";
    ads->ShowAd(f.listenerObject);
    // The two log texts cannot be confused: "is not in china" does not contain "is in china".
    EXPECT_EQ(f.rt.logs.contains("is in china"), AdsManager::isChina);
    EXPECT_EQ(f.rt.logs.contains("is not in china"), !AdsManager::isChina);
    f.rt.seconds(20);
    EXPECT_EQ(f.network->globalShows(), AdsManager::isChina ? 0 : 1);
}

}  // namespace
