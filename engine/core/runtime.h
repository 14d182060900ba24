#pragma once
// The runtime: owns the scene objects, the clock, input, preferences and resources, runs the
// frame loop and loads scenes. One runtime is current at a time (Runtime::current()).
//
// A frame: input and posted work; pending start steps; fixed physics steps (each: component
// physics steps, then the systems' step, which dispatches contacts); frame steps; due
// routines; late frame steps; the systems' late and render steps (inside their presentation,
// see RuntimeSystem::beginPresentation); then, at one fixed point,
// destruction of everything asked for this frame and the switch to a requested scene.
//
// Systems (physics, rendering, audio, widgets) are RuntimeSystems the runtime owns, one of
// each type, made from a definition struct and reached only through the runtime: see
// system<T>, addSystem<T> and systemOrAdd<T> below. No system keeps process-wide state.
// Component hooks are called through callHook (component.h): an exception is logged, not fatal.
//
// The services (clock, input, preferences, file writer, resources, project settings) are only
// declared here and owned through pointers, so that a change to one of their headers rebuilds
// only the files that use it: a file that calls runtime.input() includes engine/core/input.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

namespace engine {

class AsyncFileWriter;                  // engine/core/async_file_writer.h
class GameClock;                        // engine/core/game_clock.h
class Input;                            // engine/core/input.h
class Preferences;                      // engine/core/preferences.h
class Resources;                        // engine/core/resources.h
struct ProjectSettings;                 // engine/core/project_settings.h
std::filesystem::path findAssetRoot();  // engine/core/resources.h

// A module of the runtime (physics, rendering, audio) with hooks into the frame.
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void beginFrame() {}               // before input applies (poll devices here)
    virtual void physicsStep(float /*dt*/) {}  // after the components' physics steps
    // Around the systems' late and render steps (never around any component's step): what
    // those see of the world may differ from what logic sees (physics shows moving bodies
    // between their last two steps); endPresentation puts logic's state back.
    virtual void beginPresentation() {}
    virtual void lateFrame() {}  // after the late frame steps
    virtual void render() {}
    virtual void endPresentation() {}
    virtual void endFrame() {}        // after destruction and scene switch
    virtual void sceneUnloading() {}  // before the objects of a scene are destroyed
};

// A routine the runtime resumes; listed with its owner too, so that stopping an owner's
// routines costs only as much as it has.
struct RoutineEntry {
    RoutineId id = 0;
    Component* owner = nullptr;
    Routine::Handle handle;
    bool running = false;
    bool cancelled = false;
    bool listed = false;  // in owner->m_routines at ownerSlot
    size_t ownerSlot = 0;
};

struct RuntimeDef {
    std::filesystem::path dataDirectory;  // empty: preferences stay in memory
    std::filesystem::path assetRoot = findAssetRoot();
    std::optional<float> fixedFrameTime = 1.0f / 60.0f;  // headless: deterministic frames
    float maxFrameTime = 0.1f;                           // a stalled frame counts as this long
    int maxPhysicsStepsPerFrame = 8;
    uint32_t randomSeed = 12345;
    bool headless = true;
};

// Builds a scene's objects from its file; set by the content module. Returns false on error.
using SceneBuilder = std::function<bool(Runtime&, const std::filesystem::path& sceneFile)>;

class Runtime {
public:
    explicit Runtime(RuntimeDef def = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime in use; nullptr when none exists.
    static Runtime* current();

    GameClock& clock() { return *m_clock; }
    Input& input() { return *m_input; }
    Preferences& prefs() { return *m_prefs; }
    // Writes files off the game thread; drained on quit and when the runtime goes.
    AsyncFileWriter& fileWriter() { return *m_fileWriter; }
    const Resources& resources() const { return *m_resources; }
    const ProjectSettings& project() const { return *m_project; }
    const RuntimeDef& def() const { return m_def; }
    const std::filesystem::path& dataDirectory() const { return m_def.dataDirectory; }
    std::mt19937& random() { return m_random; }
    // Uniform in [min, max).
    float randomRange(float min, float max);

    // Objects. New objects are active roots of the current scene.
    SceneObject* createObject(std::string name = "New Object", SceneObject* parent = nullptr);
    // Destruction takes effect at the end of the frame; children go with their parent.
    void destroy(SceneObject* object);
    void destroy(Component* component);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return m_roots; }

