#pragma once
// The autopilot that plays the whole journey from the title, the way a player at the keyboard
// and mouse would: it looks at the running game between frames and answers only through the
// runtime's input queue (keys and the pointer), so what it does is exactly what a replay file
// holds. The route it follows is data (assets/journey/route.json): a list of steps such as
// "click a button", "walk to x", "go down the tunnel", "die on that hazard", "respawn by a tap"
// or "choose that spawn point with the keys". A step that does not come about within its time
// stops the pilot with a message naming the step, the frame and what it saw.
//
// Frames are counted, not timed: the pilot runs a headless session (fixed 1/60 s frames), and
// the same input replayed from frame 0 meets the game in the same state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/input_events.h"
#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine
namespace game {
class PlayerMovement;
class Session;
}  // namespace game

namespace journey {

// One step of the route, as the file gives it (see docs/journey.md for every kind).
struct Step {
    std::string kind;                            // "click", "walkTo", "die", ...
    std::shared_ptr<const nlohmann::json> args;  // the step's object in the file
    std::string describe() const;
};

struct Route {
    std::vector<Step> steps;
    // Parses the route file's text; fails ("step N: ...") when it is not a route.
    static engine::Result<Route> parse(const std::string& text);
    static engine::Result<Route> load(const std::filesystem::path& file);
};

class Pilot {
public:
    explicit Pilot(game::Session& session);

    // Plays the route; fails with the step that did not come about.
    engine::Status fly(const Route& route);
    // Called after every frame the pilot steps (a tool prints progress, a test takes pictures).
    std::function<void(const Step*)> afterFrame;

private:
    bool run(const Step& step);
    // Steps frames until `done` holds or `seconds` of frames have passed.
    bool until(const std::function<bool()>& done, float seconds, const std::string& what);
    void frames(int n);
    void key(engine::Key k, bool down);
    void tapKey(engine::Key k);
    // Space held until the seed stops rising: a jump to its full height.
    void fullJump();
    void hold(engine::Key k);  // holds k, lets go of the other direction keys
    void releaseAll();
    bool click(const std::string& path, float waitSeconds);
    bool pressAt(engine::SceneObject& target);
    bool walkTo(float x, float tolerance, float seconds, const std::function<bool()>& stop);
    bool moveTo(engine::Vec2 target, float tolerance, float seconds, const std::function<bool()>& stop);
    bool respawnByTap();
    bool respawnByKeys(const std::string& spawnPoint, int look);
    bool watchAdvertisement();
    game::PlayerMovement* player() const;
    engine::SceneObject* find(const std::string& path) const;
    bool shown(const std::string& path) const;
    // Active, laid out on a canvas and not covered: a player could press it.
    bool onScreen(const engine::SceneObject* o) const;
    // Where a press hits `target` on screen, or why nothing of it is on top.
    engine::Result<engine::Vec2> pressPoint(const engine::SceneObject& target) const;
    bool fail(const std::string& why);

    game::Session& m_session;
    engine::Runtime& m_runtime;
    const Step* m_step = nullptr;
    std::string m_error;
    bool m_held[static_cast<size_t>(engine::Key::Count)] = {};
};

}  // namespace journey
