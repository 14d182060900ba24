#pragma once
// The component types that the game world's scene adds for its level design (keyframed props, parallax layers).

namespace engine {
class ComponentRegistry;
}

void registerLevelComponents(engine::ComponentRegistry& registry);
