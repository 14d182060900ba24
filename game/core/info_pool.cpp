/*
 * Finds or creates the shared InfoPool; Init empties it on adoption, so a found pool loses its
 * earlier providers.
 */
#include "game/core/info_pool.h"

#include "engine/core/runtime.h"

namespace game {

InfoPool& InfoPool::pool() {
    if (InfoPool* p = infopool.get()) return *p;
    engine::Runtime* rt = engine::Runtime::current();
    infopool = rt->findFirst<InfoPool>();
    if (!infopool) infopool = rt->createObject()->addComponent<InfoPool>();
    infopool->Init();
    return *infopool;
}

}  // namespace game
