/*
 * Keeps the scene hierarchy consistent: ownership by parent or runtime, the effective active state
 * and cached world transforms. A change of activity or parent runs down the subtree through
 * refreshActive, which tells the runtime about each object whose effective state flips. A
 * transform change only marks the subtree dirty; the next read of a world value recomputes it,
 * pulling in the parents' values first. Watched objects are also put on the runtime's moved lists,
 * which it shares with this class.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

SceneObject::SceneObject(Runtime& runtime, std::string name) : m_runtime(&runtime), m_name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then our components, so nothing outlives what it belongs to.
    m_children.clear();
    m_components.clear();
}

// Only the root's flag counts: a flag set on a child has no effect while it has a parent.
bool SceneObject::persistent() const {
    const SceneObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o->m_persistent;
}

void SceneObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    refreshActive(m_parent ? m_parent->m_activeInHierarchy : true);
}

// Hooks run only when the effective state flips, and parents before children. The flag is stored
// before the hook, so code called from it sees the new state, and the children are given the
// member rather than the local, since a hook may have changed it again.
void SceneObject::refreshActive(bool parentActive) {
    bool now = m_inWorld && m_activeSelf && parentActive && !m_destroying;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        if (now) m_runtime->objectEnteredActive(*this);
        else m_runtime->objectLeftActive(*this);
    }
    // Children may have been added or removed by the hooks above; index each time.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->refreshActive(m_activeInHierarchy);
}

void SceneObject::setParent(SceneObject* parent) {
    if (parent == m_parent || parent == this) return;
    for (SceneObject* p = parent; p; p = p->m_parent)
        if (p == this) return;  // would make a cycle
    std::unique_ptr<SceneObject> self;
    auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == this; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    };
    // The owning pointer moves between lists, so the object is never destroyed on the way. An
    // object found in neither list stays where it was.
    take(m_parent ? m_parent->m_children : m_runtime->m_roots);
    if (!self) return;
    m_parent = parent;
    (parent ? parent->m_children : m_runtime->m_roots).push_back(std::move(self));
    transformChanged();  // the local transform stays; the world one follows the new parent
    refreshActive(parent ? parent->m_activeInHierarchy : true);
}

// An empty path gives this object itself. Each part takes the first live match and never
// backtracks: with two children named A, "A/B" searches only the first.
SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto& c : cur->m_children)
            if (!c->m_destroying && c->m_name == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    std::string p = m_name;
    for (const SceneObject* o = m_parent; o; o = o->m_parent) p = o->m_name + "/" + p;
    return p;
}

void SceneObject::updateWorld() const {
    float r = m_localRotation * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    // Two columns, then the translation. Rotated 90 degrees with scale (2, 1) this starts 0, 2,
    // -1, 0, so local (1, 0) lands at (0, 2) from the position.
    const float l[6] = {c * m_localScale.x, s * m_localScale.x, -s * m_localScale.y,
                        c * m_localScale.y, m_localPosition.x,  m_localPosition.y};
    WorldTransform& w = m_world;
    if (!m_parent) {
        std::copy(l, l + 6, w.matrix);
        w.position = m_localPosition;
        w.rotation = m_localRotation;
        w.scale = m_localScale;
    } else {
        const WorldTransform& p = m_parent->world();
        const float* m = p.matrix;
        w.matrix[0] = m[0] * l[0] + m[2] * l[1];
        w.matrix[1] = m[1] * l[0] + m[3] * l[1];
        w.matrix[2] = m[0] * l[2] + m[2] * l[3];
        w.matrix[3] = m[1] * l[2] + m[3] * l[3];
        w.matrix[4] = m[0] * l[4] + m[2] * l[5] + m[4];
        w.matrix[5] = m[1] * l[4] + m[3] * l[5] + m[5];
        w.position = {w.matrix[4], w.matrix[5], p.position.z + m_localPosition.z};
        w.rotation = m_localRotation + p.rotation;
        w.scale = {m_localScale.x * p.scale.x, m_localScale.y * p.scale.y, m_localScale.z * p.scale.z};
    }
    m_worldDirty = false;
}

// A new object starts dirty, so its moves go unreported until its world values are first read.
void SceneObject::markWorldDirty() {
    // Marking stops at objects already dirty: those were listed when they became so, and a
    // watcher reads the world (which cleans it) when it takes the list.
    m_worldDirty = true;
    if (watchedAtAll()) noteMoved();
    for (auto& ch : m_children)
        if (!ch->m_worldDirty) ch->markWorldDirty();
}

void SceneObject::noteMoved() {
    for (size_t k = 0; k < kMoveWatcherKinds; ++k)
        if (m_transformWatchers[k] > 0 && !m_movedListed[k]) {
            m_movedListed[k] = true;
            m_runtime->m_movedObjects[k].emplace_back(this);
        }
}

void SceneObject::setLayer(int layer) {
    if (layer == m_layer) return;
    m_layer = layer;
    constexpr auto k = static_cast<size_t>(MoveWatcher::Physics);
    // The world values stay valid here, so the object is listed directly, without dirtying its
    // subtree.
    if (m_transformWatchers[k] > 0 && !m_movedListed[k]) {
        m_movedListed[k] = true;
        m_runtime->m_movedObjects[k].emplace_back(this);
    }
}

Vec2 SceneObject::inverseTransformPoint(Vec2 world) const {
    const float* m = this->world().matrix;
    float det = m[0] * m[3] - m[2] * m[1];
    // A scale of zero on x or y has no inverse; the local origin is returned instead of dividing
    // by zero.
    if (std::fabs(det) < 1e-12f) return {};
    float x = world.x - m[4], y = world.y - m[5];
    // With scale 2 and translation x 4, world x 10 gives 2 * 6 / 4 = 3.
    return {(m[3] * x - m[2] * y) / det, (-m[1] * x + m[0] * y) / det};
}

void SceneObject::setPosition(Vec3 world) {
    if (!m_parent) {
        setLocalPosition(world);
        return;
    }
    Vec2 l = m_parent->inverseTransformPoint(world.xy());
    // Depth only adds up, unscaled: world z 7 under a parent at 5 is stored as 2.
    setLocalPosition({l.x, l.y, world.z - m_parent->position().z});
}

void SceneObject::setRotation(float worldDegrees) {
    setLocalRotation(worldDegrees - (m_parent ? m_parent->rotation() : 0.0f));
}

Component* SceneObject::attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set and the component listed before the runtime hears of it, as creation hooks
    // may run inside that call.
    raw->m_object = this;
    m_components.push_back(std::move(component));
    m_runtime->componentAttached(*raw);
    return raw;
}

}  // namespace engine
