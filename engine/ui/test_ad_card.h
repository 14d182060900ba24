#pragma once
// The desktop's test advertisement: a full-screen card over everything, clearly labelled as
// a test ad, with the network's name, a countdown in real seconds (it runs while the game is
// paused), a skip button once `skipAfter` has passed, and at the end a close button. It is
// always closable: skip early, close at the end. A press on its "Learn more" panel counts as
// a click on the advertisement.
//
// Callbacks: started at once; clicked per press; finished when the countdown reaches zero;
// skipped when skipped (then closed); closed exactly once when the card goes.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class Runtime;
class SceneObject;
class Label;

struct TestAdCardDef {
    std::string network = "Test network";
    float videoSeconds = 15;
    float skipAfter = 5;
    int sortingOrder = 30000;  // above every game canvas
};

class TestAdCard : public Component {
public:
    TestAdCardDef def;
    std::function<void()> clicked, finished, skipped, closed;

    void onFrame() override;
    void onDestroy() override;

    float remaining() const;
    bool canSkip() const { return !m_done && m_elapsed >= def.skipAfter; }
    bool done() const { return m_done; }
    void skip();
    void close();
    void click();

    // Built by openTestAdCard.
    Ref<Label> countdown;
    Ref<SceneObject> skipButton, closeButton;

private:
    void refresh();
    float m_elapsed = 0;
    bool m_done = false;
    bool m_closed = false;
};

// Puts a card on screen (a persistent object "TestAdvertisement") and returns it.
TestAdCard* openTestAdCard(Runtime& runtime, const TestAdCardDef& def, std::function<void()> started,
                           std::function<void()> clicked, std::function<void()> finished, std::function<void()> skipped,
                           std::function<void()> closed);

}  // namespace engine
