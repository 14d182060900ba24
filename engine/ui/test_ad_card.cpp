/*
 * Builds a full-screen advertisement card from plain scene objects and runs it until it is
 * skipped, closed or destroyed. openTestAdCard creates the tree and puts a TestAdCard on its root,
 * and the button handlers reach that component through a Ref. Each frame adds real time to
 * m_elapsed, which decides when skipping is allowed and when the reward is earned. m_done and
 * m_closed keep finished and closed from being reported twice, whichever way the card ends.
 */
#include "engine/ui/test_ad_card.h"

#include <cmath>

#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Both anchors sit on the same point, so callers give a fixed centre and size: the badge, centred
// at x 110 and 180 wide, spans 20 to 200.
SceneObject* place(Runtime& rt, const char* name, SceneObject* parent, Vec2 center, Vec2 size) {
    auto* o = rt.createObject(name, parent);
    auto* r = o->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->position = center;
    r->size = size;
    return o;
}

Label* caption(Runtime& rt, SceneObject* parent, const std::string& text, float size, Color color, bool bold = false) {
    auto* o = rt.createObject("Caption", parent);
    auto* l = o->addComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->color = color;
    l->bold = bold;
    return l;
}

const Color kInk{0.96f, 0.96f, 0.96f, 1};

}  // namespace

// The last frame usually overshoots, so 15.02 s elapsed of 15 gives 0, not a negative time.
float TestAdCard::remaining() const { return std::max(0.0f, def.videoSeconds - m_elapsed); }

void TestAdCard::onFrame() {
    if (m_done || m_closed) return;
    // Real time: a modal popup stops the game clock, never the advertisement.
    m_elapsed += runtime().clock().unscaledDeltaTime();
    if (m_elapsed >= def.videoSeconds) {
        // Set before the callback, so code in finished that asks done() already gets true. It also
        // ends the counting, since later frames return at the top.
        m_done = true;
        if (finished) finished();
    }
    // Must also run on the finishing frame: no later frame gets here to show the close button.
    refresh();
}

void TestAdCard::refresh() {
    if (auto* l = countdown.get()) {
        // Rounded up, so 0.3 s left still reads "1 s" and the text never shows 0 before the
        // reward.
        if (m_done) l->text = "Reward earned. You may close the advertisement.";
        else l->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(remaining()))) + " s";
    }
    // canSkip() turns false once m_done is set, so the skip button gives way to the close button.
    // With the defaults it shows from 5 s to 15 s.
    if (auto* s = skipButton.get()) s->setActive(canSkip());
    if (auto* c = closeButton.get()) c->setActive(m_done);
}

void TestAdCard::skip() {
    if (!canSkip() || m_closed) return;
    // Reported before close(), which reports closed, so listeners hear skipped first.
    if (skipped) skipped();
    close();
}

// A press neither closes the card nor stops the countdown, and it still counts after the reward.
void TestAdCard::click() {
    if (!m_closed && clicked) clicked();
}

void TestAdCard::close() {
    if (m_closed) return;
    if (!m_done && !canSkip()) return;  // closable by skip once allowed, or at the end
    // Set before destroy, so onDestroy finds the flag and does not report closed again.
    m_closed = true;
    runtime().destroy(&object());
    if (closed) closed();
}

// Calls neither finished nor skipped: a card removed 4 s into 15 reports only closed.
void TestAdCard::onDestroy() {
    // Taken away by other means (the program quits): the network still hears the end.
    if (!m_closed) {
        m_closed = true;
        if (closed) closed();
    }
}

TestAdCard* openTestAdCard(Runtime& rt, const TestAdCardDef& def, std::function<void()> started,
                           std::function<void()> clicked, std::function<void()> finished, std::function<void()> skipped,
                           std::function<void()> closed) {
    auto* root = rt.createObject("TestAdvertisement");
    root->setPersistent(true);  // a scene switch under it does not cut the advertisement short
    root->addComponent<Canvas>()->sortingOrder = def.sortingOrder;

    auto* back = rt.createObject("Backdrop", root);
    back->addComponent<Image>()->color = {0.07f, 0.09f, 0.13f, 1};  // takes every press: nothing under it

    auto* badge = place(rt, "Badge", root, {110, 700}, {180, 56});
    auto* badgeImage = badge->addComponent<Image>();
    badgeImage->color = {0.98f, 0.78f, 0.18f, 1};
    badgeImage->shape = "rounded";
    caption(rt, badge, "TEST AD", 30, {0.1f, 0.1f, 0.1f, 1}, true);

    caption(rt, place(rt, "Title", root, {667, 610}, {1100, 90}), "Test advertisement", 60, kInk, true);
    caption(rt, place(rt, "Network", root, {667, 545}, {1100, 50}), def.network, 28, {0.7f, 0.75f, 0.8f, 1});

    auto* panel = place(rt, "LearnMore", root, {667, 375}, {860, 220});
    auto* panelImage = panel->addComponent<Image>();
    panelImage->color = {0.25f, 0.55f, 0.35f, 1};
    panelImage->shape = "rounded";
    panelImage->cornerRadius = 28;
    // Sits on the root, so close(), which destroys its own object, removes the parent of
    // everything built here.
    auto* card = root->addComponent<TestAdCard>();
    card->def = def;
    card->clicked = std::move(clicked);
    card->finished = std::move(finished);
    card->skipped = std::move(skipped);
    card->closed = std::move(closed);
    Ref<TestAdCard> self(card);
    panel->addComponent<Button>()->onClick.add([self] {
        if (auto* c = self.get()) c->click();
    });
    caption(rt, panel,
            "This is a test advertisement shown by the desktop build.\nNo advertiser, nothing is tracked.\nLearn more",
            30, kInk);

    card->countdown = caption(rt, place(rt, "Countdown", root, {667, 170}, {1100, 60}), "", 36, kInk);

    auto* skip = place(rt, "Skip", root, {1180, 70}, {220, 76});
    auto* skipImage = skip->addComponent<Image>();
    skipImage->color = {0.35f, 0.38f, 0.45f, 1};
    skipImage->shape = "rounded";
    skip->addComponent<Button>()->onClick.add([self] {
        if (auto* c = self.get()) c->skip();
    });
    caption(rt, skip, "Skip", 32, kInk);
    card->skipButton = skip;

    auto* close = place(rt, "Close", root, {1230, 690}, {170, 76});
    auto* closeImage = close->addComponent<Image>();
    closeImage->color = {0.85f, 0.3f, 0.28f, 1};
    closeImage->shape = "rounded";
    close->addComponent<Button>()->onClick.add([self] {
        if (auto* c = self.get()) c->close();
    });
    caption(rt, close, "Close", 32, kInk, true);
    card->closeButton = close;

    log::info("test advertisement on screen: " + def.network);
    // refresh() first runs with a frame, so the opening text is set here; keep its wording the
    // same as there.
    card->countdown->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(def.videoSeconds))) + " s";
    // Matches canSkip() at zero elapsed time.
    skip->setActive(def.skipAfter <= 0);
    close->setActive(false);
    // Called last, when the card is complete, though the caller does not have the returned pointer
    // yet.
    if (started) started();
    return card;
}

}  // namespace engine
