#pragma once

namespace game {
// Registration of the game's component types for scene files.

}  // namespace game

namespace engine {
class ComponentRegistry;
class Runtime;
}  // namespace engine

namespace game {

// Registers every component type of the game (and the runtime's) with `registry`.
void registerGameComponents(engine::ComponentRegistry& registry);
// Registers every type a scene file may name - the runtime's, the game's and the demo's -
// with the registry the program owns.
void registerAllComponents(engine::ComponentRegistry& registry);
// Installs on `runtime` the services that the game's lower layers reach through interfaces
// (the menus' popups). Every runtime that plays the game's scenes wants it.
void installGameSystems(engine::Runtime& runtime);

}  // namespace game
