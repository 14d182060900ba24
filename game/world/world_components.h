#pragma once

namespace game {
// Registers the player's and the screen's component types with their scene-file fields.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerWorldComponents(engine::ComponentRegistry& registry);

}  // namespace game
