/*
 * Drives a tree of scene objects frame by frame and decides when their components' hooks run. A
 * component is created, enabled and started before it joins the tick lists, and is disabled and
 * stripped of its routines before its destruction hook. Starts, object destruction and loadScene
 * requests are queued and carried out at set points of step(), so hooks may ask for them while
 * lists are being walked. During a scene build, creation hooks are held back until the outermost
 * endBuild(). Hooks can change nearly any list here, hence the index loops, moved-out batches and
 * Refs that are tested before use.
 */
#include "engine/core/runtime.h"

#include "engine/core/async_file_writer.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/preferences.h"
#include "engine/core/project_settings.h"
#include "engine/core/resources.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <cxxabi.h>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;

// Tolerance for rounding in summed frame times: a wait due at 1.5 counts as over at 1.4999995,
// since adding 0.000001 gives 1.5000005, instead of costing one more frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Runtime* Runtime::current() { return g_current; }

int Runtime::sceneCount() const { return static_cast<int>(m_project->scenes.size()); }

// The initialisers after m_def read m_def because def has already been moved from, so m_def has to
// stay declared ahead of m_resources and m_random in the class.
Runtime::Runtime(RuntimeDef def)
    : m_def(std::move(def)),
      m_clock(std::make_unique<GameClock>()),
      m_input(std::make_unique<Input>()),
      m_resources(std::make_unique<Resources>(m_def.assetRoot)),
      m_project(std::make_unique<ProjectSettings>()),
      m_random(m_def.randomSeed) {
    // Writes killed half-way in an earlier run left their temporary files; nothing writes yet.
    if (!m_def.dataDirectory.empty())
        if (size_t n = removeStaleTemporaryFiles(m_def.dataDirectory))
            log::info("removed " + std::to_string(n) + " temporary files left by an interrupted write");
    m_fileWriter = std::make_unique<AsyncFileWriter>();
    m_prefs = m_def.dataDirectory.empty() ? std::make_unique<Preferences>()
                                          : std::make_unique<Preferences>(m_def.dataDirectory / "prefs.json");
    // Settings are written off the game thread, once a change has settled (and at quit).
    m_prefs->setWriter(m_fileWriter.get());
    if (auto p = ProjectSettings::load(m_def.assetRoot / "project.json")) *m_project = std::move(*p);
    else {
        // Unreadable project settings do not stop the runtime: it goes on with default settings
        // and a single layer.
        log::warning("project settings: " + p.error());
        m_project->layers = {"Default"};
    }
    if (m_def.fixedFrameTime) m_realFrameTime = *m_def.fixedFrameTime;
    g_current = this;
}

Runtime::~Runtime() {
    // Covers a quit() that run() never got to announce, for instance when the caller drives step()
    // itself. It comes first because onAppQuit needs the objects still alive.
    if (m_quit && !m_quitSent) sendQuit();
    // Persistent roots go too. The clock, systems, preferences and file writer all still exist
    // here, so onDisable and onDestroy can use them.
    destroyRoots(false);
    for (auto& e : m_routines)
        if (e->handle) e->handle.destroy();
    m_routines.clear();
    // Preferences write through m_fileWriter, so they are flushed first; the other way round,
    // their last write could still be queued when the writer's flush returns.
    m_prefs->flush();
    m_fileWriter->flush();  // what onDestroy queued too
    m_systems.clear();
    if (g_current == this) g_current = nullptr;
}

void Runtime::duplicateSystem(const char* typeName) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When it fails, the
    // message falls back to the raw type name.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(typeName, nullptr, nullptr, &status),
                                                    std::free);
    log::error(std::string("a runtime has one system of each type; a second ") +
               (status == 0 && readable ? readable.get() : typeName) + " was not made (its settings are ignored)");
}

// An empty range (max equal to min) returns min without drawing a number, so such a call does not
// advance the random sequence.
float Runtime::randomRange(float min, float max) {
    std::uniform_real_distribution<float> d(min, max);
    return max > min ? d(m_random) : min;
}

// ---- objects ---------------------------------------------------------------------------

