// Spatial sounds heard from the listener: panned across the view, fading beyond it.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using namespace audio_probe;
using testing_support::TempDir;

namespace {

// One spatial tone and the same tone unplaced.
const char* kProject = R"({"banks": [{"name": "Master", "buses": ["bus:/", "bus:/SFX"],
  "events": [
    {"path": "event:/SFX/Chirp", "guid": "{00000000-0000-0000-0000-000000000011}", "bus": "bus:/SFX",
     "spatial": true,
     "sound": {"layers": [{"wave": "sine", "freq": 800, "gain": 0.4, "attack": 0.001, "sustain": 1,
                           "hold": 0.4, "decay": 0.01, "release": 0.01}]}},
    {"path": "event:/SFX/Plain", "guid": "{00000000-0000-0000-0000-000000000012}", "bus": "bus:/SFX",
     "sound": {"layers": [{"wave": "sine", "freq": 800, "gain": 0.4, "attack": 0.001, "sustain": 1,
                           "hold": 0.4, "decay": 0.01, "release": 0.01}]}}
  ]}]})";

struct Heard {
    double left = 0, right = 0;
    double balanceDb() const { return 10 * std::log10(left / right); }
};

struct ListenerTest : ::testing::Test {
    TempDir dir;
    AudioRig rig{captureDef(writeProject(dir.path(), kProject))};
    AudioSystem& audio = rig.audio;

    // Energy of each channel over the middle of one play of `path` at `at`.
    Heard play(const char* path, Vec3 at) {
        audio.capture()->clear();
        EXPECT_EQ(audio.playOneShot(path, at), AudioResult::Ok);
        renderSeconds(audio, 0.4);
        const auto& s = audio.capture()->samples();
        Heard h;
        for (size_t i = 2 * 4800; i + 1 < 2 * 14400; i += 2) {
            h.left += double(s[i]) * s[i];
            h.right += double(s[i + 1]) * s[i + 1];
        }
        return h;
    }
};

TEST_F(ListenerTest, AtTheListenerCentredAndFullAtTheViewsEdgePannedTwoViewsAwaySilent) {
    // A view 20 m wide and 11.2 m high around (100, 3).
    audio.setListener(Listener{{100, 3, 0}, {10, 5.6f}});
    const Heard plain = play("event:/SFX/Plain", {0, 0, 0});
    const Heard centre = play("event:/SFX/Chirp", {100, 3, 0});
    EXPECT_NEAR(centre.balanceDb(), 0.0, 0.01);
    EXPECT_NEAR(centre.left + centre.right, plain.left + plain.right, 0.01 * (plain.left + plain.right));

    // Inside the view it is as loud as at the middle, only placed: at the right edge a pan
    // of 0.7 (the right 12.4 dB over the left, which still hears it).
    const Heard edge = play("event:/SFX/Chirp", {110, 3, 0});
    EXPECT_NEAR(edge.balanceDb(), 20 * std::log10(std::tan(3.14159265 / 4 * (1 - 0.7))), 0.1);
    EXPECT_NEAR(edge.left + edge.right, plain.left + plain.right, 0.05 * (plain.left + plain.right));
    const Heard leftEdge = play("event:/SFX/Chirp", {90, 3, 0});
    EXPECT_NEAR(leftEdge.balanceDb(), -edge.balanceDb(), 0.1);

    // Half a view beyond the edge it is quieter, two view widths away silent; above or below
    // the view counts as much as beside it.
    const Heard beyond = play("event:/SFX/Chirp", {120, 3, 0});
    EXPECT_LT(beyond.left + beyond.right, 0.5 * (plain.left + plain.right));
    EXPECT_GT(beyond.left + beyond.right, 0.05 * (plain.left + plain.right));
    EXPECT_EQ(play("event:/SFX/Chirp", {140, 3, 0}).right, 0.0);
    EXPECT_EQ(play("event:/SFX/Chirp", {60, 3, 0}).left, 0.0);
    EXPECT_EQ(play("event:/SFX/Chirp", {100, 3 + 4 * 5.6f, 0}).left, 0.0);

    // A sound that does not place itself stays centred wherever it is played.
    const Heard far = play("event:/SFX/Plain", {140, 3, 0});
    EXPECT_NEAR(far.balanceDb(), 0.0, 0.01);
}

TEST_F(ListenerTest, APlayingSoundFollowsTheListenerAndANewSourceIsAskedEveryUpdate) {
    // Before any listener there is nothing to place against: centred and full.
    const Heard unplaced = play("event:/SFX/Chirp", {500, 0, 0});
    EXPECT_NEAR(unplaced.balanceDb(), 0.0, 0.01);
    EXPECT_GT(unplaced.left, 0.0);

    Vec3 camera{0, 0, 0};
    audio.setListenerSource([&] { return std::optional<Listener>(Listener{camera, {10, 5.6f}}); });
    audio.capture()->clear();
    ASSERT_EQ(audio.playOneShot("event:/SFX/Chirp", {50, 0, 0}), AudioResult::Ok);
    audio.update(0);
    renderSeconds(audio, 0.1);
    EXPECT_EQ(meanSquare(audio.capture()->samples(), 0.02, 0.1), 0.0);  // out of hearing
    camera = {50, 0, 0};                                                // the camera arrives while it plays
    audio.update(0);
    audio.capture()->clear();
    renderSeconds(audio, 0.1);
    const auto& s = audio.capture()->samples();
    double l = 0, r = 0;
    for (size_t i = 2 * 960; i + 1 < s.size(); i += 2) l += double(s[i]) * s[i], r += double(s[i + 1]) * s[i + 1];
    EXPECT_GT(l, 0.0);
    EXPECT_NEAR(10 * std::log10(l / r), 0.0, 0.01);
}

}  // namespace
