#pragma once

namespace game {
// Registers the save/load manager and the world's mechanics: hazards, growth, tunnels,
// platforms, wind, camera zones and scene triggers.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerMechanicsComponents(engine::ComponentRegistry& registry);

}  // namespace game