SceneObject* Runtime::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = obj.get();
    raw->m_parent = parent;
    (parent ? parent->m_children : m_roots).push_back(std::move(obj));
    raw->m_inWorld = true;
    // While a build is open, the active flag is only computed from the parent and the object is
    // noted for endBuild(), so no hook sees a half-built scene. Outside a build the object is
    // activated right away.
    if (m_buildDepth > 0) {
        raw->m_activeInHierarchy = raw->m_activeSelf && (!parent || parent->m_activeInHierarchy);
        m_builtObjects.emplace_back(raw);
    } else {
        raw->refreshActive(!parent || parent->m_activeInHierarchy);
    }
    return raw;
}

// Only queues the object; its hooks run and its memory goes in processDestruction(). Null or an
// object already marked is ignored, so an object whose ancestor was destroyed earlier is not
// queued again, while one destroyed before its ancestor is queued along with it.
void Runtime::destroy(SceneObject* object) {
    if (!object || object->m_destroying) return;
    object->m_destroyQueued = true;
    m_destroyObjects.emplace_back(object);
    // Mark the subtree at once, so queries stop finding it this frame.
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->m_destroying = true;
        for (auto& c : o->m_components) c->m_destroying = true;
        for (auto& ch : o->m_children) stack.push_back(ch.get());
    }
}

void Runtime::destroy(Component* component) {
    if (!component || component->m_destroying) return;
    component->m_destroying = true;
    m_destroyComponents.emplace_back(component);
}

SceneObject* Runtime::findObject(std::string_view name) const {
    SceneObject* found = nullptr;
    visitActive([&](SceneObject& o) {
        if (o.name() != name) return false;
        found = &o;
        return true;
    });
    return found;
}

// Splits off the first segment and leaves the rest to findChild: "/Canvas/Panel/Title" looks for a
// root "Canvas", then "Panel/Title" below it. Several roots may share a name, so a root without
// the rest of the path does not end the search. Unlike findObject, a root need not be active to
// match.
SceneObject* Runtime::findPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& r : m_roots) {
        if (r->isDestroying() || r->name() != rootName) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* found = r->findChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// ---- lifecycle -------------------------------------------------------------------------

void Runtime::componentAttached(Component& c) {
    // Nothing is lost by returning here: endBuild() or the object's later activation goes through
    // all its components and creates this one then.
    if (m_buildDepth > 0 || !c.m_object->activeInHierarchy()) return;
    createComponent(c);
    enableComponent(c);
}

void Runtime::componentEnabledChanged(Component& c) {
    if (!c.m_object->activeInHierarchy() || c.m_destroying) return;
    if (c.m_enabled) {
        // A component not yet created during a build gets its hooks from endBuild(), in order with
        // the rest of its object.
        if (m_buildDepth > 0 && !c.m_created) return;
        createComponent(c);
        enableComponent(c);
    } else {
        disableComponent(c);
    }
}

// Runs onCreate at most once per component. It does not look at m_enabled, so a disabled component
// on an active object is still created, just not enabled or started. The flag is set before the
// hook so that a nested call from inside onCreate returns at once.
void Runtime::createComponent(Component& c) {
    if (c.m_created) return;
    c.m_created = true;
    callHook(c, "onCreate", [&] { c.onCreate(); });
}

void Runtime::enableComponent(Component& c) {
    if (c.m_enabledCalled || !c.m_created || !c.m_enabled || c.m_destroying || !c.m_object->activeInHierarchy()) return;
    // Set before the hook, so that a component which disables itself inside onEnable still gets
    // its matching onDisable.
    c.m_enabledCalled = true;
    callHook(c, "onEnable", [&] { c.onEnable(); });
    if (!c.m_started) queueStart(c);
}

void Runtime::disableComponent(Component& c) {
    // m_enabledCalled pairs the two hooks: onDisable runs only after an onEnable, and repeated
    // calls from the different teardown paths do nothing.
    if (!c.m_enabledCalled) return;
    c.m_enabledCalled = false;
    callHook(c, "onDisable", [&] { c.onDisable(); });
}

void Runtime::objectEnteredActive(SceneObject& o) {
    if (m_buildDepth > 0) return;
    // Index each time: a hook may add components to this object.
    for (size_t i = 0; i < o.m_components.size() && o.m_activeInHierarchy; ++i) {
        Component& c = *o.m_components[i];
        if (c.m_destroying) continue;
        createComponent(c);
        enableComponent(c);
    }
}

// Deactivating an object ends the routines of all its components, even disabled ones. Disabling a
// single component goes through disableComponent() alone and leaves its routines running.
void Runtime::objectLeftActive(SceneObject& o) {
    for (size_t i = 0; i < o.m_components.size(); ++i) {
        Component& c = *o.m_components[i];
        disableComponent(c);
        stopRoutines(c);
    }
}

void Runtime::queueStart(Component& c) {
    if (c.m_started || c.m_startQueued) return;
    c.m_startQueued = true;
    m_pendingStarts.emplace_back(&c);
}

void Runtime::runPendingStarts() {
    while (!m_pendingStarts.empty()) {
        // The batch is moved out because onStart may queue further components. The outer loop
        // picks those up too, so they start within the same call.
        auto batch = std::move(m_pendingStarts);
        m_pendingStarts.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared before the checks below, so that a component disabled before its start is
            // queued again when it is next enabled.
            c->m_startQueued = false;
            if (c->m_started || !c->m_enabledCalled || c->m_destroying) continue;
            c->m_started = true;
            callHook(*c, "onStart", [&] { c->onStart(); });
            // Joining the lists only after onStart guarantees that no tick hook reaches a
            // component that has not started.
            listForTicks(*c);
        }
    }
}

