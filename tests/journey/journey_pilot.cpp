/*
 * Reads a route of steps from JSON and plays it in a running game session through queued key and
 * pointer events, reading the game's state only to decide what to press and when to go on. Each
 * step is dispatched by run to a helper, and the helpers advance the game through frames, which
 * also takes in the events queued before it. Waiting goes through until or a similar frame-limited
 * loop. A failure is worded by fail, stored in m_error and passed up as false to fly, which stops
 * the route there and releases the held keys.
 */
#include "tests/journey/journey_pilot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/test_ad_card.h"
#include "engine/ui/ui_layer.h"
#include "engine/ui/widget.h"
#include "game/app/launcher.h"
#include "game/ui/popup_dialogue.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_movement.h"

using namespace game;

using engine::Key;

namespace journey {

namespace {

// What each kind of step must be given; every other member is optional.
const std::vector<std::pair<std::string, std::vector<std::string>>>& kinds() {
    // A new kind of step needs both a row here, or parse rejects it, and a branch in Pilot::run,
    // or it ends there as an unknown step.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"click", {"target"}}, {"popupYes", {}},       {"waitScene", {"index"}},
        {"wait", {"seconds"}}, {"key", {"key"}},       {"walkTo", {"x"}},
        {"jump", {}},          {"moveTo", {"x", "y"}}, {"tunnel", {"direction"}},
        {"die", {"hazard"}},   {"respawn", {"by"}},    {"watchAd", {}},
    };
    return table;
}

// A member of the wrong type counts as absent: a tolerance written as the string "0.5" gives the
// fallback.
float number(const nlohmann::json& args, const char* name, float fallback) {
    auto it = args.find(name);
    return it != args.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string text(const nlohmann::json& args, const char* name, std::string fallback = {}) {
    auto it = args.find(name);
    return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

const std::string kGameOverPanel = "MainCanvas/GameOverPanel";

}  // namespace

// The arguments are the whole step object, "do" included, so a failure message shows the step as
// the route file has it.
std::string Step::describe() const { return kind + " " + args->dump(); }

engine::Result<Route> Route::parse(const std::string& source) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line turns into an error.
    nlohmann::json doc = nlohmann::json::parse(source, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array())
        return engine::Error{"a route is an object with a list \"steps\""};
    Route route;
    int n = 0;
    for (const nlohmann::json& s : doc["steps"]) {
        ++n;
        const std::string where = "step " + std::to_string(n) + ": ";
        if (!s.is_object() || !s.contains("do") || !s["do"].is_string())
            return engine::Error{where + "a step is an object with \"do\""};
        // The step shares ownership of its own copy of the JSON, because doc is gone once parse
        // returns.
        Step step{s["do"].get<std::string>(), std::make_shared<const nlohmann::json>(s)};
        auto kind = std::find_if(kinds().begin(), kinds().end(), [&](auto& k) { return k.first == step.kind; });
        if (kind == kinds().end()) return engine::Error{where + "unknown step '" + step.kind + "'"};
        // Checked while parsing, so that a missing member is reported before any of the journey
        // has been played. Only its presence is tested here, not its type.
        for (const std::string& member : kind->second)
            if (!s.contains(member)) return engine::Error{where + "'" + step.kind + "' needs \"" + member + "\""};
        if (step.kind == "key" && engine::keyFromName(text(s, "key")) == Key::Unknown)
            return engine::Error{where + "unknown key '" + text(s, "key") + "'"};
        route.steps.push_back(std::move(step));
    }
    return route;
}

engine::Result<Route> Route::load(const std::filesystem::path& file) {
    std::optional<std::string> source = engine::readFile(file, 1u << 20);
    if (!source) return engine::Error{"cannot read " + file.string()};
    return parse(*source);
}

Pilot::Pilot(game::Session& session) : m_session(session), m_runtime(session.runtime()) {}

engine::Status Pilot::fly(const Route& route) {
    for (const Step& step : route.steps) {
        // Points into the caller's route. fail uses it to name the step, and afterFrame receives
        // it with every frame.
        m_step = &step;
        if (!run(step)) {
            releaseAll();
            return engine::Error{m_error};
        }
    }
    // The closing frame belongs to no step, so afterFrame gets null for it.
    m_step = nullptr;
    releaseAll();
    // A headless replay runs up to its last input: a pointer move where the pointer already is
    // marks the end of the journey in the file without changing anything.
    m_runtime.input().queue(
        engine::InputEvent::ofPointer(engine::InputEvent::Type::PointerMove, m_runtime.input().pointerPosition()));
    // Takes in the key releases and the pointer move queued just above.
    frames(1);
    return {};
}

// Returns false in every case, so a caller can give up with "return fail(...)". The seed's
// position and state are added when there is a seed.
bool Pilot::fail(const std::string& why) {
    std::ostringstream out;
    out << "frame " << m_runtime.clock().frameCount() << ", " << (m_step ? m_step->describe() : "") << ": " << why;
    if (PlayerMovement* p = player()) {
        engine::Vec3 at = p->object().position();
        out << " (seed at " << at.x << ", " << at.y << (p->isDead ? ", dead" : "")
            << (p->isUnderground ? ", underground" : "") << ")";
    }
    m_error = out.str();
    return false;
}

void Pilot::frames(int n) {
    for (int i = 0; i < n; ++i) {
        m_session.step();
        if (afterFrame) afterFrame(m_step);
    }
}

bool Pilot::until(const std::function<bool()>& done, float seconds, const std::string& what) {
    // Seconds are counted as 60 frames each and rounded up, so 0.01 s still allows one frame.
    const int limit = static_cast<int>(std::ceil(seconds * 60));
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frames(1);
    }
    // The condition is tested once more after the last frame: a limit of 1 s means 60 frames and
    // up to 61 tests. A condition that holds from the start costs no frame, and on success no
    // frame runs between the passing test and the return.
    return done() || fail("no " + what + " within " + std::to_string(seconds) + " s");
}

