#pragma once
// Scene-file names of the language layer's components: the translator, the table loader, the
// translated labels and China-only objects, the narration panels and the popup.

namespace engine {
class ComponentRegistry;
}

void registerNarrativeComponents(engine::ComponentRegistry& registry);
