#pragma once

namespace game {
// Scene-file names of the game's audio components.

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {

void registerGameAudioComponents(engine::ComponentRegistry& registry);

}  // namespace game