void Pilot::key(Key k, bool down) {
    // Only a change of state queues an event. walkTo and moveTo rely on this, as they set their
    // keys again every frame.
    bool& held = m_held[static_cast<size_t>(k)];
    if (held == down) return;
    held = down;
    m_runtime.input().queue(
        engine::InputEvent::ofKey(down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp, k));
}

// The frame between press and release lets the game see the key down, and the one after it
// delivers the release, so that a second tap of the same key is a new press.
void Pilot::tapKey(Key k) {
    key(k, true);
    frames(1);
    key(k, false);
    frames(1);
}

void Pilot::fullJump() {
    key(Key::Space, true);
    // At most 45 frames, or 0.75 s. The first three skip the test for the top, because just after
    // the press the seed may still be grounded and not yet rising.
    for (int i = 0; i < 45; ++i) {
        frames(1);
        PlayerMovement* p = player();
        if (!p || p->isDead || !p->rb || !p->controller) break;
        if (i > 2 && (p->controller->m_Grounded || p->rb->velocity().y <= 0.2f)) break;  // at the top
    }
    key(Key::Space, false);
}

void Pilot::hold(Key k) {
    // The other arrows go up before this one goes down, so a turn from right to left does not
    // leave both held.
    for (Key other : {Key::Left, Key::Right, Key::Up, Key::Down})
        if (other != k) key(other, false);
    key(k, true);
}

void Pilot::releaseAll() {
    for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i)
        if (m_held[i]) key(static_cast<Key>(i), false);
}

// Looked up on each call instead of being kept, so after a scene change the callers get the
// current seed, or null when there is none.
PlayerMovement* Pilot::player() const { return m_runtime.findFirst<PlayerMovement>(); }

engine::SceneObject* Pilot::find(const std::string& path) const { return m_runtime.findPath(path); }