void Runtime::listForTicks(Component& c) {
    auto add = [&](unsigned bit, size_t which, std::vector<Component*>& list) {
        if ((c.m_tickMask & bit) && !(c.m_tickListed & bit)) {
            c.m_tickListed |= bit;
            // Remembers the position in the list so that unlistTicks() can clear the entry without
            // a search; compactTickLists() must update it whenever entries move.
            c.m_tickSlot[which] = list.size();
            list.push_back(&c);
        }
    };
    add(Component::TickFrame, 0, m_tickFrame);
    add(Component::TickLate, 1, m_tickLate);
    add(Component::TickPhysics, 2, m_tickPhysics);
}

void Runtime::unlistTicks(Component& c) {
    if (!c.m_tickListed) return;
    auto drop = [&](unsigned bit, size_t which, std::vector<Component*>& list) {
        if (!(c.m_tickListed & bit)) return;
        c.m_tickListed &= ~bit;
        size_t slot = c.m_tickSlot[which];
        // The slot is emptied, not erased, because tick() may be walking this very list by index
        // and erasing would shift the entries behind it. compactTickLists() closes the gaps at the
        // end of the frame.
        if (slot < list.size() && list[slot] == &c) list[slot] = nullptr;
        m_tickListsDirty = true;
    };
    drop(Component::TickFrame, 0, m_tickFrame);
    drop(Component::TickLate, 1, m_tickLate);
    drop(Component::TickPhysics, 2, m_tickPhysics);
}

void Runtime::compactTickLists() {
    // Keeps the order; one pass per list, no longer than a frame's tick over it.
    auto compact = [](std::vector<Component*>& list, size_t which) {
        // Survivors slide down over the gaps: [A, null, C] becomes [A, C], and C's stored slot
        // changes from 2 to 1.
        size_t n = 0;
        for (Component* c : list)
            if (c) {
                c->m_tickSlot[which] = n;
                list[n++] = c;
            }
        list.resize(n);
    };
    compact(m_tickFrame, 0);
    compact(m_tickLate, 1);
    compact(m_tickPhysics, 2);
    m_tickListsDirty = false;
}

void Runtime::beginBuild() { ++m_buildDepth; }

