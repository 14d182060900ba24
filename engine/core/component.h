#pragma once
// Components: the behaviour attached to scene objects.
//
// Lifecycle, in the order the runtime guarantees:
//   onCreate()   once, when the component's object is (or first becomes) active in the
//                hierarchy; for objects loaded with a scene, after all of them are built,
//                in file order (parents before children, components in order).
//   onEnable()   right after onCreate, and whenever it becomes enabled and active again.
//   onStart()    once, before the component's first frame step, after the creation steps
//                of every object loaded with it. Only while enabled and active.
//   onPhysicsStep()  every fixed step (0.02 s of game time by default).
//   onAreaEnter/Stay/Exit, onContactBegin/Stay/End  after each physics step.
//   onFrame()    every frame; onLateFrame() after every frame step and the routines.
//   onDisable()  when disabled, deactivated or before destruction.
//   onDestroy()  once, at the end of the frame in which destruction was asked (only for
//                components whose onCreate ran).
//   onAppPause(paused), onAppQuit()  when the application pauses, resumes or quits.
// Disabled components and inactive objects get no frame, physics or contact calls.
//
// The default onFrame/onLateFrame/onPhysicsStep tell the runtime the component has no such
// work, so it stops calling them: override them without calling the base version. A component
// with nothing to do for a while may call the base onFrame itself and resumeFrameSteps later.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Runtime;
class Collider;
struct Contact;
struct RoutineEntry;

using RoutineId = unsigned long long;

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *m_object; }
    Runtime& runtime() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    // Asked for destruction (takes effect at the end of the frame).
    bool isDestroying() const { return m_destroying; }

    // Hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onFrame() { m_tickMask &= ~TickFrame; }
    virtual void onLateFrame() { m_tickMask &= ~TickLate; }
    virtual void onPhysicsStep() { m_tickMask &= ~TickPhysics; }
    virtual void onAreaEnter(Collider&) {}
    virtual void onAreaStay(Collider&) {}
    virtual void onAreaExit(Collider&) {}
    virtual void onContactBegin(Contact&) {}
    virtual void onContactStay(Contact&) {}
    virtual void onContactEnd(Contact&) {}
    virtual void onAppPause(bool /*paused*/) {}
    virtual void onAppQuit() {}
    virtual void onDestroy() {}
    // A message sent to this component's object by name; true when handled.
    virtual bool onMessage(std::string_view /*method*/, std::string_view /*argument*/) { return false; }

    // Routines owned by this component (see routine.h). Starting runs it to its first wait.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    // Calls `fn` after `seconds` of game time, unless this component is destroyed first.
    RoutineId invokeLater(float seconds, std::function<void()> fn);

    // onFrame is called again from the next frame step on, after the base onFrame stopped it.
    void resumeFrameSteps();

    // Sibling lookups on the same object.
    template <class T>
    T* getComponent() const;

    // Type name used in scene files and logs (set by the content registry; "" if unknown).
    const std::string& typeName() const { return m_typeName; }
    void setTypeName(std::string name) { m_typeName = std::move(name); }

    // Which part of a physics world this is, set by those components themselves: a world
    // finds its own among an object's components each step, and a type test per component
    // costs more than the rest of a small step.
    enum class PhysicsPart : uint8_t { None, Body, Collider };
    PhysicsPart physicsPart() const { return m_physicsPart; }

protected:
    PhysicsPart m_physicsPart = PhysicsPart::None;

private:
    friend class SceneObject;
    friend class Runtime;
    enum : unsigned { TickFrame = 1, TickLate = 2, TickPhysics = 4 };

    SceneObject* m_object = nullptr;
    std::string m_typeName;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_enabledCalled = false;  // onEnable ran without a matching onDisable
    bool m_destroying = false;
    bool m_destroyed = false;  // destruction hooks ran; they never run twice
    bool m_unlink = false;     // leaves its object's list at the end of the destruction pass
    bool m_startQueued = false;
    unsigned m_tickMask = TickFrame | TickLate | TickPhysics;
    unsigned m_tickListed = 0;              // which tick lists hold this component
    size_t m_tickSlot[3] = {};              // where, by list (frame, late, physics)
    std::vector<RoutineEntry*> m_routines;  // running routines it owns, in no order
};

// Hooks are game code: every call the runtime (or a system) makes into one goes through
// callHook, so an exception is logged as one error line, "exception in <Type>.<hook> on
// '<object path>': <what>", and the frame goes on.
void logHookFailure(const Component& c, const char* hook, std::string_view what);

template <class F>
void callHook(Component& c, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        logHookFailure(c, hook, e.what());
    } catch (...) {
        logHookFailure(c, hook, "an exception of unknown type");
    }
}

}  // namespace engine

#include "engine/core/scene_object.h"

template <class T>
T* engine::Component::getComponent() const {
    return m_object->getComponent<T>();
}