bool Pilot::shown(const std::string& path) const {
    engine::SceneObject* o = find(path);
    return o && o->activeInHierarchy() && !o->isDestroying();
}

engine::Result<engine::Vec2> Pilot::pressPoint(const engine::SceneObject& target) const {
    engine::Renderer* renderer = m_session.renderer();
    engine::UiLayer& ui = m_runtime.systemOrAdd<engine::UiLayer>();
    const engine::UiNode* node = nullptr;
    // The loop has no early exit: if several widgets sit on the target, the last one in the list
    // gives the rectangle.
    for (const engine::UiNode& n : ui.nodes())
        if (&n.widget->object() == &target) node = &n;
    engine::Canvas* canvas = target.getComponentInParent<engine::Canvas>();
    if (!renderer || !node || !canvas) return engine::Error{target.name() + " is not on a canvas on screen"};
    const engine::Resolution2D screen = renderer->screenSize();
    const engine::CanvasView view =
        engine::CanvasView::fit(static_cast<float>(screen.width), static_cast<float>(screen.height),
                                canvas->designSize.x, canvas->designSize.y);
    // The centre is worked out in canvas units and then mapped to the screen: a rectangle at x 100
    // with width 40 is pressed at canvas x 120.
    const engine::Vec2 at =
        view.toScreen(engine::Vec2{node->rect.x + node->rect.w / 2, node->rect.y + node->rect.h / 2});
    // A player can only press what is on top.
    engine::Widget* top = ui.widgetAt(at);
    // Climbs from the topmost widget to its parents, so a label lying on a button still counts as
    // the button when it is a descendant of it.
    for (const engine::SceneObject* o = top ? &top->object() : nullptr; o; o = o->parent())
        if (o == &target) return at;
    return engine::Error{target.name() + " is covered by " + (top ? top->object().name() : "nothing")};
}

bool Pilot::pressAt(engine::SceneObject& target) {
    // Worked out once, so press and release land on the same point even if the target moves in the
    // frame between them.
    engine::Result<engine::Vec2> at = pressPoint(target);
    if (!at) return fail(at.error());
    m_runtime.input().queue(engine::InputEvent::ofPointer(engine::InputEvent::Type::PointerDown, *at));
    frames(1);
    m_runtime.input().queue(engine::InputEvent::ofPointer(engine::InputEvent::Type::PointerUp, *at));
    frames(1);
    return true;
}

bool Pilot::onScreen(const engine::SceneObject* o) const {
    return o && o->activeInHierarchy() && !o->isDestroying() && pressPoint(*o).ok();
}

bool Pilot::click(const std::string& path, float waitSeconds) {
    if (!until([&] { return onScreen(find(path)); }, waitSeconds, path + " on screen")) return false;
    // The path can be looked up again without a null test, as no frame has run since onScreen
    // accepted it.
    return pressAt(*find(path));
}

bool Pilot::walkTo(float x, float tolerance, float seconds, const std::function<bool()>& stop) {
    const int limit = static_cast<int>(std::ceil(seconds * 60));
    float lastX = 0;
    int sinceCheck = 0;
    for (int i = 0; i < limit; ++i) {
        PlayerMovement* p = player();
        if (!p) return fail("no seed in the scene");
        // Tested before the distance. A stop counts as success, which is how the "die" step ends
        // its walk when the seed dies on the way.
        if (stop && stop()) {
            releaseAll();
            return true;
        }
        const float dx = x - p->object().position().x;
        if (std::abs(dx) <= tolerance) {
            releaseAll();
            return true;
        }
        // The side is chosen anew each frame, so an overshoot is walked back: with x 5 and
        // tolerance 0.3, a seed at 5.5 gets Left.
        hold(dx > 0 ? Key::Right : Key::Left);
        // Held against something for a quarter of a second on the ground: jump over it.
        if (++sinceCheck >= 15) {
            const float now = p->object().position().x;
            CharacterController2D* c = p->controller.get();
            // The direction key stays down through the jump. The frames played inside fullJump are
            // not counted by i, so a walk with jumps can last longer than the given seconds.
            if (std::abs(now - lastX) < 0.05f && c && c->m_Grounded && !p->isDead) fullJump();
            lastX = now;
            sinceCheck = 0;
        }
        frames(1);
    }
    releaseAll();
    return fail("did not reach x " + std::to_string(x));
}