void Runtime::endBuild() {
    // Builds may nest. Only the outermost end releases the held hooks, and an end without a begin
    // is ignored.
    if (m_buildDepth == 0 || --m_buildDepth > 0) return;
    auto built = std::move(m_builtObjects);
    m_builtObjects.clear();
    for (auto& ref : built) {
        SceneObject* o = ref.get();
        // Hooks of objects handled earlier in this loop may have removed, deactivated or marked
        // this one, so its state is checked only when its turn comes.
        if (o && o->m_activeInHierarchy && !o->m_destroying) objectEnteredActive(*o);
    }
}

// ---- routines --------------------------------------------------------------------------

RoutineId Runtime::startRoutine(Component& owner, Routine routine) {
    // An id of 0 tells the caller that nothing was started.
    if (!routine.valid()) return 0;
    if (!owner.m_object->activeInHierarchy() || owner.m_destroying) {
        log::warning("routine not started: '" + owner.object().path() + "' is inactive");
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = m_nextRoutine++;
    entry->owner = &owner;
    entry->handle = routine.release();
    RoutineEntry* e = entry.get();
    m_routines.push_back(std::move(entry));
    // The entry is listed with its owner before the first resume, so that the routine can be
    // stopped from within its own first stretch of code.
    e->listed = true;
    e->ownerSlot = owner.m_routines.size();
    owner.m_routines.push_back(e);
    RoutineId id = e->id;
    // The routine runs here up to its first wait. If it ended or was stopped on the way, its frame
    // is destroyed now, while the empty entry stays in m_routines until the next sweep. The id is
    // returned either way.
    if (!resumeRoutine(*e) || e->cancelled) {
        if (e->handle) e->handle.destroy();
        e->handle = {};
    }
    return id;
}

// Removes in constant time by moving the last entry into the gap: taking A out of [A, B, C] leaves
// [C, B], with C's ownerSlot now 0. The list therefore loses its start order, which stopRoutines()
// restores by sorting on id.
void Runtime::unlistRoutine(RoutineEntry& e) {
    if (!e.listed) return;
    e.listed = false;
    auto& list = e.owner->m_routines;
    RoutineEntry* last = list.back();
    list[e.ownerSlot] = last;
    last->ownerSlot = e.ownerSlot;
    list.pop_back();
}

void Runtime::stopRoutine(Component& owner, RoutineId id) {
    for (RoutineEntry* e : owner.m_routines) {
        if (e->id != id) continue;
        // This changes the list being iterated, so every path after it must return without going
        // round the loop again.
        unlistRoutine(*e);
        if (!e->handle) return;
        e->cancelled = true;
        // A routine that stops itself is still executing in its frame. It is only marked here, and
        // whoever resumed it destroys the frame once control is back.
        if (!e->running) {
            e->handle.destroy();
            e->handle = {};
        }
        return;
    }
}

void Runtime::stopRoutines(Component& owner) {
    if (owner.m_routines.empty()) return;
    // Ends them in the order they were started, whatever order the owner's list is in.
    auto entries = std::move(owner.m_routines);
    owner.m_routines.clear();
    std::sort(entries.begin(), entries.end(),
              [](const RoutineEntry* a, const RoutineEntry* b) { return a->id < b->id; });
    for (RoutineEntry* e : entries) {
        // With listed cleared, a later sweep drops the entry without touching the owner, which may
        // be gone by then.
        e->listed = false;
        if (!e->handle) continue;
        e->cancelled = true;
        if (!e->running) {
            auto h = e->handle;
            // Destroying the frame runs the destructors of the routine's locals. Clearing the
            // handle first means that code called from them finds this routine already ended.
            e->handle = {};
            h.destroy();
        }
    }
}

namespace {
void logRoutineFailure(const Component& owner, std::exception_ptr error) {
    std::string what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        what = std::string(": ") + ex.what();
    } catch (...) {}
    log::error("routine of '" + owner.object().path() + "' failed" + what);
}
}  // namespace

