/*
 * Plays the game scene headlessly on input drawn from one seeded generator and stops at the first
 * broken rule. launch builds a runtime and loads the scene; play then repeats feed, one frame, a
 * look for a quit or a scene change, and check, with backOut taking over when a modal has stayed
 * up too long. Failures travel up as an optional string, nullopt meaning that nothing broke. The
 * held keys and pointer counters mirror what the runtime's input has down, so code that drops them
 * must release them there or discard that runtime.
 */
#include "tests/support/random_player.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "game/save/plant_manager.h"
#include "game/ui/modal_pause.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"

using namespace game;

using namespace engine;

namespace testing_support {

namespace {

// Every key the game reads but the window-mode ones (B, C, Escape only change the window);
// Right more often, so that the seed gets on along the world.
const Key kKeys[] = {Key::Left, Key::Right, Key::Right, Key::Right, Key::Up, Key::Down, Key::Space,
                     Key::A,    Key::D,     Key::W,     Key::S,     Key::R,  Key::Y,    Key::L};
const char* const kPlantNames[] = {"Grass", "Blossom", "Lotus", "Wheat", "Root", "Fern", "CliffVine", "Flower"};
// An eighth of the design size: every draw goes through the renderer as at any size, and nobody
// looks at the pixels (drawing was most of a frame's cost at a quarter). The presses land at the
// same fractions of the screen, so a seed plays the same game at either size.
constexpr int kScreenWidth = 167, kScreenHeight = 94;
constexpr uint64_t kModalBackOutAfter = 60 * 60;  // frames a modal stays up before the player backs out
constexpr int kBackOutPresses = 8;

}  // namespace

// Counts the edges crossed by a ray from `p` towards larger x, each crossing flipping the answer.
// The first comparison passes only edges with ends on different sides of p.y, so the division is
// never by zero. Starting j at the last point closes the outline; an empty one runs no iteration
// and gives false.
bool insideOutline(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

// Every random choice comes from m_rng in a fixed order, so adding, removing or reordering a draw
// changes the game that a seed plays. The standard leaves the distributions' algorithms to the
// library, so another standard library may play a seed differently.
RandomPlayer::RandomPlayer(uint64_t seed, bool grown) : m_seed(seed), m_rng(seed) {
    launch(nullptr);
    if (!grown) return;
    // "Root" short-circuits the test and takes no draw; each of the others takes one, with even
    // odds.
    for (KilledByItToSpawn* h : (*m_rt)->findAll<KilledByItToSpawn>(true))
        if (h->plantName == "Root" || std::uniform_int_distribution<int>(0, 1)(m_rng)) h->trigger();
    m_rt->frames(2);
    // The seed starts at one of the open spawn points, as after a respawn there.
    std::vector<SceneObject*> open;
    if (SceneObject* spawns = (*m_rt)->findObject("SpawnPoints"))
        for (auto& c : spawns->children())
            if (c->activeInHierarchy()) open.push_back(c.get());
    if (SceneObject* seed = (*m_rt)->findObject("Seed"); seed && !open.empty()) {
        const Vec3 at = open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(m_rng)]->position();
        seed->setPosition({at.x, at.y, seed->position().z});
    }
    m_rt->frames(1);
}

// The saved files are copied in before the scene loads, so that it starts with them in place. Only
// regular files at the top level are taken, not subdirectories.
void RandomPlayer::launch(const TempDir* from) {
    m_rt = std::make_unique<TestRuntime>();
    if (from)
        for (const auto& f : std::filesystem::directory_iterator(from->path()))
            if (f.is_regular_file()) std::filesystem::copy_file(f.path(), m_rt->dataDir.path() / f.path().filename());
    m_renderer = (*m_rt)->addSystem<Renderer>(**m_rt, std::make_unique<OffscreenBackend>(kScreenWidth, kScreenHeight));
    (*m_rt)->loadSceneNow(1);
    m_rt->frames(1);
    // Cleared first, so that a scene without the walls leaves the outline empty, which turns the
    // tunnel test in check off, rather than keeping the last runtime's.
    m_tunnels.clear();
    if (SceneObject* walls = (*m_rt)->findPath("World/Tunnels/Walls"))
        if (auto* edges = walls->getComponent<EdgeCollider>()) m_tunnels = edges->points();
}

// The held keys are forgotten without a release because their input goes away with the old
// runtime. m_maxProgress and m_grown are kept on purpose: check measures the restarted game
// against them.
std::optional<std::string> RandomPlayer::relaunch() {
    ++m_relaunches;
    m_keys.clear();
    m_pointerLeft = 0;
    // `old` keeps the log capture and the data directory alive until this function returns; only
    // the Runtime inside it is destroyed next. So the shutdown's error lines can still be read and
    // its files copied.
    std::unique_ptr<TestRuntime> old = std::move(m_rt);
    old->runtime.reset();  // shut down as a quitting program does: what is left is written
    if (auto broken = errorLine(*old)) return broken;
    launch(&old->dataDir);
    m_wasDead = false;
    m_modalOpen = false;
    return std::nullopt;
}

std::string RandomPlayer::failure(const std::string& what) const {
    return "random player, seed " + std::to_string(m_seed) + ", frame " + std::to_string(m_frame) + ": " + what;
}

std::optional<std::string> RandomPlayer::errorLine(const TestRuntime& rt) const {
    for (const LogLine& line : rt.logs.lines())
        if (line.level == LogLevel::Error) return failure("error line: " + line.text);
    return std::nullopt;
}

void RandomPlayer::pressPointerSomewhere() {
    std::uniform_real_distribution<float> x(0, kScreenWidth), y(0, kScreenHeight);
    // Braces evaluate left to right, so x is always drawn before y; as function arguments the
    // order would be unspecified and a seed might not replay.
    const Vec2 at{x(m_rng), y(m_rng)};
    m_pointerAt = at;
    // Mostly taps; sometimes a long press, sometimes a drag (a page corner, the joystick).
    std::uniform_int_distribution<int> kind(0, 9);
    // 0 to 5 is a tap of 1 to 6 frames, 6 and 7 a long press in place, 8 and 9 a long press that
    // drags to a second random point.
    const int k = kind(m_rng);
    m_pointerLeft =
        k < 6 ? std::uniform_int_distribution<int>(1, 6)(m_rng) : std::uniform_int_distribution<int>(20, 240)(m_rng);
    m_pointerTo = k >= 8 ? Vec2{x(m_rng), y(m_rng)} : at;
    (*m_rt)->input().pressPointer(at);
}

// Runs once before each frame of play. Releases come before new presses, so a key pressed with
// length 1 is down for exactly one frame: the next call counts it to 0 and lets it go.
void RandomPlayer::feed() {
    Input& in = (*m_rt)->input();
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (--it->framesLeft <= 0) {
            in.releaseKey(it->key);
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pointerLeft > 0) {
        if (--m_pointerLeft == 0) {
            in.releasePointer(m_pointerTo);
        } else if (m_pointerTo.x != m_pointerAt.x || m_pointerTo.y != m_pointerAt.y) {
            // Covers a tenth of the remaining way each frame: over a distance of 100 it stands at
            // 10, 19, then 27.1. It never quite arrives, so the release is given m_pointerTo
            // itself.
            m_pointerAt = m_pointerAt + (m_pointerTo - m_pointerAt) * 0.1f;
            in.movePointer(m_pointerAt);
        }
    }
    if (m_idleLeft > 0) {
        --m_idleLeft;
    } else {
        // Per frame, 0 and 1 start an idle spell, 2 to 59 press a key and 60 to 71 the pointer. A
        // refused case falls through: a 1 with a key held tries a key, and a 30 with three keys
        // held tries the pointer.
        std::uniform_int_distribution<int> roll(0, 999);
        const int r = roll(m_rng);
        if (r < 2 && m_keys.empty() && m_pointerLeft == 0) {
            m_idleLeft = std::uniform_int_distribution<int>(60, 60 * 12)(m_rng);  // a player who looks on
        } else if (r < 60 && m_keys.size() < 3) {
            const Key key = kKeys[std::uniform_int_distribution<size_t>(0, std::size(kKeys) - 1)(m_rng)];
            // A key already down is skipped, so m_keys holds each key once and its first release
            // is its only one.
            if (std::none_of(m_keys.begin(), m_keys.end(), [&](const Held& h) { return h.key == key; })) {
                const bool tap = roll(m_rng) < 500;
                const int length = tap ? std::uniform_int_distribution<int>(1, 5)(m_rng)
                                       : std::uniform_int_distribution<int>(10, 240)(m_rng);
                in.pressKey(key);
                m_keys.push_back({key, length});
            }
        } else if (r < 72 && m_pointerLeft == 0) {
            pressPointerSomewhere();
        }
    }
}

std::optional<std::string> RandomPlayer::check() {
    if (auto broken = errorLine(*m_rt)) return broken;
    // Each line is judged once; the next check sees only what was logged since.
    m_rt->logs.clear();

    PlantManager* plants = PlantManager::CachedInstance();
    if (plants) {
        if (plants->currentProgress() < m_maxProgress)
            return failure("progress fell from " + std::to_string(m_maxProgress) + " to " +
                           std::to_string(plants->currentProgress()));
        m_maxProgress = plants->currentProgress();
        for (const char* name : kPlantNames) {
            const bool grown = plants->isPlantUnlocked(name);
            if (grown) m_grown.insert(name);
            else if (m_grown.count(name)) return failure(std::string("the grown plant ") + name + " was lost");
        }
    }

    const size_t modals = (*m_rt)->systemOrAdd<ModalPause>().openCount();
    const float scale = (*m_rt)->clock().timeScale();
    if (modals == 0 && scale != 1) return failure("no modal is open, yet the time scale is " + std::to_string(scale));
    // Stamped only when the count leaves zero, so one modal replacing another between checks
    // continues the same wait.
    if (modals > 0 && !m_modalOpen) m_modalSince = m_frame;
    m_modalOpen = modals > 0;

    SceneObject* seed = (*m_rt)->findObject("Seed");
    PlayerMovement* player = seed ? seed->getComponent<PlayerMovement>() : nullptr;
    if (!player) return failure("no seed in the game scene");
    if (player->isDead && !m_wasDead) ++m_deaths;
    m_wasDead = player->isDead;
    const Vec2 at = seed->position().xy();
    // The finite test is needed because NaN fails every comparison and would pass the range
    // limits.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || at.x < -22 || at.x > 156 || at.y < -19 || at.y > 40)
        return failure("the seed is out of the world at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
    m_framesUnderground += player->isUnderground;
    if (player->isUnderground && !m_tunnels.empty() && !insideOutline(m_tunnels, at))
        return failure("the seed left the tunnels at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
    return std::nullopt;
}

std::optional<std::string> RandomPlayer::play(uint64_t frames) {
    for (const uint64_t end = m_frame + frames; m_frame < end;) {
        feed();
        m_rt->frames(1);
        ++m_frame;
        // Exit, or Yes to the quit question: the program ends and is started again.
        if ((*m_rt)->quitRequested()) {
            if (auto broken = relaunch()) return broken;
        } else if ((*m_rt)->activeSceneIndex() != 1) {
            // Back to Menu: the player continues at once (the title is not what is played here).
            ++m_returns;
            // The runtime and its input outlive the scene change, so what is down must be released
            // here before it is forgotten, or it would stay pressed.
            for (auto& h : m_keys) (*m_rt)->input().releaseKey(h.key);
            m_keys.clear();
            if (m_pointerLeft > 0) (*m_rt)->input().releasePointer(m_pointerTo);
            m_pointerLeft = 0;
            if (!(*m_rt)->loadSceneNow(1)) return failure("the game scene did not load again");
            m_rt->frames(1);
            m_wasDead = false;
        }
        if (auto broken = check()) return broken;
        if (m_modalOpen && m_frame - m_modalSince >= kModalBackOutAfter)
            if (auto broken = backOut()) return broken;
    }
    return std::nullopt;
}

// feed does not run in here, so random input cannot reopen what B closes; that is also why
// everything held is let go first.
std::optional<std::string> RandomPlayer::backOut() {
    Input& in = (*m_rt)->input();
    for (auto& h : m_keys) in.releaseKey(h.key);
    m_keys.clear();
    if (m_pointerLeft > 0) in.releasePointer(m_pointerTo);
    m_pointerLeft = 0;
    ++m_backOuts;
    ModalPause& modals = (*m_rt)->systemOrAdd<ModalPause>();
    for (int i = 0; i < kBackOutPresses && modals.openCount() > 0; ++i) {
        in.pressPad(PadButton::B);
        m_rt->frames(1);
        in.releasePad(PadButton::B);
        m_rt->frames(5);
        // The 1 and 5 frames above bypass play's own counting. Eight presses add up to 48 frames,
        // which is how far play can overshoot its end.
        m_frame += 6;
        if (auto broken = check()) return broken;
    }
    if (modals.openCount() > 0)
        return failure(std::to_string(modals.openCount()) + " modal(s) still open after " +
                       std::to_string(kBackOutPresses) + " presses of B");
    m_modalOpen = false;
    return std::nullopt;
}

}  // namespace testing_support
