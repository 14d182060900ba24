#pragma once
// Registers the advertising and device-identifier components with their scene fields.

namespace engine {
class ComponentRegistry;
}

namespace game {
void registerAdsComponents(engine::ComponentRegistry& registry);
}
