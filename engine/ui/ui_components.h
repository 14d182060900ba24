#pragma once

namespace engine {
class ComponentRegistry;
// Registers the widget types with their scene fields.
void registerUiComponents(ComponentRegistry& registry);
}  // namespace engine