// Resumes the innermost awaited routine, then climbs: each time one finishes, its parent is
// detached from it and resumed, until one suspends again or the outermost is done. While running
// is set, stopping the routine only marks it, since its frames are in use.
bool Runtime::resumeRoutine(RoutineEntry& e) {
    e.running = true;
    Routine::Handle h = e.handle;
    while (h.promise().child) h = h.promise().child;
    h.resume();
    while (h.done()) {
        // Only the outermost routine's error is logged here. A child's error is rethrown inside
        // the parent, which may catch it.
        if (h.promise().error && !h.promise().parent) logRoutineFailure(*e.owner, h.promise().error);
        Routine::Handle parent = h.promise().parent;
        // A routine stopped from inside a child must not go on in its parent.
        if (!parent || e.cancelled) break;
        parent.promise().child = {};
        h = parent;
        h.resume();  // the parent's await_resume passes a child's error on
    }
    e.running = false;
    // Tells whether the outermost routine is unfinished. A cancelled one can also give true, which
    // is why callers test cancelled as well.
    return !e.handle.done();
}

void Runtime::runRoutines() {
    const double now = m_clock->time(), realNow = m_clock->unscaledTime();
    const uint64_t frame = m_clock->frameSerial();
    // Routines started during this pass land beyond count. They have already run to their first
    // wait, so they are looked at from the next pass on.
    const size_t count = m_routines.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *m_routines[i];
        if (!e.handle || e.cancelled) continue;
        // The wait that matters is the innermost one; outer routines are merely waiting for their
        // child.
        Routine::Handle h = e.handle;
        while (h.promise().child) h = h.promise().child;
        auto& p = h.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::None: ready = true; break;
            // The frame test makes even a wait of zero seconds last until a later frame.
            case WaitKind::GameTime: ready = frame > p.suspendFrame && now + kTimeEpsilon >= p.until; break;
            case WaitKind::RealTime: ready = frame > p.suspendFrame && realNow + kTimeEpsilon >= p.until; break;
            case WaitKind::Frame: ready = frame > p.suspendFrame; break;
            // There is no frame test here, so a condition first awaited in onFrame can already be
            // met in the same frame's pass.
            case WaitKind::Until:
                // The condition is game code: if it throws, the routine cannot go on; if it
                // stops the routine, the frame is destroyed only once the call has returned.
                e.running = true;
                try {
                    ready = !p.predicate || p.predicate();
                } catch (...) {
                    logRoutineFailure(*e.owner, std::current_exception());
                    e.cancelled = true;
                }
                e.running = false;
                break;
            case WaitKind::Child: ready = false; break;
        }
        if (e.cancelled) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        if (!ready) continue;
        Component& owner = *e.owner;
        bool alive = false;
        callHook(owner, "routine", [&] { alive = resumeRoutine(*m_routines[i]); });
        RoutineEntry& after = *m_routines[i];
        if (!alive || after.cancelled) {
            if (after.handle) after.handle.destroy();
            after.handle = {};
        }
    }
    sweepRoutines();
}

// Entries are erased only here, once their frame is gone. A routine that ended by itself is still
// in its owner's list, so it is unlisted first, or the owner would keep a dangling pointer.
void Runtime::sweepRoutines() {
    std::erase_if(m_routines, [this](const std::unique_ptr<RoutineEntry>& e) {
        if (e->handle || e->running) return false;
        unlistRoutine(*e);  // finished on its own: its owner is still there
        return true;
    });
}

// ---- destruction and scenes ------------------------------------------------------------

void Runtime::destroyComponentNow(Component& c) {
    // A component asked for on its own and again with its object is destroyed once.
    if (c.m_destroyed) return;
    c.m_destroyed = true;
    disableComponent(c);
    stopRoutines(c);
    // A component that was never created, such as one on an object that was never active, gets no
    // onDestroy.
    if (c.m_created) callHook(c, "onDestroy", [&] { c.onDestroy(); });
    // Comes after the hooks, so that no tick list still points at the component when its memory is
    // freed.
    unlistTicks(c);
}

void Runtime::destroyNow(SceneObject& o) {
    // Parents before children, each object's components in order.
    if (o.m_destroyed) return;
    o.m_destroyed = true;
    bool wasActive = o.m_activeInHierarchy;
    o.m_activeInHierarchy = false;
    for (size_t i = 0; i < o.m_components.size(); ++i) {
        Component& c = *o.m_components[i];
        c.m_destroying = true;
        if (wasActive) disableComponent(c);
        destroyComponentNow(c);
    }
    for (size_t i = 0; i < o.m_children.size(); ++i) {
        o.m_children[i]->m_destroying = true;
        destroyNow(*o.m_children[i]);
    }
}

