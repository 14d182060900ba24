#pragma once
// Registration of the game's component types for scene files.

namespace engine {
class ComponentRegistry;
}

namespace game {
// Registers every component type of the game (and the runtime's) with `registry`.
void registerGameComponents(engine::ComponentRegistry& registry);
// Registers everything with the global registry once.
void registerAllComponents();
}  // namespace game