    // Queries over the loaded scenes. Only live objects active in the hierarchy count.
    template <class T>
    T* findFirst() const;
    template <class T>
    std::vector<T*> findAll(bool includeInactive = false) const;
    // First active object with that name, or the object at a path "Root/Child" (the path
    // lookup also finds inactive objects).
    SceneObject* findObject(std::string_view name) const;
    SceneObject* findPath(std::string_view path) const;
    // Calls visitor(SceneObject&) for live objects, parents first, until it returns true.
    template <class F>
    void visit(bool includeInactive, F&& visitor) const;
    template <class F>
    void visitActive(F&& visitor) const {
        visit(false, std::forward<F>(visitor));
    }

    // Scenes by build index from assets/project.json; the load happens at the end of the frame.
    // Unloading destroys every non-persistent object, and also what the destruction hooks
    // create meanwhile (say, a manager read from an onDestroy): nothing made during an
    // unload reaches the next scene unless it is persistent.
    void loadScene(int buildIndex);
    int sceneCount() const;
    int activeSceneIndex() const { return m_activeScene; }
    // Loads a scene now (for start-up and tests); false when its file failed.
    bool loadSceneNow(int buildIndex);
    void setSceneBuilder(SceneBuilder builder) { m_sceneBuilder = std::move(builder); }
    // While building, creation hooks wait; endBuild runs them in build order.
    void beginBuild();
    void endBuild();

    // The frame loop.
    void step();                                                         // one frame
    void run(uint64_t frames);                                           // `frames` frames, or until quit
    void setRealFrameTime(float seconds) { m_realFrameTime = seconds; }  // window runs
    void quit();  // ends run() after this frame; onAppQuit runs once
    bool quitRequested() const { return m_quit; }
    void setAppPaused(bool paused);

    // Messages to named objects: every enabled component of the first active object with
    // that name is offered it. False (and a warning) when nobody took it. Game thread only:
    // another thread posts the call (see post).
    bool sendMessage(std::string_view objectName, std::string_view method, std::string_view argument = {});
    // Work from any thread, run on the game thread at the start of the next frame.
    void post(std::function<void()> work);

