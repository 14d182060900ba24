// Sound effects and the two bus volumes: the audio manager and the settings sliders.

#include <functional>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/content/scene_loader.h"
#include "engine/core/preferences.h"
#include "engine/ui/slider.h"
#include "game/audio/audio_manager.h"
#include "game/audio/change_bus_volume.h"
#include "game/audio/music_manager.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TempDir;
using testing_support::TestRuntime;

namespace {

// The definition is built from the project file in the real asset folder, so event and bus names
// in these tests are those of the real project. The mixed output can be read back through the
// system's capture().
AudioSystemDef capture() {
    return audio_probe::captureDef(testing_support::realAssetRoot() / "audio" / "project.json");
}

// The result carries the GUID and leaves the second member empty. An unknown path records a
// failure and yields an empty reference, so the test goes on without dereferencing a missing
// event.
EventReference byGuid(AudioSystem& audio, const char* path) {
    auto ev = audio.findEvent(std::string_view(path));
    EXPECT_TRUE(ev) << path;
    return ev ? EventReference{ev->guid, {}} : EventReference{};
}

struct Sliders {
    Slider* slider;
    ChangeBusVolume* binding;
};

// Builds a slider and its volume binding on one object. The start value is set without notifying,
// so building it reports no change, and slider and groupName must be filled before the next frame,
// when the binding starts and uses them.
Sliders makeSlider(Runtime& rt, const std::string& group, float initial) {
    SceneObject* o = rt.createObject(group + "Slider");
    auto* s = o->addComponent<Slider>();
    s->initialValue = initial;
    s->setValueWithoutNotify(initial);
    auto* b = o->addComponent<ChangeBusVolume>();
    b->slider = s;
    b->groupName = group;
    return {s, b};
}

TEST(AudioManager, FirstRunSetsBothBusesToFullAndWritesBothKeys) {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
    // Both buses are moved off full first, so a volume of 1.0 afterwards can only have been set by
    // the manager.
    audio.getBus("bus:/Music").setVolume(0.3f);
    audio.getBus("bus:/SFX").setVolume(0.3f);
    ASSERT_FALSE(rt->prefs().hasKey("bus:/Music"));
    AudioManager::Instance();
    rt.frames(1);
    for (const char* key : {"bus:/Music", "bus:/SFX"}) {
        EXPECT_FLOAT_EQ(audio.getBus(key).volume(), 1.0f) << key;
        EXPECT_TRUE(rt->prefs().hasKey(key)) << key;
        // The fallback of -1 is no possible volume, so a missing key cannot pass for a stored 1.0.
        EXPECT_FLOAT_EQ(rt->prefs().getFloat(key, -1), 1.0f) << key;
    }
}

// Two runs over one data directory: the player pulls the music slider to 0 in the first; the
// second starts with the music bus silent (while effects sound) and the slider at 0.
TEST(AudioManager, AStoredVolumeOfZeroSilencesItsBusAtTheNextStartAndPutsItsSliderAtZero) {
    TempDir data;
    // Each call builds a fresh runtime over the same directory and tears it down on return. Only
    // what was written to that directory reaches the next call.
    auto run = [&](const std::function<void(Runtime&, AudioSystem&)>& body) {
        RuntimeDef def;
        def.dataDirectory = data.path();
        def.assetRoot = testing_support::realAssetRoot();
        Runtime rt(def);
        AudioSystem& audio = *rt.addSystem<AudioSystem>(rt, capture());
        body(rt, audio);
    };
    run([](Runtime& rt, AudioSystem&) {
        AudioManager::Instance();
        Sliders music = makeSlider(rt, "Music", 1.0f);
        rt.run(1);
        // This is the notifying setter, as when the player drags the handle, so the binding stores
        // the value.
        music.slider->setValue(0.0f);
        rt.run(1);
    });
    run([](Runtime& rt, AudioSystem& audio) {
        AudioManager* manager = AudioManager::Instance();
        // Both sliders begin at 1.0. The music slider can reach 0 only through the stored value,
        // while the effects slider shows that a volume nobody changed stays at full.
        Sliders music = makeSlider(rt, "Music", 1.0f), sfx = makeSlider(rt, "SFX", 1.0f);
        MusicManager::Instance();
        rt.run(1);
        EXPECT_FLOAT_EQ(music.slider->value(), 0.0f);
        EXPECT_FLOAT_EQ(sfx.slider->value(), 1.0f);
        EXPECT_FLOAT_EQ(audio.getBus("bus:/Music").volume(), 0.0f);
        manager->menuButtonEvent = byGuid(audio, "event:/SFX/UI/Menu Button");
        manager->playMenuButton();
        double m = 0, s = 0;
        // The measurements are nested so that the six frames run once and both buses are measured
        // over the same stretch. Two calls in a row would compare different moments, and the
        // button sound might be over by the second.
        s = audio_probe::busMeanSquare(audio.getBus("bus:/SFX"), [&] {
            m = audio_probe::busMeanSquare(audio.getBus("bus:/Music"), [&] { rt.run(6); });
        });
        // The comparison is exact: a gain of 0 gives samples of exactly 0, so even a faint leak
        // fails.
        EXPECT_EQ(m, 0.0);
        EXPECT_GT(s, 1e-4);
        // The music is playing underneath, only unheard.
        EXPECT_EQ(MusicManager::Instance()->ambiences[0].playbackState(), PlaybackState::Playing);
    });
}

// At a start the stored volumes are applied in the same frame in which the music starts, before
// anything is mixed, whichever manager starts first: the very first sample is at the stored
// volume (a bus that began at full and ramped down would let the first block of music through).
TEST(AudioManager, AStoredMusicVolumeOfZeroIsSilentFromTheFirstSample) {
    // Both orders are tried because each Instance() call creates its manager on first use, and the
    // order of creation could decide which one starts first within the frame.
    for (bool musicFirst : {true, false}) {
        SCOPED_TRACE(musicFirst ? "music manager first" : "audio manager first");
        TestRuntime rt;
        AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
        // The value is stored before either manager exists, as it would be after an earlier run.
        rt->prefs().setFloat("bus:/Music", 0.0f);
        if (musicFirst) MusicManager::Instance();
        AudioManager::Instance();
        if (!musicFirst) MusicManager::Instance();
        rt.frames(1);
        const std::vector<float>& out = audio.capture()->samples();
        ASSERT_FALSE(out.empty());
        // The size of the buffer stands for "nothing heard", and the loop stops at the first
        // sample that is not zero. Samples alternate left and right, so the message halves the
        // index: sample 9 belongs to frame 4.
        size_t firstHeard = out.size();
        for (size_t i = 0; i < out.size() && firstHeard == out.size(); ++i)
            if (out[i] != 0.0f) firstHeard = i;
        EXPECT_EQ(firstHeard, out.size()) << "music heard " << firstHeard / 2 << " frames in";
        // It is playing, only unheard: raising the bus brings it in.
        audio.getBus("bus:/Music").setVolume(1.0f);
        rt.seconds(1.0f);  // into its fade-in
        EXPECT_GT(audio_probe::meanSquare(audio.capture()->samples(), 0.5, 1.0), 1e-6);
    }
}

// The slider's listener has two effects, on the preferences and on the bus, and both are checked
// straight after setValue with no frame in between. A delay until the next frame would fail here.
TEST(ChangeBusVolume, MovingASliderAppliesAndStoresAtOnceAndTheNextStartUsesIt) {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
    AudioManager::Instance();
    Sliders sfx = makeSlider(*rt, "SFX", 1.0f);
    rt.frames(1);
    EXPECT_EQ(sfx.binding->finalString, "bus:/SFX");
    sfx.slider->setValue(0.4f);
    EXPECT_FLOAT_EQ(rt->prefs().getFloat("bus:/SFX", -1), 0.4f);
    EXPECT_FLOAT_EQ(audio.getBus("bus:/SFX").volume(), 0.4f);
    EXPECT_FLOAT_EQ(audio.getBus("bus:/Music").volume(), 1.0f);
    // A new manager (the next scene's) applies the stored value.
    audio.getBus("bus:/SFX").setVolume(1.0f);
    // The bus was put back to 1.0 so that 0.4 can only come from the preferences. Destruction is
    // carried out during the following frame; without that frame Instance() could still return the
    // old manager, which has already started.
    rt->destroy(&AudioManager::Instance()->object());
    rt.frames(1);
    AudioManager::Instance();
    rt.frames(1);
    EXPECT_FLOAT_EQ(audio.getBus("bus:/SFX").volume(), 0.4f);
}

// The two sliders differ only in their start value. Both read a stored 0.5, but only the one that
// moves from 1.0 reports a change, and only a reported change reaches the bus.
TEST(ChangeBusVolume, ASliderAlreadyAtTheStoredValueDoesNotTouchTheBus) {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
    rt->prefs().setFloat("bus:/SFX", 0.5f);
    rt->prefs().setFloat("bus:/Music", 0.5f);
    AudioManager::Instance();
    rt.frames(1);
    // Something else set the buses since (here: the test).
    audio.getBus("bus:/SFX").setVolume(0.2f);
    // 0.2 is neither the stored value nor full volume, so a bus still at 0.2 shows that nothing
    // wrote to it.
    audio.getBus("bus:/Music").setVolume(0.2f);
    Sliders same = makeSlider(*rt, "SFX", 0.5f), differs = makeSlider(*rt, "Music", 1.0f);
    rt.frames(1);
    EXPECT_FLOAT_EQ(audio.getBus("bus:/SFX").volume(), 0.2f);    // no change reported: no listener call
    EXPECT_FLOAT_EQ(audio.getBus("bus:/Music").volume(), 0.5f);  // 1.0 -> 0.5 reported: applied
    EXPECT_FLOAT_EQ(differs.slider->value(), 0.5f);
    EXPECT_FLOAT_EQ(same.slider->value(), 0.5f);
}

// No bus named "Voices" exists in the project, yet the preference is written. A missing bus must
// not keep the player's setting from being stored.
TEST(ChangeBusVolume, ASliderForABusNoBankHasStillStoresItsValue) {
    TestRuntime rt;
    rt->addSystem<AudioSystem>(*rt, capture());
    Sliders voice = makeSlider(*rt, "Voices", 1.0f);
    rt.frames(1);
    voice.slider->setValue(0.25f);
    EXPECT_FLOAT_EQ(rt->prefs().getFloat("bus:/Voices", -1), 0.25f);
}

// Pairs an operation with the field it must read, both as pointers to members, so one loop can
// fill a single field and call the operations by value. The operation's name serves only the
// failure messages.
struct PlayCase {
    const char* operation;
    void (AudioManager::*play)();
    EventReference AudioManager::*field;
    const char* event;  // what the scene would give the field
};

const PlayCase kPlays[] = {
    {"playOpenBook", &AudioManager::playOpenBook, &AudioManager::openBook, "event:/SFX/UI/Open Book"},
    {"playCloseBook", &AudioManager::playCloseBook, &AudioManager::closeBook, "event:/SFX/UI/Close Book"},
    {"playTurnPage", &AudioManager::playTurnPage, &AudioManager::turnPage, "event:/SFX/UI/Turn Page"},
    {"playSeedRespawn", &AudioManager::playSeedRespawn, &AudioManager::seedRespawn, "event:/SFX/Player/Respawn"},
    {"playEndMessage", &AudioManager::playEndMessage, &AudioManager::endMessage, "event:/SFX/UI/End Message"},
    {"playWater", &AudioManager::playWater, &AudioManager::seedDrown, "event:/SFX/Player/Drown"},
    {"playPlantGrow", &AudioManager::playPlantGrow, &AudioManager::plantGrowEvent, "event:/SFX/Plant/Grow"},
    {"playDie", &AudioManager::playDie, &AudioManager::dieEvent, "event:/SFX/Player/Die"},
    {"playInsect", &AudioManager::playInsect, &AudioManager::bug, "event:/SFX/Hazard/Bug"},
    {"playJump", &AudioManager::playJump, &AudioManager::seedJump, "event:/SFX/Player/Jump"},
    {"playHoeSwing", &AudioManager::playHoeSwing, &AudioManager::hoe, "event:/SFX/Hazard/Hoe Swing"},
    {"playMenuButton", &AudioManager::playMenuButton, &AudioManager::menuButtonEvent, "event:/SFX/UI/Menu Button"},
    {"playTunnelDown", &AudioManager::playTunnelDown, &AudioManager::turnalDown, "event:/SFX/Tunnel/Tunnel Go Down"},
    {"playTunnelUp", &AudioManager::playTunnelUp, &AudioManager::turnalUp, "event:/SFX/Tunnel/Tunnel Go Up"},
};

// Each operation plays its own field's event and no other: only that field is set, every
// other operation finds an empty field, warns and plays nothing. Twice in a row overlaps.
TEST(AudioManager, EachPlayOperationPlaysItsFieldsEventOnceAndTwiceOverlaps) {
    // Each case gets a new runtime, because a field filled for one case would otherwise still
    // sound in the next.
    for (const PlayCase& c : kPlays) {
        TestRuntime rt;
        AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
        AudioManager* manager = AudioManager::Instance();
        rt.frames(1);
        manager->*c.field = byGuid(audio, c.event);
        // Operations are told apart by comparing member pointers. With 14 rows, 13 operations find
        // an empty field, so 13 warnings are expected; 12 would mean that one of them read the
        // filled field.
        for (const PlayCase& other : kPlays)
            if (other.play != c.play) (manager->*other.play)();
        rt.frames(1);
        EXPECT_EQ(audio.mixer().playingVoices(), 0) << c.operation;
        EXPECT_EQ(rt.logs.count("empty event reference"), std::size(kPlays) - 1) << c.operation;

        // The expected warnings are dropped here, so the level check at the end sees only what the
        // two real plays logged.
        rt.logs.clear();
        // The plays happen inside the measured stretch so that the onset counts. Voices are
        // counted after one frame, once the mixer has taken up the requests, and the six further
        // frames give the level something to measure.
        double sfx = audio_probe::busMeanSquare(audio.getBus("bus:/SFX"), [&] {
            (manager->*c.play)();
            (manager->*c.play)();
            rt.frames(1);
            EXPECT_EQ(audio.mixer().playingVoices(), 2) << c.operation;
            rt.frames(6);
        });
        EXPECT_GT(sfx, 1e-6) << c.operation;
        for (const LogLine& l : rt.logs.lines()) EXPECT_EQ(l.level, LogLevel::Info) << c.operation << ": " << l.text;
    }
}

// The GUID is well formed but belongs to no event, so this is a different path from the empty
// field above: the reference is not empty, the lookup fails, and the warning must name the GUID so
// that the bad field can be traced.
TEST(AudioManager, AnEventTheBanksLackWarnsAndPlaysNothing) {
    TestRuntime rt;
    AudioSystem& audio = *rt->addSystem<AudioSystem>(*rt, capture());
    AudioManager* manager = AudioManager::Instance();
    manager->seedJump = EventReference::parse("{12345678-1234-1234-1234-123456789abc}");
    manager->playJump();
    rt.frames(2);
    EXPECT_EQ(audio.mixer().playingVoices(), 0);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "{12345678-1234-1234-1234-123456789abc}"));
}

}  // namespace
