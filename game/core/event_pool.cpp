/*
 * Finds or creates the EventPool that the static calls share. Taking up a pool, even one already
 * in the runtime, empties its four tables, so earlier registrations do not carry over.
 */
#include "game/core/event_pool.h"

#include "engine/core/runtime.h"

namespace game {

EventPool& EventPool::pool() {
    if (EventPool* p = manager.get()) return *p;
    engine::Runtime* rt = engine::Runtime::current();
    manager = rt->findFirst<EventPool>();
    if (!manager) manager = rt->createObject()->addComponent<EventPool>();
    EventPool& p = *manager;
    p.events0Arg.clear();
    p.events1Arg.clear();
    p.events2Arg.clear();
    p.events3Arg.clear();
    return p;
}

void EventPool::Reset() {
    EventPool& p = pool();
    p.events0Arg.clear();
    p.events1Arg.clear();
    p.events2Arg.clear();
    p.events3Arg.clear();
}

}  // namespace game
