// The scene-file fields of the audio components: event references, moments and parameter sets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_components.h"
#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/content/component_registry.h"
#include "game/audio/audio_components.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_player.h"
#include "tests/support/failure.h"

using namespace game;

using namespace engine;
using nlohmann::json;

namespace {

// One row sets one field of one component type. A non-null error is only a piece of the expected
// message, so a row can pin the part that matters, such as the name or index of the bad entry, and
// leave the rest of the wording free.
struct FieldCase {
    const char* type;
    const char* field;
    json value;
    const char* error;  // nullptr: accepted
};

// Engine and game types go into one registry because the rows mix both. Each row takes the path a
// scene value takes: find the type by name, find its field, create a component and apply the JSON
// value to it.
TEST(AudioFields, SceneValuesAreReadOrRefusedWithAClearMessage) {
    ComponentRegistry registry;
    registerAudioComponents(registry);
    registerGameAudioComponents(registry);
    const FieldCase cases[] = {
        {"AudioManager", "seedJump", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", nullptr},
        {"AudioManager", "seedJump", "event:/SFX/Player/Jump", nullptr},
        {"AudioManager", "seedJump", "", nullptr},  // left empty in the scene
        {"AudioManager", "seedJump", "jump", "expected an event"},
        {"AudioManager", "turnPage", 7, "expected an event"},
        {"EventEmitter", "playOn", "start", nullptr},
        {"EventEmitter", "playOn", "sometimes",
         "expected one of \"never\", \"start\", \"enable\", \"destroy\", got \"sometimes\""},
        {"EventEmitter", "parameters", json{{"Surface", 1}}, nullptr},
        {"EventEmitter", "parameters", json{{"Surface", "wet"}},
         "Surface: expected a number in [-1000000, 1000000], got \"wet\""},
        {"ParameterTrigger", "parameters", json::array({1}), "expected {"},
        {"MusicPlayer", "EventReferences",
         json::array({"event:/Music/Music", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"}), nullptr},
        {"MusicPlayer", "EventReferences", json::array({"event:/Music/Music", "music"}), "[1]: expected an event"},
        {"ChangeMusicParamterAtStart", "changeTo", 0.4, nullptr},
        {"ChangeBusVolume", "groupName", "Music", nullptr},
    };
    for (const FieldCase& c : cases) {
        const ComponentType* type = registry.find(c.type);
        // Both lookups are fatal assertions because the next lines dereference the pointers. The
        // streamed names tell which row stopped the loop.
        ASSERT_TRUE(type) << c.type;
        const FieldDesc* field = type->field(c.field);
        ASSERT_TRUE(field) << c.type << "." << c.field;
        auto component = type->create();
        // The resolver finds no object for any name, and the deferred steps are collected but not
        // run. A refusal therefore has to come out of apply itself to be seen here.
        std::vector<std::function<Status()>> deferred;
        ReferenceResolver resolver{[](std::string_view) -> SceneObject* { return nullptr; }, &deferred};
        std::string error = testing_support::failureOf(field->apply(*component, c.value, resolver));
        // An accepted value must give an empty failure text. For a refused one the text is
        // searched: the array with "music" in second place must be reported as "[1]", counting
        // from zero.
        if (c.error) EXPECT_NE(error.find(c.error), std::string::npos) << c.type << "." << c.field << ": " << error;
        else EXPECT_EQ(error, "") << c.type << "." << c.field;
    }
}

TEST(AudioFields, EveryEventFieldOfTheAudioManagerIsSettable) {
    ComponentRegistry registry;
    registerGameAudioComponents(registry);
    const ComponentType* type = registry.find("AudioManager");
    ASSERT_TRUE(type);
    // These checks do not stop the test, so one run lists each name that is missing.
    for (const char* name : {"plantGrowEvent", "dieEvent", "menuButtonEvent", "turnalDown", "turnalUp", "turnalSpawn",
                             "bug", "hoe", "fallOnLotusHigh", "fallOnLotusLow", "seedDrown", "seedRespawn", "seedJump",
                             "endMessage", "openBook", "closeBook", "turnPage"})
        EXPECT_TRUE(type->field(name)) << name;
    auto manager = type->create();
    std::vector<std::function<Status()>> deferred;
    ReferenceResolver resolver{[](std::string_view) -> SceneObject* { return nullptr; }, &deferred};
    ASSERT_EQ(testing_support::failureOf(
                  type->field("hoe")->apply(*manager, "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", resolver)),
              "");
    // The cast holds because the component was created by the type registered as "AudioManager".
    // The field bug is still null, so setting hoe did not spill into it.
    EXPECT_EQ(static_cast<AudioManager&>(*manager).hoe.guid.toString(), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_TRUE(static_cast<AudioManager&>(*manager).bug.isNull());
}

}  // namespace
