#pragma once

namespace game {
// Scene-file names of the language layer's components: the translator, the table loader, the
// translated labels and China-only objects, the narration panels and the popup.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerNarrativeComponents(engine::ComponentRegistry& registry);

}  // namespace game
