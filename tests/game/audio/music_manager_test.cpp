// The music manager: one music event from the title on, the intensity that only rises, the
// tunnels' "Underground", and the persistent object that carries the music into the game scene.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "game/audio/audio_manager.h"
#include "game/audio/change_music_paramter_at_start.h"
#include "game/audio/music_manager.h"
#include "game/audio/music_player.h"
#include "game/save/serialized_game.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

// The members are initialised in the order they stand: the runtime first, then the audio system
// inside it, then the bus taken from that system. Reordering them would use one before it exists.
struct MusicTest : ::testing::Test {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(
        *rt, audio_probe::captureDef(testing_support::realAssetRoot() / "audio" / "project.json"));
    Bus musicBus = audio.getBus("bus:/Music");

    // Instance() only creates the manager. Its music begins when it starts, during the frame run
    // here, so ambiences[0] is not valid before that.
    MusicManager* startMusic() {
        MusicManager* m = MusicManager::Instance();
        rt.frames(1);
        return m;
    }
    // Measuring moves time on by the given number of frames, so a call also counts as waiting for
    // whatever follows it.
    double musicLevel(int frames) {
        return audio_probe::busMeanSquare(musicBus, [&] { rt.frames(frames); });
    }
};

// Slot 0 holds the running music and slot 1 stays empty. The level is read only after the fade-in,
// since the music is too quiet at first for the threshold.
TEST_F(MusicTest, StartsTheMusicOnceAndKeepsItsObjectAcrossScenes) {
    MusicManager* m = startMusic();
    EXPECT_EQ(rt.logs.count("start even event:/Music/Music"), 1u);
    EXPECT_TRUE(m->object().persistent());
    EXPECT_EQ(m->currentEvent, std::optional<std::string>("event:/Music/Music"));
    EXPECT_EQ(m->ambiences[0].playbackState(), PlaybackState::Playing);
    EXPECT_FALSE(m->ambiences[1].isValid());
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 1.0f);
    rt.seconds(3.0f);  // its fade-in
    EXPECT_GT(musicLevel(60), 1e-4);
}

TEST_F(MusicTest, TheMusicInstanceSurvivesASceneLoad) {
    ASSERT_TRUE(rt->loadSceneNow(0));
    MusicManager* m = startMusic();
    // A Ref turns false once its target is destroyed. A plain pointer could not be tested after
    // the scene change.
    Ref<AudioManager> effects(AudioManager::Instance());
    rt.seconds(3.0f);  // past its fade-in
    // The handle is copied before the switch so that the event can be compared afterwards. The
    // event alone would also match after a restart, which is why the count of start messages is
    // checked too.
    EventInstance playing = m->ambiences[0];
    // Unlike loadSceneNow, this only asks for the switch, which is carried out in the frames that
    // follow.
    rt->loadScene(1);
    rt.frames(2);
    ASSERT_EQ(rt->activeSceneIndex(), 1);
    EXPECT_FALSE(effects);  // an ordinary manager ends with its scene
    EXPECT_EQ(MusicManager::Instance(), m);
    EXPECT_EQ(m->ambiences[0].playbackState(), PlaybackState::Playing);
    EXPECT_EQ(m->ambiences[0].description(), playing.description());
    EXPECT_EQ(rt.logs.count("start even "), 1u);  // not restarted
    EXPECT_GT(musicLevel(30), 1e-4);
}

// The second manager must remove itself without touching the first one's sound. A single start
// message and a single voice show that it played nothing before it went.
TEST_F(MusicTest, ADuplicateManagerGoesAndTheFirstOnesMusicPlaysOn) {
    MusicManager* m = startMusic();
    SceneObject* second = rt->createObject("Title MusicManager");
    second->addComponent<MusicManager>();
    rt.frames(2);
    EXPECT_TRUE(second == nullptr || rt->findObject("Title MusicManager") == nullptr);
    EXPECT_EQ(rt->findAll<MusicManager>().size(), 1u);
    EXPECT_EQ(m->ambiences[0].playbackState(), PlaybackState::Playing);
    EXPECT_EQ(rt.logs.count("start even "), 1u);
    EXPECT_EQ(audio.mixer().playingVoices(), 1);
}

// startEvent compares the name with currentEvent and does nothing when they match. An empty name
// differs, so it is stored as an empty string, not as "no value", and that opens the way for the
// same music to start a second time.
TEST_F(MusicTest, StartEventIgnoresTheCurrentEventAndAnEmptyNameOnlyClearsIt) {
    MusicManager* m = startMusic();
    // This copy is the only hold on the first sound once the later start has overwritten
    // ambiences[0].
    EventInstance first = m->ambiences[0];
    m->startEvent("event:/Music/Music");
    EXPECT_EQ(rt.logs.count("start even "), 1u);
    rt.frames(1);
    EXPECT_EQ(audio.mixer().playingVoices(), 1);

    m->startEvent("");
    EXPECT_EQ(m->currentEvent, std::optional<std::string>(""));
    rt.frames(1);
    EXPECT_EQ(first.playbackState(), PlaybackState::Playing);  // nothing stops
    // Starting again after that overwrites the handle without stopping the old sound.
    m->startEvent("event:/Music/Music");
    rt.frames(1);
    EXPECT_EQ(rt.logs.count("start even "), 2u);
    EXPECT_EQ(first.playbackState(), PlaybackState::Playing);
    EXPECT_EQ(audio.mixer().playingVoices(), 2);
}

