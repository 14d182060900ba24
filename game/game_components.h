#pragma once
// Registration of the game's component types for scene files.

namespace engine {
class ComponentRegistry;
}

namespace game {
// Registers every component type of the game (and the runtime's) with `registry`.
void registerGameComponents(engine::ComponentRegistry& registry);
// Registers every type a scene file may name - the runtime's, the game's and the demo's -
// with the registry the program owns.
void registerAllComponents(engine::ComponentRegistry& registry);
}  // namespace game
