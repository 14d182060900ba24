#pragma once
// What the world's mechanics ask of the narration panels: the delayed game-over panel of a
// death, the game-over panel of an area, and the small action panel. The panel manager
// implements this beside its own operations; the mechanics find it among the loaded
// components, and with none loaded (a test scene, the demo) the calls are skipped.

#include <string>
#include <vector>

#include "game/world/player_narration.h"

namespace engine {
class SceneObject;
}

namespace game {

class WorldNarration : public PlayerNarration {
public:
    // Starts, on the panel manager's own component, the routine that waits `delaySeconds` of
    // game time and then shows the game-over panel with the texts of `keys` joined in order,
    // and `image` (may be null) beside them.
    virtual void scheduleGameOverText(std::vector<std::string> keys, engine::SceneObject* image,
                                      float delaySeconds) = 0;
    virtual void showGameOverText(const std::string& key) = 0;
};

// The loaded panel manager, or nullptr.
WorldNarration* worldNarration();

}  // namespace game