// The steps run on one manager, so each row builds on the value the last one left. From 0.5, an
// unforced 0.3 changes nothing, a forced 0.3 lowers it, and 1.0 then counts as a rise again.
TEST_F(MusicTest, TheIntensityOnlyRisesUnlessForced) {
    MusicManager* m = startMusic();
    struct Step {
        float param;
        bool force;
        const char* logged;  // nullptr: nothing logged, nothing changes
        float after;
    };
    const Step steps[] = {
        {0.0f, false, nullptr, 0.0f},  // equal to the start value
        {0.5f, false, "set ambience to 0.5", 0.5f},
        {0.5f, false, nullptr, 0.5f},
        {0.3f, false, nullptr, 0.5f},
        {0.3f, true, "set ambience to 0.3", 0.3f},
        {1.0f, false, "set ambience to 1", 1.0f},
        {0.0f, true, "set ambience to 0", 0.0f},
        {0.0002f, false, "set ambience to 0.0002", 0.0002f},  // general notation, not "2e-04"
    };
    for (const Step& s : steps) {
        // Clearing before each step lets the row demand exactly one line, or none, from that call
        // alone.
        rt.logs.clear();
        m->SetAmbienceParamter(s.param, s.force);
        auto lines = rt.logs.lines();
        if (s.logged) {
            ASSERT_EQ(lines.size(), 1u) << s.param;
            EXPECT_EQ(lines[0].text, s.logged);
            EXPECT_EQ(lines[0].level, LogLevel::Info);
        } else {
            EXPECT_TRUE(lines.empty()) << s.param << " " << (lines.empty() ? "" : lines[0].text);
        }
        // The manager's own value and the event's parameter must stay equal. If only one followed,
        // later comparisons would be made against a value that is not the one heard.
        EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, s.after) << s.param;
        EXPECT_EQ(m->ambiences[0].parameter("Intensity"), s.after) << s.param;
    }
}

TEST_F(MusicTest, UndergroundGoesTo096AndBackWhateverTheIntensity) {
    MusicManager* m = startMusic();
    m->SetAmbienceParamter(0.7f, false);
    m->SetParam("Underground", 0.96f);
    EXPECT_FLOAT_EQ(*m->ambiences[0].parameter("Underground"), 0.96f);
    EXPECT_FLOAT_EQ(*m->ambiences[0].parameter("Intensity"), 0.7f);
    rt.frames(90);
    // This is a reference, so it also sees the samples recorded after this point, and the second
    // measurement depends on that. Dividing by 2 for the two channels and by the rate turns the
    // sample count into seconds.
    auto& s = audio.capture()->samples();
    double t = static_cast<double>(s.size()) / 2 / audio_probe::kRate;
    double muffled = audio_probe::highFrequencyShare(s, t - 0.8, t);
    m->SetParam("Underground", 0.0f);
    EXPECT_FLOAT_EQ(*m->ambiences[0].parameter("Underground"), 0.0f);
    EXPECT_FLOAT_EQ(*m->ambiences[0].parameter("Intensity"), 0.7f);
    rt.frames(90);
    // The window opens 0.7 s after the parameter went back, which leaves the change itself out of
    // the measurement.
    double open = audio_probe::highFrequencyShare(s, t + 0.7, t + 1.5);
    EXPECT_GT(open, 10 * muffled);
}

// SetVolumn acts on the instance at once, while writing defaultVolumn does nothing until
// resetVolumn applies it.
TEST_F(MusicTest, VolumeOperationsActOnTheCurrentInstance) {
    MusicManager* m = startMusic();
    m->SetVolumn(0.25f);
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 0.25f);
    m->defaultVolumn = 0.8f;
    m->resetVolumn();
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 0.8f);
}

// Holds are kept by the asker's name, so asking twice under one name needs only one release. The
// duck multiplies the volume already set, here 0.5, and does not replace it.
TEST_F(MusicTest, TheMusicStepsAsideWhileAnyAskerHoldsTheDuckAndComesBackAfterTheLast) {
    MusicManager* m = startMusic();
    m->SetVolumn(0.5f);
    m->duck("book", true);
    m->duck("book", true);  // the same asker twice is one hold
    m->duck("narration", true);
    rt.seconds(0.5f);
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 0.5f * MusicManager::kDuckGain);
    // Between -3 and -4 dB means a gain between about 0.71 and 0.63: clearly lower, but still
    // audible.
    EXPECT_LT(20 * std::log10(MusicManager::kDuckGain), -3.0f);
    EXPECT_GT(20 * std::log10(MusicManager::kDuckGain), -4.0f);
    m->duck("book", false);
    rt.seconds(0.5f);
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 0.5f * MusicManager::kDuckGain);  // the narration still holds it
    m->duck("narration", false);
    // Three frames are too few for the ramp to finish, so the volume must lie strictly between the
    // ducked and the full level. A jump would already be at 0.5.
    rt.frames(3);  // on its way back up: no jump
    const float rising = m->ambiences[0].volume();
    EXPECT_GT(rising, 0.5f * MusicManager::kDuckGain);
    EXPECT_LT(rising, 0.5f);
    rt.seconds(0.5f);
    EXPECT_FLOAT_EQ(m->ambiences[0].volume(), 0.5f);
}

