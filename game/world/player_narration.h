#pragma once
// What the seed asks of the narration panels when it dies and chooses where to come back:
// hide the game-over panel, show and hide the action text, and end a death's narration. The panel manager implements
// this beside its own operations; the seed finds it among the loaded components, and with
// none loaded (a test scene, the demo) the calls are skipped.

#include <string>

namespace game {

class PlayerNarration {
public:
    virtual ~PlayerNarration() = default;
    virtual void hideGameOverText() = 0;
    virtual void showActionText(const std::string& key) = 0;
    virtual void hideActionText() = 0;
    // The seed has come back: a death's panel still waiting to show never shows, and the
    // game-over panel (if up) goes with the controls back.
    virtual void endDeathNarration() = 0;
};

}  // namespace game