bool Pilot::moveTo(engine::Vec2 target, float tolerance, float seconds, const std::function<bool()>& stop) {
    const int limit = static_cast<int>(std::ceil(seconds * 60));
    for (int i = 0; i < limit; ++i) {
        PlayerMovement* p = player();
        if (!p) return fail("no seed in the scene");
        if (stop && stop()) {
            releaseAll();
            return true;
        }
        const engine::Vec3 at = p->object().position();
        const float dx = target.x - at.x, dy = target.y - at.y;
        if (std::hypot(dx, dy) <= tolerance) {
            releaseAll();
            return true;
        }
        // Each axis lets go at half the tolerance. With 0.2, an offset of (0.3, 0.05) presses
        // Right alone. When both axes are within 0.1 the distance is at most about 0.14, which
        // already counts as arrived, so the seed is not left short of the target with no key held.
        const float dead = tolerance * 0.5f;
        key(Key::Right, dx > dead);
        key(Key::Left, dx < -dead);
        key(Key::Up, dy > dead);
        key(Key::Down, dy < -dead);
        frames(1);
    }
    releaseAll();
    return fail("did not reach (" + std::to_string(target.x) + ", " + std::to_string(target.y) + ")");
}

bool Pilot::respawnByTap() {
    if (!click(kGameOverPanel, 8)) return false;
    return until([&] { return player() && !player()->isDead; }, 1, "respawn after the tap");
}

bool Pilot::respawnByKeys(const std::string& spawnPoint, int look) {
    // As a player does: the narration read first (the panel comes at 3 s), then R.
    if (!until([&] { return player() && player()->isFullyDead && shown(kGameOverPanel); }, 8, "game-over panel"))
        return false;
    frames(30);
    tapKey(Key::R);
    PlayerMovement* p = player();
    // tapKey has already played two frames, so the choice must be open by now. Without this test
    // the arrows and Space below would act on the seed in normal play.
    if (!p->isSelectingSpawnPoint) return fail("R did not start the spawn choice");
    // Looking around first: `look` points one way, then as many back, half a second each.
    for (Key k : {Key::Right, Key::Left})
        for (int i = 0; i < look; ++i) {
            tapKey(k);
            frames(30);
        }
    if (!spawnPoint.empty()) {
        auto selected = [&] {
            auto& open = p->activePositions;
            const auto i = static_cast<size_t>(p->currentSpawnPoint);
            // The range test comes first and also covers a negative index, which the cast turns
            // into a very large one.
            return i < open.size() && open[i] && open[i]->name() == spawnPoint;
        };
        for (size_t n = 0; !selected(); ++n) {
            // Allows one tap more than there are open points, four for three of them, so each can
            // come up once before the name is given up.
            if (n > p->activePositions.size()) return fail("the spawn point " + spawnPoint + " is not open");
            tapKey(Key::Right);
        }
        frames(30);  // the camera shows the choice
    }
    tapKey(Key::Space);
    return until([&] { return player() && !player()->isDead; }, 1, "respawn after Space");
}

bool Pilot::watchAdvertisement() {
    // Looked up on every call, because the card appears and goes away while the waits run. Null
    // means that no card is up.
    auto card = [&]() -> engine::TestAdCard* {
        engine::SceneObject* o = m_runtime.findObject("TestAdvertisement");
        return o ? o->getComponent<engine::TestAdCard>() : nullptr;
    };
    // The next wait takes its limit from the card's videoSeconds, so a card has to exist before it
    // starts.
    if (!until([&] { return card() != nullptr; }, 10, "test advertisement")) return false;
    // Watched to its end, then closed as the card offers.
    if (!until(
            [&] { return card() && card()->done() && card()->closeButton && card()->closeButton->activeInHierarchy(); },
            card()->def.videoSeconds + 5, "end of the advertisement"))
        return false;
    if (!pressAt(*card()->closeButton)) return false;
    return until([&] { return card() == nullptr; }, 2, "closed advertisement");
}

