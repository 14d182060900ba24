// The event emitter and the parameter trigger on scene objects.

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Runs an event emitter and a parameter trigger inside a full test runtime whose audio goes to a
// capture device, so no sound card is needed. The members initialise in declaration order and each
// builds on the one before: runtime, audio system, object, emitter. Tests act through the
// components, step frames so the mixer can catch up, then read the mixer's voice count or the
// emitter's current instance.
struct EmitterTest : ::testing::Test {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(
        *rt, audio_probe::captureDef(testing_support::realAssetRoot() / "audio" / "project.json"));
    SceneObject* seed = rt->createObject("Seed");
    EventEmitter* steps = seed->addComponent<EventEmitter>();

    EmitterTest() { steps->event = EventReference::parse("event:/SFX/Player/Footstep"); }
};

TEST_F(EmitterTest, PlaysOnStartWhenAskedAndEachPlayOverlapsTheLast) {
    steps->playOn = EventEmitter::When::Start;
    // The emitter plays during this frame without a play() call, so playOn has to be set first.
    rt.frames(1);
    EXPECT_TRUE(steps->isPlaying());
    EXPECT_EQ(audio.mixer().playingVoices(), 1);
    steps->play();
    rt.frames(1);
    EXPECT_EQ(audio.mixer().playingVoices(), 2);
    // Long enough for both footsteps to run out by themselves: the count goes from 2 to 0 with no
    // stop().
    rt.seconds(0.5f);
    EXPECT_FALSE(steps->isPlaying());
    EXPECT_EQ(audio.mixer().playingVoices(), 0);
}

TEST_F(EmitterTest, AnEmitterWithoutAnEventWarnsOnce) {
    steps->event = {};
    rt.logs.clear();
    steps->play();
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "emitter on \"Seed\" has no event"));
    EXPECT_FALSE(steps->instance().isValid());
}

TEST_F(EmitterTest, AParameterTriggerAppliesItsValuesToTheSoundAndToLaterPlays) {
    auto* changer = seed->addComponent<ParameterTrigger>();
    changer->emitter = steps;
    changer->parameters = {{"Surface", 1.0f}};
    rt.frames(1);
    steps->play();
    // Setting up the trigger and running a frame changes nothing; the value stays 0 until
    // trigger() is called.
    EXPECT_EQ(steps->instance().parameter("Surface"), 0.0f);
    changer->trigger();
    EXPECT_EQ(steps->instance().parameter("Surface"), 1.0f);
    steps->play();  // a new instance keeps the triggered value
    EXPECT_EQ(steps->instance().parameter("Surface"), 1.0f);
}

TEST_F(EmitterTest, AParameterTriggerWithoutEmitterUsesTheOneOnItsObject) {
    auto* changer = seed->addComponent<ParameterTrigger>();
    changer->parameters = {{"Surface", 0.5f}};
    steps->play();
    // No emitter was assigned, so the value can only reach the sound through the emitter on the
    // same object.
    changer->trigger();
    EXPECT_EQ(steps->instance().parameter("Surface"), 0.5f);
}

TEST_F(EmitterTest, DestroyingTheObjectStopsItsSound) {
    EventReference hum = EventReference::parse("event:/Music/Music");
    steps->event = hum;
    steps->allowFadeOut = false;
    steps->play();
    rt.frames(2);
    // Copy the handle now: the emitter goes away with its object, and the state is still read
    // afterwards.
    EventInstance playing = steps->instance();
    EXPECT_EQ(playing.playbackState(), PlaybackState::Playing);
    rt->destroy(seed);
    rt.frames(2);
    EXPECT_EQ(playing.playbackState(), PlaybackState::Stopped);
}

TEST_F(EmitterTest, PlayingALoopAgainReplacesItInsteadOfLeavingItOutOfReach) {
    steps->event = EventReference::parse("event:/Music/Music");
    steps->allowFadeOut = false;
    steps->play();
    rt.frames(2);
    // Keep the first handle, because after the next play() instance() returns the new one.
    EventInstance first = steps->instance();
    steps->play();  // say, an emitter that plays on enable, switched off and on again
    rt.frames(2);
    EXPECT_EQ(first.playbackState(), PlaybackState::Stopped);
    // One voice, where two overlapping footsteps would count two.
    EXPECT_EQ(audio.mixer().playingVoices(), 1);
    steps->stop();
    rt.frames(2);
    EXPECT_EQ(audio.mixer().playingVoices(), 0);  // nothing plays on that no handle reaches
}

}  // namespace