// Works in two stages: first all hooks run, round after round, with the tree still intact, then
// everything destroyed is unlinked and freed. Freeing between hooks would pull objects out from
// under lists still being walked.
void Runtime::processDestruction() {
    if (m_destroyObjects.empty() && m_destroyComponents.empty()) return;
    std::vector<Ref<SceneObject>> objects;
    std::vector<Ref<Component>> components;
    std::vector<SceneObject*> componentOwners;  // that lose some components
    // Hooks may ask for more destruction: run hooks until nothing new is asked.
    while (!m_destroyObjects.empty() || !m_destroyComponents.empty()) {
        auto objs = std::move(m_destroyObjects);
        auto comps = std::move(m_destroyComponents);
        m_destroyObjects.clear();
        m_destroyComponents.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) {
                destroyComponentNow(*c);
                components.push_back(r);
            }
        for (auto& r : objs)
            if (SceneObject* o = r.get()) {
                // Under an object still waiting for destruction, it goes with that one, after it.
                bool withAncestor = false;
                // This arises when a child was destroyed before its parent in the same frame: both
                // are queued, the child is skipped here, and the parent's destroyNow() reaches it
                // in parent-first order.
                for (SceneObject* p = o->m_parent; p && !withAncestor; p = p->m_parent)
                    withAncestor = p->m_destroyQueued && !p->m_destroyed;
                if (!withAncestor) destroyNow(*o);
                objects.push_back(r);
            }
    }
    // Tick entries went with each component's destruction hooks; routines stopped there.
    sweepRoutines();
    // Take everything out of its list with one pass over each list that loses something,
    // keeping the order of what stays: the cost grows with what goes, not with its square.
    for (auto& r : objects)
        if (SceneObject* o = r.get()) o->m_unlink = true;
    std::vector<SceneObject*> parents;  // whose children lose some; nullptr: the roots
    bool rootsLose = false;
    for (auto& r : objects) {
        SceneObject* o = r.get();
        if (!o) continue;
        bool withAncestor = false;  // an unlinked ancestor takes the whole subtree along
        for (SceneObject* p = o->m_parent; p && !withAncestor; p = p->m_parent) withAncestor = p->m_unlink;
        // Besides saving work, this keeps the pointers in parents valid: a listed parent has no
        // ancestor that is being removed, so no erase below can free it.
        if (withAncestor) continue;
        if (!o->m_parent) {
            rootsLose = true;
        } else if (!o->m_parent->m_childrenLose) {
            o->m_parent->m_childrenLose = true;
            parents.push_back(o->m_parent);
        }
    }
    for (auto& r : components) {
        Component* c = r.get();
        if (!c) continue;
        c->m_unlink = true;
        SceneObject* o = c->m_object;
        bool objectGoes = false;
        // If the object or one of its ancestors goes, the component is freed along with it and
        // needs no pass of its own.
        for (SceneObject* p = o; p && !objectGoes; p = p->m_parent) objectGoes = p->m_unlink;
        if (!objectGoes && !o->m_componentsLose) {
            o->m_componentsLose = true;
            componentOwners.push_back(o);
        }
    }
    for (SceneObject* o : componentOwners) {
        o->m_componentsLose = false;
        std::erase_if(o->m_components, [](const auto& u) { return u->m_unlink; });
    }
    for (SceneObject* p : parents) {
        p->m_childrenLose = false;
        std::erase_if(p->m_children, [](const auto& u) { return u->m_unlink; });
    }
    if (rootsLose) std::erase_if(m_roots, [](const auto& u) { return u->m_unlink; });
}