// No frame runs in this test, so the manager has no music yet. The calls must pass over the empty
// handle, and the intensity is still remembered in the manager's own field.
TEST_F(MusicTest, OperationsBeforeAnyMusicActOnAnEmptyHandle) {
    SceneObject* o = rt->createObject("Music");
    auto* m = o->addComponent<MusicManager>();  // not started yet
    m->SetParam("Underground", 0.96f);
    m->SetVolumn(0.5f);
    m->SetAmbienceParamter(0.4f, false);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.4f);
    EXPECT_FALSE(m->ambiences[0].isValid());
}

// The handle is copied because the manager goes with its object. The states are read in order:
// Stopping with sound still coming out, then Stopped once the fade has had time to end, so a hard
// cut would fail.
TEST_F(MusicTest, DestroyingTheManagerFadesItsMusicOut) {
    MusicManager* m = startMusic();
    EventInstance music = m->ambiences[0];
    rt.frames(30);
    rt->destroy(&m->object());
    rt.frames(2);  // destroyed at the end of the first; the mixer sees the stop in the second
    EXPECT_EQ(music.playbackState(), PlaybackState::Stopping);
    double fading = musicLevel(30);
    EXPECT_GT(fading, 0.0);
    rt.seconds(3.0f);
    EXPECT_EQ(music.playbackState(), PlaybackState::Stopped);
}

// Load follows the same rule as an unforced change. A saved 0.4 below the current 0.6 is ignored,
// and 0.9 is taken and logged, so loading an earlier save does not calm the music.
TEST_F(MusicTest, SaveWritesTheIntensityAndLoadRaisesItWithoutForce) {
    MusicManager* m = startMusic();
    m->SetAmbienceParamter(0.6f, false);
    SerializedGame save;
    m->Save(save);
    EXPECT_FLOAT_EQ(save.musicParam, 0.6f);
    save.musicParam = 0.4f;  // lower: ignored
    m->Load(save);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.6f);
    save.musicParam = 0.9f;
    rt.logs.clear();
    m->Load(save);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.9f);
    EXPECT_TRUE(rt.logs.contains("set ambience to 0.9"));
}

TEST_F(MusicTest, ChangeMusicParamterAtStartRaisesTheIntensityWhenItsObjectFirstBecomesActive) {
    MusicManager* m = startMusic();
    SceneObject* grown = rt->createObject("GrownPlant");
    // The object is switched off before the component is added. Otherwise the component could
    // start in the next frame and raise the intensity too early.
    grown->setActive(false);
    grown->addComponent<ChangeMusicParamterAtStart>()->changeTo = 0.4f;
    SceneObject* earlier = rt->createObject("EarlierPlant");
    earlier->setActive(false);
    earlier->addComponent<ChangeMusicParamterAtStart>()->changeTo = 0.2f;
    rt.frames(2);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.0f);
    grown->setActive(true);
    rt.frames(1);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.4f);
    earlier->setActive(true);  // lower: ignored
    rt.frames(1);
    EXPECT_FLOAT_EQ(m->currentAmbienceIntensity, 0.4f);
    // The count covers the whole test: only the step to 0.4 was logged, and the lower 0.2 left no
    // trace.
    EXPECT_EQ(rt.logs.count("set ambience to "), 1u);
}

// One instance is made for each entry, even when two entries name the same event, and a parameter
// change goes to both. Setting an intensity equal to the current one is ignored as a whole, so it
// is logged once and not once per instance.
TEST_F(MusicTest, MusicPlayerPlaysEveryEventTogetherAndShapesThemAll) {
    SceneObject* o = rt->createObject("MusicPlayer");
    auto* player = o->addComponent<MusicPlayer>();
    auto music = audio.findEvent(std::string_view("event:/Music/Music"));
    ASSERT_TRUE(music);
    // The list is filled before the first frame, because the instances are created from it when
    // the component starts.
    player->EventReferences = {EventReference{music->guid, {}}, EventReference{music->guid, {}}};
    rt.frames(1);
    ASSERT_EQ(player->musicInstances.size(), 2u);
    EXPECT_TRUE(o->persistent());
    EXPECT_EQ(audio.mixer().playingVoices(), 2);
    player->SetParam("Underground", 0.96f);
    player->SetAmbienceParamter(0.5f);
    player->SetAmbienceParamter(0.5f);  // equal: ignored
    for (auto& i : player->musicInstances) {
        EXPECT_FLOAT_EQ(*i.parameter("Underground"), 0.96f);
        EXPECT_FLOAT_EQ(*i.parameter("Intensity"), 0.5f);
    }
    EXPECT_EQ(rt.logs.count("set ambience to 0.5"), 1u);
}

}  // namespace
