#pragma once

namespace game {
// Scene-file names of the menus: the start menu, the settings panel, the HUD and the overlay
// that hides the interface, with the operations their buttons call.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerMenuComponents(engine::ComponentRegistry& registry);

}  // namespace game
