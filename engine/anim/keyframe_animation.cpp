#include "engine/anim/keyframe_animation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/field.h"
#include "engine/content/scene_call.h"
#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/render/drawable.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace engine {

namespace {

constexpr Range kKeyTimeRange{0, 3600};
constexpr Range kOffsetRange{-10000, 10000};
constexpr Range kScaleRange{-1000, 1000};
constexpr Range kDegrees{-1e5, 1e5};
constexpr size_t kMaxKeys = 256;

Status readKeys(KeyframeAnimation& anim, const nlohmann::json& j, ReferenceResolver&) {
    static const char* kind = "a list of keys {time, position, rotation, scale}";
    std::vector<KeyframeAnimation::Key> keys;
    KeyframeAnimation::Key last;
    Status listed = read::list(
        j, kMaxKeys, kind,
        [&](const nlohmann::json& kj, size_t i) -> Status {
            KeyframeAnimation::Key k = last;  // what a key leaves out stays as it was
            bool hasTime = false;
            Status parsed = read::members(kj, kind, {"time", "position", "rotation", "scale"},
                                          [&](const std::string& key, const nlohmann::json& v) {
                                              if (key == "time") {
                                                  hasTime = true;
                                                  return read::into(k.time, read::number(v, kKeyTimeRange));
                                              }
                                              if (key == "position")
                                                  return read::into(k.position, read::vec2(v, kOffsetRange));
                                              if (key == "rotation")
                                                  return read::into(k.rotation, read::number(v, kDegrees));
                                              return read::into(k.scale, read::vec2(v, kScaleRange));
                                          });
            if (!parsed) return parsed;
            if (!hasTime) return Error{"a key needs a \"time\""};
            if (i == 0 && k.time != 0) return Error{"the first key is at time 0"};
            if (i > 0 && !(k.time > last.time)) return Error{"key times must rise"};
            keys.push_back(k);
            last = k;
            return {};
        },
        "key");
    if (!listed) return listed;
    if (keys.size() < 2) return Error{"a motion needs at least two keys"};
    anim.keys = std::move(keys);
    return {};
}

// The calls are scene calls (scene_call.h) with a time each.
Status readCalls(KeyframeAnimation& anim, const nlohmann::json& j, ReferenceResolver& r) {
    static const char* kind = "a list of calls {time, target, call, argument}";
    if (!r.deferred || !r.registry) return Error{"calls can only be wired while a file loads"};
    struct Pending {
        float time = 0;
        bool hasTime = false;
        SceneCall call;
    };
    std::vector<Pending> pending(read::listSize(j));
    Status listed = read::list(
        j, kMaxKeys, kind,
        [&](const nlohmann::json& cj, size_t i) -> Status {
            Pending& c = pending[i];
            Status parsed = read::members(cj, kind, {"time", "target", "call", "argument"},
                                          [&](const std::string& key, const nlohmann::json& v) {
                                              if (key != "time") return read::sceneCallMember(key, v, c.call);
                                              c.hasTime = true;
                                              return read::into(c.time, read::number(v, kKeyTimeRange));
                                          });
            if (!parsed) return parsed;
            if (!c.hasTime || !c.call.hasTarget || !c.call.hasCall) return Error{read::expect(kind, cj)};
            return {};
        },
        "call");
    if (!listed) return listed;
    // Slots are sized up front: each deferred binding writes into its own.
    anim.calls.assign(pending.size(), {});
    for (size_t i = 0; i < pending.size(); ++i) {
        anim.calls[i].time = pending[i].time;
        bindSceneCallLater(r, anim.calls[i].run, "call " + std::to_string(i) + ": ", std::move(pending[i].call));
    }
    return {};
}

}  // namespace

void KeyframeAnimation::fields(Fields<KeyframeAnimation>& f) {
    f.field("loop", &KeyframeAnimation::loop)
        .field("smooth", &KeyframeAnimation::smooth)
        .custom("keys", "a list of keys {time, position, rotation, scale}", readKeys)
        .custom("calls", "a list of calls {time, target, call, argument}", readCalls);
}

KeyframeAnimation::Key KeyframeAnimation::sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front();
    if (t >= keys.back().time) return keys.back();
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    float u = (t - a.time) / (b.time - a.time);
    if (smooth) u = u * u * (3 - 2 * u);
    Key k;
    k.time = t;
    k.position = a.position + (b.position - a.position) * u;
    k.rotation = a.rotation + (b.rotation - a.rotation) * u;
    k.scale = a.scale + (b.scale - a.scale) * u;
    return k;
}

void KeyframeAnimation::fire(float after, float upTo) {
    // In the order of their times, whatever their order in the file; one step may pass several.
    std::vector<const Call*> due;
    for (auto& c : calls)
        if (c.time > after && c.time <= upTo && c.run) due.push_back(&c);
    std::stable_sort(due.begin(), due.end(), [](const Call* a, const Call* b) { return a->time < b->time; });
    for (const Call* c : due) c->run();
}

void KeyframeAnimation::advance(float dt) {
    const float len = length();
    if (m_finished || len <= 0) return;
    // The first advance also fires the calls at time 0.
    float from = m_begun ? m_time : -1.0f;
    m_begun = true;
    float to = m_time + std::max(dt, 0.0f);
    if (loop) {
        while (to >= len) {
            fire(from, len);
            from = -1.0f;  // the next round starts with its calls at 0
            to -= len;
        }
        fire(from, to);
        m_time = to;
    } else {
        fire(from, std::min(to, len));
        m_time = std::min(to, len);
        m_finished = to >= len;
    }
    apply(sample(m_time));
}

