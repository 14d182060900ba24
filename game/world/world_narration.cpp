/*
 * Searches the current runtime on every call; without a runtime the answer is null.
 */
#include "game/world/world_narration.h"

#include "engine/core/runtime.h"

namespace game {

WorldNarration* worldNarration() {
    engine::Runtime* rt = engine::Runtime::current();
    return rt ? rt->findFirst<WorldNarration>() : nullptr;
}

}  // namespace game
