#pragma once

namespace game {
// The component types that the game world's scene adds for its level design: the narration's
// hold on the on-screen controls. (Keyframed motions and parallax layers are the engine's.)

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerLevelComponents(engine::ComponentRegistry& registry);

}  // namespace game