    // Systems: the runtime's modules (physics, rendering, audio, widgets), at most one of each
    // type, reached in one way:
    //   system<T>()       the system that is a T (interfaces too), or nullptr; never makes one.
    //   addSystem<T>(...) makes T from its arguments, by convention (runtime, definition) with
    //                     the settings in the definition struct, and adds it. When a system of
    //                     type T is there already, logs an error and returns that one.
    //   systemOrAdd<T>()  system<T>(), or one made on first use as T(runtime): the system
    //                     with its defaults for this runtime (physics from the project file,
    //                     audio to the null device headless and to the sound card in a window).
    // Systems live until the runtime goes, after every scene object.
    template <class T>
    T* system() const {
        for (auto& s : m_systems) {
            // The exact type first: a dynamic_cast costs more than the rest of a sprite's
            // switch on or off, and most lookups name the system's own type.
            if constexpr (std::is_base_of_v<RuntimeSystem, T>) {
                const auto& system = *s;
                if (typeid(system) == typeid(T)) return static_cast<T*>(s.get());
            }
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    template <class T, class... Args>
    T* addSystem(Args&&... args) {
        if (T* existing = exactSystem<T>()) {
            duplicateSystem(typeid(T).name());
            return existing;
        }
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = s.get();
        m_systems.push_back(std::move(s));
        return raw;
    }
    template <class T>
    T& systemOrAdd() {
        if (T* existing = system<T>()) return *existing;
        return *addSystem<T>(*this);
    }

    // Objects watched by `kind` (SceneObject::watchTransform) whose transform changed since
    // that kind's last take, each once; destroyed ones read as empty. The caller must read
    // each one's world values (a move of an object not read since is not reported again).
    void takeMovedObjects(std::vector<Ref<SceneObject>>& out, MoveWatcher kind = MoveWatcher::Drawing) {
        const auto k = static_cast<size_t>(kind);
        out.swap(m_movedObjects[k]);
        m_movedObjects[k].clear();
        for (auto& r : out)
            if (SceneObject* o = r.get()) o->m_movedListed[k] = false;
    }

    // Routines (used by Component).
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(Component& owner, RoutineId id);
    void stopRoutines(Component& owner);
    size_t routineCount() const { return m_routines.size(); }

private:
    friend class SceneObject;
    friend class Component;
    // Calls `hook` on each system there was when it began. A hook may add a system (a click
    // handled in a widget step opens the modal pause): the list may grow, so it is walked by
    // index, and the newcomer's first call is the next hook.
    template <class F>
    void forEachSystem(F&& hook) {
        for (size_t i = 0, n = m_systems.size(); i < n; ++i) hook(*m_systems[i]);
    }
    template <class T>
    T* exactSystem() const {
        for (auto& s : m_systems) {
            // typeid of a named reference: clang warns on typeid(*s), as operator* could have effects.
            const auto& system = *s;
            if (typeid(system) == typeid(T)) return static_cast<T*>(s.get());
        }
        return nullptr;
    }
    void duplicateSystem(const char* typeName);

    // Lifecycle plumbing, called by SceneObject and Component.
    void objectEnteredActive(SceneObject& o);  // run creation/enable hooks of its components
    void objectLeftActive(SceneObject& o);     // onDisable, routines stop
    void componentAttached(Component& c);
    void componentEnabledChanged(Component& c);
    void createComponent(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void queueStart(Component& c);
    void runPendingStarts();
    void listForTicks(Component& c);
    void unlistTicks(Component& c);
    void compactTickLists();
    void unlistRoutine(RoutineEntry& e);
    void tick(std::vector<Component*>& list, unsigned bit, const char* hook, void (Component::*fn)());
    void runRoutines();
    bool resumeRoutine(RoutineEntry& e);  // false when finished
    void processDestruction();
    void destroyNow(SceneObject& o);
    void destroyComponentNow(Component& c);
    void unloadSceneObjects();
    void destroyRoots(bool keepPersistent);  // and whatever their hooks create meanwhile
    void forEachActiveComponent(const std::function<void(Component&)>& fn);
    void sendQuit();
    void sweepRoutines();
    bool buildScene(int buildIndex);

    RuntimeDef m_def;
    std::unique_ptr<GameClock> m_clock;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<AsyncFileWriter> m_fileWriter;  // before the store that writes through it
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Resources> m_resources;
    std::unique_ptr<ProjectSettings> m_project;
    std::mt19937 m_random;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
    std::vector<std::unique_ptr<RuntimeSystem>> m_systems;
    SceneBuilder m_sceneBuilder;

    int m_buildDepth = 0;
    std::vector<Ref<SceneObject>> m_builtObjects;  // created while building
    std::vector<Ref<Component>> m_pendingStarts;
    // In start order; a component that leaves nulls its slot, and the lists close up at
    // the end of the frame.
    std::vector<Component*> m_tickFrame, m_tickLate, m_tickPhysics;
    bool m_tickListsDirty = false;
    std::vector<Ref<SceneObject>> m_destroyObjects;
    std::vector<Ref<Component>> m_destroyComponents;
    std::vector<std::unique_ptr<RoutineEntry>> m_routines;
    RoutineId m_nextRoutine = 1;

    std::vector<Ref<SceneObject>> m_movedObjects[kMoveWatcherKinds];

    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;

    int m_activeScene = -1;
    int m_requestedScene = -1;
    float m_realFrameTime = 1.0f / 60.0f;
    bool m_quit = false;
    bool m_quitSent = false;
    bool m_appPaused = false;
};

template <class F>
void Runtime::visit(bool includeInactive, F&& visitor) const {
    // Depth-first over the roots in order, parents before children; stops when the visitor
    // returns true.
    std::vector<SceneObject*> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if ((!includeInactive && !o->activeInHierarchy()) || o->isDestroying()) continue;
        if (visitor(*o)) return;
        auto& ch = o->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
    }
}

template <class T>
T* Runtime::findFirst() const {
    T* found = nullptr;
    visitActive([&](SceneObject& o) { return (found = o.getComponent<T>()) != nullptr; });
    return found;
}

template <class T>
std::vector<T*> Runtime::findAll(bool includeInactive) const {
    std::vector<T*> out;
    visit(includeInactive, [&](SceneObject& o) {
        for (T* t : o.getComponents<T>()) out.push_back(t);
        return false;
    });
    return out;
}

}  // namespace engine