void KeyframeAnimation::apply(const Key& k) {
    SceneObject& o = object();
    o.setLocalPosition({m_basePosition.x + k.position.x, m_basePosition.y + k.position.y, m_basePosition.z});
    o.setLocalRotation(m_baseRotation + k.rotation);
    o.setLocalScale({m_baseScale.x * k.scale.x, m_baseScale.y * k.scale.y, m_baseScale.z});
}

void KeyframeAnimation::onStart() {
    SceneObject& o = object();
    m_basePosition = o.localPosition();
    m_baseRotation = o.localRotation();
    m_baseScale = o.localScale();
    if (!keys.empty()) apply(sample(0));
}

void KeyframeAnimation::catchUp(double seconds) {
    const float len = length();
    if (loop && len > 0 && seconds > len) {
        // Whole rounds nobody saw: their calls would only repeat those of the last round.
        m_time = static_cast<float>(std::fmod(static_cast<double>(m_time) + (seconds - len), static_cast<double>(len)));
        m_begun = true;
        seconds = len;
    }
    advance(static_cast<float>(seconds));
}

float KeyframeAnimation::reach() const {
    SceneObject& o = object();
    float offset = 0, grows = 0;
    for (const Key& k : keys) {
        offset = std::max(offset, k.position.length());
        grows = std::max({grows, std::fabs(k.scale.x), std::fabs(k.scale.y)});
    }
    if (SceneObject* parent = o.parent()) {
        const Vec3 s = parent->lossyScale();
        offset *= std::max(std::fabs(s.x), std::fabs(s.y));
    }
    const Key now = sample(m_time);
    const float scaleNow = std::max(std::fabs(now.scale.x), std::fabs(now.scale.y));
    if (scaleNow < 1e-3f) return -1;  // shrunk to a speck: what it draws cannot be told
    // What it and its children draw now (switched-off parts too: a call may switch one on),
    // as a radius around its position that any turn keeps, grown to its largest scale.
    const Vec2 at = o.position().xy();
    float radius = 0;
    bool unknown = false;
    auto visit = [&](auto& self, const SceneObject& node) -> void {
        for (auto& c : node.components())
            if (auto* d = dynamic_cast<const Drawable*>(c.get())) {
                Aabb b;
                if (!d->worldBounds(b)) {
                    unknown = true;
                    return;
                }
                if (b.empty()) continue;
                const float dx = std::max(std::fabs(b.min.x - at.x), std::fabs(b.max.x - at.x));
                const float dy = std::max(std::fabs(b.min.y - at.y), std::fabs(b.max.y - at.y));
                radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
            }
        for (auto& ch : node.children()) self(self, *ch);
    };
    visit(visit, o);
    if (unknown) return -1;
    // Anywhere along its motion from wherever it stands now: twice the farthest offset.
    return 2 * offset + radius * std::max(1.0f, grows / scaleNow);
}

void KeyframeAnimation::rest() {
    Renderer* r = runtime().system<Renderer>();
    if (!r) return;
    const Vec2 at = object().position().xy();
    // A motion with calls stays awake as far as a sound is heard (half a view beyond the near
    // zone), so what it plays on waking starts where it cannot be heard yet.
    const Vec2 half = r->viewHalfSize();
    const float heard = calls.empty() ? 0.0f : std::max(half.x, half.y);
    // The motion alone first: most motions near a view are found so without a look at what they draw.
    float offset = 0;
    for (const Key& k : keys) offset = std::max(offset, k.position.length());
    if (r->nearView(Aabb{at, at}.expanded({2 * offset + heard, 2 * offset + heard}))) return;
    float reach = this->reach();
    if (reach < 0) return;
    reach += heard;
    if (r->nearView(Aabb{at, at}.expanded({reach, reach}))) return;
    m_resting = true;
    m_restedAt = runtime().clock().time();
    m_watch = r->watchNearView(object(), reach, [this] {
        m_watch = 0;
        m_resting = false;
        m_owed += runtime().clock().time() - m_restedAt;
        resumeFrameSteps();
    });
    Component::onFrame();  // no frame steps until the watch wakes it
}

void KeyframeAnimation::onEnable() {
    resumeFrameSteps();  // it may have been disabled while resting
    // Spread by place, not by some shared counter, so every run checks on the same frames.
    const Vec2 p = object().position().xy();
    m_checkPhase = static_cast<uint64_t>(static_cast<int64_t>(std::floor(p.x * 7.0f + p.y * 13.0f))) % kRestCheckFrames;
}

void KeyframeAnimation::onDisable() {
    if (m_watch)
        if (Renderer* r = runtime().system<Renderer>()) r->unwatchNearView(m_watch);
    m_watch = 0;
    if (m_resting) {
        // Time stands still for a disabled motion: what it rested until now is still owed.
        m_owed += runtime().clock().time() - m_restedAt;
        m_resting = false;
    }
}

void KeyframeAnimation::onFrame() {
    const double dt = runtime().clock().deltaTime();
    if (m_owed > 0) {
        catchUp(m_owed + dt);
        m_owed = 0;
    } else {
        advance(static_cast<float>(dt));
    }
    if (m_finished) {
        Component::onFrame();  // nothing more to do, ever
        return;
    }
    if ((runtime().clock().frameCount() + m_checkPhase) % kRestCheckFrames == 0) rest();
}

void registerKeyframeAnimationComponents(ComponentRegistry& registry) {
    registry.add<KeyframeAnimation>("KeyframeAnimation");
}

}  // namespace engine
