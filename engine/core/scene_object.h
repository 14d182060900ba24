#pragma once
// Scene objects: a name, an active flag, a place in the hierarchy, a transform, a physics
// layer and ordered components. Owned by the runtime; keep a Ref<SceneObject> across frames.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Component;
class Runtime;

// Those who watch objects' moves, by kind: each kind takes a list of its own from the runtime
// (the renderer's index of what is drawn, the physics world's bodies).
enum class MoveWatcher : uint8_t { Drawing, Physics };
inline constexpr size_t kMoveWatcherKinds = 2;

class SceneObject : public Tracked {
public:
    SceneObject(Runtime& runtime, std::string name);
    ~SceneObject() override;

    Runtime& runtime() const { return *m_runtime; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Own flag, and the effective one (false when any parent is inactive).
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Runs creation/enable or disable hooks of the subtree as its effective state changes.
    void setActive(bool active);

    // Persistent objects (and their children) survive scene loads.
    bool persistent() const;
    void setPersistent(bool on) { m_persistent = on; }
    bool isDestroying() const { return m_destroying; }

    int layer() const { return m_layer; }
    // A change is reported to the physics watchers as a move is (their filtering follows it).
    void setLayer(int layer);

    // Hierarchy. Children keep their order; setParent keeps the local transform.
    SceneObject* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return m_children; }
    size_t childCount() const { return m_children.size(); }
    SceneObject* child(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    void setParent(SceneObject* parent);
    // Child by name or slash-separated path ("Panel/Text"); includes inactive children.
    SceneObject* findChild(std::string_view path) const;
    // "Root/Child/Leaf".
    std::string path() const;

    // Transform: position in metres, rotation about z in degrees, scale (negative x mirrors).
    // World values are cached: a read costs the same at any depth, and a change marks only
    // the changed object's subtree for recomputation on its next read.
    Vec3 localPosition() const { return m_localPosition; }
    void setLocalPosition(Vec3 p) {
        m_localPosition = p;
        transformChanged();
    }
    float localRotation() const { return m_localRotation; }
    void setLocalRotation(float degrees) {
        m_localRotation = degrees;
        transformChanged();
    }
    Vec3 localScale() const { return m_localScale; }
    void setLocalScale(Vec3 s) {
        m_localScale = s;
        transformChanged();
    }
    // World position: x and y through the parents' matrices, z the sum of the local z values.
    Vec3 position() const { return world().position; }
    void setPosition(Vec3 world);
    // World rotation: the sum of the local rotations up to the root.
    float rotation() const { return world().rotation; }
    void setRotation(float worldDegrees);
    // The product of the local scales up to the root.
    Vec3 lossyScale() const { return world().scale; }
    // Local point to world and back.
    Vec2 transformPoint(Vec2 local) const {
        const WorldTransform& w = world();
        return {w.matrix[0] * local.x + w.matrix[2] * local.y + w.matrix[4],
                w.matrix[1] * local.x + w.matrix[3] * local.y + w.matrix[5]};
    }
    Vec2 inverseTransformPoint(Vec2 world) const;

    // Watched objects report when their world transform may have changed (their own or a
    // parent's move): listed in the runtime's list for that kind of watcher once, until that
    // list is taken, after which the taker reads its world values. A count per kind: several
    // watchers may share an object.
    void watchTransform(bool on, MoveWatcher kind = MoveWatcher::Drawing) {
        int& n = m_transformWatchers[static_cast<size_t>(kind)];
        n += on ? 1 : (n > 0 ? -1 : 0);
    }
    bool transformWatched(MoveWatcher kind = MoveWatcher::Drawing) const {
        return m_transformWatchers[static_cast<size_t>(kind)] > 0;
    }

    // Components. addComponent runs creation hooks at once when the object is active
    // (deferred while a scene is being built).
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> component);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

private:
    friend class Runtime;
    friend class Component;
    void refreshActive(bool parentActive);

    // The world values, valid while m_worldDirty is false. A clean object's parents are all
    // clean, so marking stops at the first object that is already dirty.
    struct WorldTransform {
        float matrix[6] = {1, 0, 0, 1, 0, 0};  // [a b c d tx ty]
        Vec3 position{};
        float rotation = 0;
        Vec3 scale{1, 1, 1};
    };
    const WorldTransform& world() const {
        if (m_worldDirty) updateWorld();
        return m_world;
    }
    void updateWorld() const;
    void transformChanged() {
        if (!m_worldDirty) markWorldDirty();
    }
    void markWorldDirty();
    void noteMoved();
    bool watchedAtAll() const { return m_transformWatchers[0] > 0 || m_transformWatchers[1] > 0; }

    Runtime* m_runtime;
    std::string m_name;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;  // set when the object enters the world
    bool m_inWorld = false;
    bool m_persistent = false;
    bool m_destroying = false;                               // asked for, or under an object that was
    bool m_destroyQueued = false;                            // named in a destroy() call of its own
    bool m_destroyed = false;                                // destruction hooks ran
    bool m_unlink = false;                                   // leaves its list at the end of this destruction pass
    bool m_childrenLose = false;                             // some children leave in this pass
    bool m_componentsLose = false;                           // some components leave in this pass
    bool m_movedListed[kMoveWatcherKinds] = {false, false};  // in the runtime's list of that kind already
    // Beside the flags that enabling and disabling read: a drawable switched on or off counts
    // itself here, and a teardown of thousands should not read a second line of each object.
    int m_transformWatchers[kMoveWatcherKinds] = {0, 0};
    int m_layer = 0;
    SceneObject* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_localPosition{};
    float m_localRotation = 0;
    Vec3 m_localScale{1, 1, 1};
    mutable WorldTransform m_world;
    mutable bool m_worldDirty = true;
};

}  // namespace engine

#include "engine/core/component.h"

namespace engine {

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : m_components)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : m_components)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : m_children)
        if (auto* t = ch->template getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->m_parent)
        if (auto* t = o->template getComponent<T>()) return t;
    return nullptr;
}

}  // namespace engine
