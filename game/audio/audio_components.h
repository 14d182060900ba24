#pragma once
// Scene-file names of the game's audio components.

namespace engine {
class ComponentRegistry;
}

void registerGameAudioComponents(engine::ComponentRegistry& registry);