void Runtime::destroyRoots(bool keepPersistent) {
    // A destruction hook may create objects (a manager read from an onDestroy makes one):
    // they belong to what is going, so they go too, or they would outlive it unasked. A
    // hook that makes something new every time is cut off after a few rounds.
    constexpr int kMaxRounds = 8;
    // destroy() only queues, so m_roots does not change during the inner loop. Rounds 0 to 7 run
    // normally; round 8 still processes what it queued, but whatever its hooks create stays.
    for (int round = 0;; ++round) {
        bool any = false;
        for (auto& r : m_roots)
            if (!r->isDestroying() && !(keepPersistent && r->persistent())) {
                destroy(r.get());
                any = true;
            }
        if (!any && m_destroyObjects.empty() && m_destroyComponents.empty()) return;
        if (round == kMaxRounds) {
            log::error("destruction hooks keep creating objects while the scene unloads; some stay");
            processDestruction();
            return;
        }
        processDestruction();
    }
}

void Runtime::unloadSceneObjects() {
    // Systems are told while the scene's objects still exist, so they can let go of them in an
    // orderly way.
    forEachSystem([](RuntimeSystem& s) { s.sceneUnloading(); });
    destroyRoots(true);
}

void Runtime::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("scene " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    // Only notes the request; step() switches scenes at the end of the frame. A second request in
    // the same frame replaces the first.
    m_requestedScene = buildIndex;
}

bool Runtime::buildScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("scene " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    if (!m_sceneBuilder) {
        log::error("no scene builder installed");
        return false;
    }
    const Result<std::filesystem::path> file = pathInside(m_def.assetRoot, m_project->scenes[buildIndex]);
    if (!file) {
        log::error("scene " + std::to_string(buildIndex) + " is refused: " + file.error());
        return false;
    }
    // Set before building, so that the builder and the hooks released by endBuild() already see
    // the new index.
    m_activeScene = buildIndex;
    beginBuild();
    bool ok = m_sceneBuilder(*this, *file);
    endBuild();
    return ok;
}

bool Runtime::loadSceneNow(int buildIndex) {
    // An invalid index is caught before anything is unloaded, so the current scene survives a
    // wrong number.
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        log::error("scene " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    unloadSceneObjects();
    return buildScene(buildIndex);
}

// ---- the frame -------------------------------------------------------------------------

void Runtime::tick(std::vector<Component*>& list, unsigned bit, const char* hook, void (Component::*fn)()) {
    // Index each time: components started meanwhile join at the end.
    for (size_t k = 0; k < list.size(); ++k) {
        Component* c = list[k];
        // Skips slots emptied by unlistTicks() and components that are currently disabled; the
        // latter keep their place for when they are enabled again.
        if (!c || !c->m_enabledCalled) continue;
        callHook(*c, hook, [&] { (c->*fn)(); });
        if (list[k] != c) continue;    // destroyed by its own hook (a scene loaded at once)
        if (!(c->m_tickMask & bit)) {  // reached the base hook: nothing to do there
            c->m_tickListed &= ~bit;
            list[k] = nullptr;
            m_tickListsDirty = true;
        }
    }
}

void Runtime::step() {
    // The previous runtime is restored at the end, so one runtime can be stepped from within
    // another's step. With none before it, this one stays current.
    Runtime* previous = g_current;
    g_current = this;
    m_clock->beginFrame(m_realFrameTime, m_def.maxFrameTime);
    forEachSystem([](RuntimeSystem& s) { s.beginFrame(); });
    m_input->beginFrame(m_clock->frameCount());
    {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(m_postMutex);
            // Swapping keeps the lock short and lets posted work post again without deadlock; such
            // new work runs in the next frame.
            posted.swap(m_posted);
        }
        for (auto& w : posted) {
            try {
                w();
            } catch (const std::exception& e) {
                log::error(std::string("posted work failed: ") + e.what());
            }
        }
    }
    // Comes before all ticks, so components enabled since the last frame can take part in this
    // frame's physics and frame ticks.
    runPendingStarts();

    // May be zero or several steps, depending on the fixed time gathered so far. Component hooks
    // run before the systems' physics in each step.
    int steps = m_clock->takeFixedSteps(m_def.maxPhysicsStepsPerFrame);
    for (int i = 0; i < steps; ++i) {
        m_clock->beginFixedStep();
        tick(m_tickPhysics, Component::TickPhysics, "onPhysicsStep", &Component::onPhysicsStep);
        const float dt = m_clock->fixedDeltaTime();
        forEachSystem([dt](RuntimeSystem& s) { s.physicsStep(dt); });
        m_clock->endFixedStep();
    }

    tick(m_tickFrame, Component::TickFrame, "onFrame", &Component::onFrame);
    runRoutines();
    tick(m_tickLate, Component::TickLate, "onLateFrame", &Component::onLateFrame);
    // Separate loops, so that every system has finished one phase before any system begins the
    // next.
    forEachSystem([](RuntimeSystem& s) { s.beginPresentation(); });
    forEachSystem([](RuntimeSystem& s) { s.lateFrame(); });
    forEachSystem([](RuntimeSystem& s) { s.render(); });
    forEachSystem([](RuntimeSystem& s) { s.endPresentation(); });

    processDestruction();
    if (m_requestedScene >= 0) {
        // The request is cleared before the switch, so a loadScene() made by the new scene's own
        // creation hooks survives and is served in the next frame.
        int next = std::exchange(m_requestedScene, -1);
        unloadSceneObjects();
        buildScene(next);
    }
    // Safe for the stored slots only here, after the ticks and the scene change, when no loop of
    // this step is walking the lists.
    if (m_tickListsDirty) compactTickLists();
    m_prefs->flushChanges(m_clock->frameCount());
    forEachSystem([](RuntimeSystem& s) { s.endFrame(); });
    m_clock->endFrame();
    g_current = previous ? previous : this;
}

