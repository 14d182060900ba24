#pragma once
// Scene-file names of the menus: the start menu, the settings panel, the HUD and the overlay
// that hides the interface, with the operations their buttons call.

namespace engine {
class ComponentRegistry;
}

void registerMenuComponents(engine::ComponentRegistry& registry);
