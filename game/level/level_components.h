#pragma once
// The component types that the game world's scene adds for its level design (keyframed props, parallax layers, the
// narration's hold on the on-screen controls).

namespace engine {
class ComponentRegistry;
}

void registerLevelComponents(engine::ComponentRegistry& registry);