void Runtime::run(uint64_t frames) {
    // quit() takes effect between frames: the frame in which it is called is completed first.
    for (uint64_t i = 0; i < frames && !m_quit; ++i) step();
    if (m_quit && !m_quitSent) sendQuit();
}

void Runtime::quit() { m_quit = true; }

void Runtime::forEachActiveComponent(const std::function<void(Component&)>& fn) {
    // Collect first: a hook may change the tree.
    std::vector<Ref<Component>> all;
    visitActive([&](SceneObject& o) {
        for (auto& c : o.m_components)
            if (c->m_enabledCalled) all.emplace_back(c.get());
        return false;
    });
    // A component destroyed and freed by an earlier call yields null here and is passed over.
    for (auto& r : all)
        if (Component* c = r.get()) fn(*c);
}

void Runtime::sendQuit() {
    // Set before the hooks, so that neither run() nor the destructor sends the quit a second time.
    m_quitSent = true;
    forEachActiveComponent([](Component& c) { callHook(c, "onAppQuit", [&] { c.onAppQuit(); }); });
    m_prefs->flush();
    m_fileWriter->flush();  // every save queued, the ones onAppQuit made included, is on disk
}

void Runtime::setAppPaused(bool paused) {
    // Hooks run only on a real change, so repeated reports of the same state are harmless.
    if (paused == m_appPaused) return;
    m_appPaused = paused;
    forEachActiveComponent([paused](Component& c) { callHook(c, "onAppPause", [&] { c.onAppPause(paused); }); });
}

bool Runtime::sendMessage(std::string_view objectName, std::string_view method, std::string_view argument) {
    SceneObject* o = findObject(objectName);
    if (!o) {
        log::warning("message " + std::string(method) + ": no active object named '" + std::string(objectName) + "'");
        return false;
    }
    bool handled = false;
    for (size_t i = 0; i < o->m_components.size(); ++i) {
        Component& c = *o->m_components[i];
        if (!c.m_enabledCalled) continue;
        // The hook call stands left of ||, so every enabled component gets the message even after
        // one has handled it.
        callHook(c, "onMessage", [&] { handled = c.onMessage(method, argument) || handled; });
    }
    if (!handled)
        log::warning("message " + std::string(method) + " to '" + std::string(objectName) + "' has no receiver");
    return handled;
}

// The lock allows calls from other threads; the work itself runs on the thread that calls step(),
// near the start of a frame and in posting order.
void Runtime::post(std::function<void()> work) {
    std::lock_guard lock(m_postMutex);
    m_posted.push_back(std::move(work));
}

}  // namespace engine