bool Pilot::run(const Step& step) {
    const nlohmann::json& a = *step.args;
    const std::string& k = step.kind;
    if (k == "click") return click(text(a, "target"), number(a, "within", 10));
    if (k == "popupYes") {
        // Null as long as any link from the popup to its button is missing. onScreen takes null as
        // false, so the wait goes on.
        auto yes = [&]() -> engine::SceneObject* {
            PopupDialogue* popups = PopupDialogue::CachedInstance();
            engine::SceneObject* popup = popups ? popups->lastPopup() : nullptr;
            PopupDialogue* dialog = popup ? popup->getComponent<PopupDialogue>() : nullptr;
            return dialog && dialog->yesButton ? &dialog->yesButton->object() : nullptr;
        };
        if (!until([&] { return onScreen(yes()); }, 5, "popup")) return false;
        return pressAt(*yes());
    }
    if (k == "waitScene") {
        const int index = a["index"].get<int>();
        return until([&] { return m_runtime.activeSceneIndex() == index; }, number(a, "within", 10),
                     "scene " + std::to_string(index));
    }
    if (k == "wait") {
        // Rounded to the nearest frame: 0.5 s is 30 frames.
        frames(static_cast<int>(std::lround(number(a, "seconds", 0) * 60)));
        return true;
    }
    if (k == "key") {
        const Key key = engine::keyFromName(text(a, "key"));
        const int heldFrames = static_cast<int>(std::lround(number(a, "seconds", 0) * 60));
        this->key(key, true);
        // Without "seconds" the key is still held for one frame, as a press and release queued
        // together would leave no frame with it down.
        frames(std::max(1, heldFrames));
        this->key(key, false);
        frames(1);
        return true;
    }
    if (k == "walkTo") return walkTo(number(a, "x", 0), number(a, "tolerance", 0.3f), number(a, "within", 30), {});
    if (k == "jump") {
        // From the ground only. With a direction the seed runs that way, from `fromX` on when
        // given (a run-up: the seed keeps its speed through the air), and lets go over
        // `towardX`; the step ends once it has landed.
        auto grounded = [&] { return player() && player()->controller && player()->controller->m_Grounded; };
        // Landed, not landing: a jump pressed while the seed still falls loses that speed.
        auto standing = [&] { return grounded() && player()->rb && player()->rb->velocity().y > -1.0f; };
        if (!until(standing, 3, "ground to jump from")) return false;
        const float here = player()->object().position().x;
        // NAN marks a coordinate that was not given, since any ordinary number, 0 included, is a
        // possible x.
        const float toward = number(a, "towardX", NAN);
        const std::string direction =
            text(a, "direction", std::isnan(toward) ? "" : (toward > here ? "right" : "left"));
        // A given "direction" wins over the side worked out from towardX: from x 10, a towardX of
        // 14 alone means right.
        const bool right = direction == "right";
        if (!direction.empty()) hold(right ? Key::Right : Key::Left);
        const float from = number(a, "fromX", NAN);
        if (!std::isnan(from) && !until(
                                     [&] {
                                         return right ? player()->object().position().x >= from
                                                      : player()->object().position().x <= from;
                                     },
                                     5, "run-up to x " + std::to_string(from)))
            return false;
        // No steering in the air: take off at nearly the walking speed (a landing's friction
        // slows the seed down for a moment).
        if (!direction.empty()) {
            PlayerMovement* p = player();
            // The speed the seed is expected to walk at: a runSpeed of 40 with a step of 0.02 s
            // would give 8, and the wait would end at 7.2. It also ends after 30 frames or when
            // the seed no longer stands, so a blocked seed still gets to jump.
            const float walking = p->runSpeed * 10 * m_runtime.clock().fixedDeltaTime();
            for (int i = 0; i < 30 && standing() && std::abs(p->rb->velocity().x) < 0.9f * walking; ++i) frames(1);
        }
        // Held while the seed rises, as a player holds it for a full jump (an early release
        // cuts the jump short).
        key(Key::Space, true);
        frames(1);
        // The landing wait ends as soon as the seed is grounded, so starting it before take-off
        // would report a landing at once.
        for (int i = 0; i < 20 && grounded(); ++i) frames(1);  // off the ground first
        const bool landed = until(
            [&] {
                // This condition also steers, once per frame. Repeated releases do nothing,
                // because key ignores an unchanged state.
                if (player()->rb && player()->rb->velocity().y <= 0.2f) key(Key::Space, false);
                const float at = player()->object().position().x;
                // Past towardX everything is let go, Space included, even if the seed is still
                // rising.
                if (!std::isnan(toward) && (right ? at >= toward : at <= toward)) releaseAll();
                // Death ends the wait as well, and the step then counts as done.
                return grounded() || player()->isDead;
            },
            number(a, "within", 3), "landing");
        releaseAll();
        return landed;
    }
    if (k == "moveTo")
        return moveTo({number(a, "x", 0), number(a, "y", 0)}, number(a, "tolerance", 0.2f), number(a, "within", 30),
                      {});
    if (k == "tunnel") {
        const bool down = text(a, "direction") == "down";
        PlayerMovement* p = player();
        if (!p) return fail("no seed in the scene");
        // A seed already on the wanted side would satisfy the wait below without any passage, so
        // that is reported as a failure.
        if (p->isUnderground == down) return fail(std::string("already ") + (down ? "underground" : "above ground"));
        key(down ? Key::Down : Key::Up, true);
        const bool ok = until([&] { return player()->isUnderground == down; }, number(a, "within", 3), "passage");
        releaseAll();
        // Delivers the release before the next step begins, whether or not the passage worked.
        frames(1);
        return ok;
    }
    if (k == "die") {
        engine::SceneObject* hazard = find(text(a, "hazard"));
        if (!hazard || !hazard->activeInHierarchy()) return fail("no hazard " + text(a, "hazard"));
        const engine::Vec3 at = hazard->position();
        // The route can aim beside the hazard's own position by giving x, y or both.
        const float x = number(a, "x", at.x), y = number(a, "y", at.y);
        auto dead = [&] { return player() && player()->isDead; };
        const float within = number(a, "within", 30);
        // Underground the seed is steered on both axes; above ground only x is walked to and y is
        // not used. Dying on the way ends either one as a success.
        const bool ok =
            player() && player()->isUnderground ? moveTo({x, y}, 0.05f, within, dead) : walkTo(x, 0.05f, within, dead);
        if (!ok) return false;
        // Some hazards come to the seed: stay (or hop, when asked) until it happens.
        const bool hop = a.value("hop", false);
        if (!until(
                [&] {
                    // A hop plays its own frames inside the condition, so a hopping wait can last
                    // longer than "wait" says.
                    if (hop && !dead() && player()->controller && player()->controller->m_Grounded) fullJump();
                    return dead();
                },
                number(a, "wait", 10), "death at " + text(a, "hazard")))
            return false;
        releaseAll();
        return true;
    }
    if (k == "respawn") {
        const std::string by = text(a, "by");
        if (by == "tap") return respawnByTap();
        if (by == "keys") return respawnByKeys(text(a, "spawn"), static_cast<int>(number(a, "look", 0)));
        // parse checks only that "by" is present, so an unknown value is reported here, when the
        // step is played.
        return fail("respawn by '" + by + "': tap or keys");
    }
    if (k == "watchAd") return watchAdvertisement();
    return fail("unknown step");
}

}  // namespace journey
