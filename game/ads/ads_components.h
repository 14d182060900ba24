#pragma once

namespace game {
// Registers the advertising and device-identifier components with their scene fields.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerAdsComponents(engine::ComponentRegistry& registry);

}  // namespace game
