#pragma once
// The hub above every module of the runtime: it registers each module's component types
// into a registry, so that the modules themselves never point up or sideways at each other.

namespace engine {

class ComponentRegistry;

// Registers the runtime's own component types (widgets, physics, rendering, audio, animation).
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace engine
