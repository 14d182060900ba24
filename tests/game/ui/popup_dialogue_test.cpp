// The popup: made from its prefab under "MainCanvas", answered once, and game time held while
// any modal is open.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/file_io.h"
#include "engine/core/game_clock.h"
#include "engine/ui/button.h"
#include "game/core/popups.h"
#include "game/ui/modal_pause.h"
#include "game/ui/popup_dialogue.h"
#include "tests/game/ui/narration_fixture.h"

using namespace game;

using namespace engine;
using NarrationScene = narration_test::GameScene;  // a name of its own: a unity batch may hold another GameScene
using testing_support::TestRuntime;

namespace {

// Opens popups through the PopupDialogue manager, clicks their buttons and checks three results:
// whether the action ran, whether the popup left the scene, and whether game time runs. open()
// returns this handle, whose accessors reach into the live popup, and gone() steps the frame in
// which a closed popup disappears. Popups and other modals share one pause, so time resumes at the
// click that closes the last of them, before the next frame.
struct Popup {
    Ref<SceneObject> root;  // empty once the popup is destroyed
    PopupDialogue* popup;
    std::string message() const { return popup->text->getText(); }
    Button& yes() const { return *popup->yesButton; }
    Button& no() const { return *popup->noButton; }
    std::string caption() const { return yes().object().getComponentInChildren<RichLabel>(true)->getText(); }
};

// Takes the popup from lastPopup() straight after creating it, so the handle belongs to this call.
// If creation was refused, the check fails and popup is null, and the accessors must not be used
// then.
Popup open(const std::string& message, std::function<void()> action, const std::string& caption = "YES") {
    PopupDialogue* manager = PopupDialogue::Instance();
    manager->createPopupDialogue(message, std::move(action), caption);
    SceneObject* root = manager->lastPopup();
    EXPECT_NE(root, nullptr);
    return {root, root ? root->getComponent<PopupDialogue>() : nullptr};
}

// Closing takes effect over a frame, so one is run first. The path is looked up by name, so this
// answers true only when no other popup is open under the canvas.
bool gone(NarrationScene& g, const Ref<SceneObject>& root) {
    g.rt.frames(1);
    return g.rt->findPath("MainCanvas/PopupDialog") == nullptr && !root;
}

TEST(Popup, AQuestionShowsBothButtonsPausesAndRunsItsActionOnceBeforeClosing) {
    NarrationScene g;
    int runs = 0;
    bool openDuringAction = false;
    // The lambda refers to locals by reference, which is fine because the popup is answered within
    // this test.
    Popup p = open(Dialogues::getDialog("hintDialog"), [&] {
        ++runs;
        openDuringAction = g.rt->findPath("MainCanvas/PopupDialog") != nullptr;
    });
    EXPECT_EQ(p.root->parent(), g.rt->findObject("MainCanvas"));
    EXPECT_EQ(p.message(), "Do you want to watch ads to get a hint?");
    EXPECT_EQ(p.caption(), "YES");
    EXPECT_TRUE(p.no().object().activeSelf());
    EXPECT_EQ(g.rt->clock().timeScale(), 0);
    p.yes().click();
    // No frame has passed since the first click, so the popup object is still there to be clicked.
    // It must ignore the second answer, and runs stays at 1.
    p.yes().click();  // a double click
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(openDuringAction);
    EXPECT_EQ(g.rt->clock().timeScale(), 1);
    EXPECT_TRUE(gone(g, p.root));
}

TEST(Popup, AMessageHasOnlyItsConfirmButtonAndCancelRunsNothing) {
    NarrationScene g;
    // A null action makes this a plain message: there is nothing to refuse, so the cancel button
    // is hidden. An action, even an empty lambda, makes it a question with both buttons.
    Popup message = open(Dialogues::getDialog("thanksDialog"), nullptr);
    EXPECT_FALSE(message.no().object().activeSelf());
    message.yes().click();
    EXPECT_EQ(g.rt->clock().timeScale(), 1);
    EXPECT_TRUE(gone(g, message.root));

    int runs = 0;
    Popup question = open("q", [&] { ++runs; });
    question.no().click();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(g.rt->clock().timeScale(), 1);
    EXPECT_TRUE(gone(g, question.root));
}

// Mended: game time runs again only when the last modal closes.
TEST(Popup, TwoModalsOpenHoldTheGameUntilTheLastCloses) {
    NarrationScene g;
    // The support offer: confirming opens the thanks message from inside the action.
    Popup thanks{};
    Popup support = open(Dialogues::getDialog("supportDialog"),
                         [&] { thanks = open(Dialogues::getDialog("thanksDialog"), nullptr); });
    // The action opens the second popup before the first one closes, so the number of open modals
    // goes 1, 2, 1 and time has no moment to resume.
    support.yes().click();
    ASSERT_NE(thanks.popup, nullptr);
    EXPECT_EQ(g.rt->clock().timeScale(), 0);  // the thanks message is still on screen
    double frozen = g.rt->clock().time();
    g.rt.frames(30);
    // Exact equality is meant: at time scale 0 the thirty frames must add nothing at all.
    EXPECT_EQ(g.rt->clock().time(), frozen);
    thanks.yes().click();
    EXPECT_EQ(g.rt->clock().timeScale(), 1);

    // Two independent popups and another modal (the settings panel stands in): any order.
    Popup a = open("a", nullptr);
    Popup b = open("b", nullptr);
    SceneObject* settings = g.rt->createObject("Settings");
    // A bare component is enough, as ModalPause identifies a modal by the component passed to
    // open() and close().
    auto* settingsModal = settings->addComponent<Component>();
    g.rt->systemOrAdd<ModalPause>().open(*settingsModal);
    a.yes().click();
    EXPECT_EQ(g.rt->clock().timeScale(), 0);
    g.rt->systemOrAdd<ModalPause>().close(*settingsModal);
    EXPECT_EQ(g.rt->clock().timeScale(), 0);
    b.yes().click();
    EXPECT_EQ(g.rt->clock().timeScale(), 1);
}

// Mended: closing one popup made the next manager read lose the other one still open.
TEST(Popup, ClosingOnePopupKeepsTheOtherAsTheNewest) {
    NarrationScene g;
    // Both passes share one scene, so each has to close both of its popups. The null check at the
    // end shows that the next pass starts with none.
    for (bool closeNewest : {false, true}) {
        SCOPED_TRACE(closeNewest ? "the newest closes" : "the older closes");
        Popup a = open("a", nullptr);
        Popup b = open("b", nullptr);
        EXPECT_EQ(PopupDialogue::Instance()->lastPopup(), b.root.get());
        (closeNewest ? b : a).yes().click();
        g.rt.frames(1);  // the closed one is gone; the manager is found afresh
        // From here to the end of the loop body this name hides the helper open(), so both popups
        // have to be created above it.
        Popup& open = closeNewest ? a : b;
        ASSERT_TRUE(open.root);
        // If b closes, the newest falls back to a. If a closes, b must stay the newest.
        EXPECT_EQ(PopupDialogue::Instance()->lastPopup(), open.root.get());
        open.yes().click();
        g.rt.frames(1);
        EXPECT_EQ(PopupDialogue::Instance()->lastPopup(), nullptr);
    }
}

TEST(Popup, AnActionThatThrowsStillClosesThePopup) {
    NarrationScene g;
    Popup p = open("q", [] { throw std::runtime_error("the ad network is gone"); });
    // The exception must not escape the click: it ends up in the log as an error, and the popup
    // still closes and gives up its pause.
    p.yes().click();
    EXPECT_TRUE(g.rt.logs.contains(LogLevel::Error, "the ad network is gone"));
    EXPECT_EQ(g.rt->clock().timeScale(), 1);
    EXPECT_TRUE(gone(g, p.root));
}

TEST(Popup, BothCaptionsShowInTheDisplayLanguage) {
    NarrationScene g;
    g.translator->SetDisplayLanguage(Translator::kChineseIndex);
    // The caption is looked up in the dialogue table first, so the button shows its Chinese text.
    Popup credits = open(Dialogues::getDialog("credits"), nullptr, Dialogues::getDialog("BACK"));
    EXPECT_EQ(credits.caption(), "返回");
    EXPECT_TRUE(credits.message().starts_with("程序："));
    credits.yes().click();
    // Asked from below the menus (the music manager's restart question) in English words.
    askPopup(
        *g.rt, "hintDialog", [] {}, "YES");
    // askPopup() is used here without a handle, so the popup is fetched from the manager. The
    // component pointer stays null until root is known to exist.
    Popup hint{PopupDialogue::Instance()->lastPopup(), nullptr};
    ASSERT_TRUE(hint.root);
    hint.popup = hint.root->getComponent<PopupDialogue>();
    // The caption was passed as the English word YES, so the popup itself must put it into the
    // display language.
    EXPECT_EQ(hint.caption(), "确定");
    g.rt.frames(1);
    EXPECT_EQ(hint.no().object().getComponentInChildren<RichLabel>(true)->getText(), "取消");
}

TEST(Popup, WithoutCanvasOrTemplateThePopupIsRefusedWithALogLine) {
    {
        // The braces end this runtime before the second one is made, since Instance() is called
        // without saying which runtime is meant.
        TestRuntime rt;
        rt.frames(1);
        PopupDialogue* manager = PopupDialogue::Instance();
        rt.frames(1);
        manager->createPopupDialogue(
            "q", [] {}, "YES");
        EXPECT_EQ(manager->lastPopup(), nullptr);
        EXPECT_TRUE(rt.logs.contains(LogLevel::Info, "find canvas"));
        EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "no \"MainCanvas\" in the scene"));
        // A refused popup must not leave the pause held, as there would be no button to release
        // it.
        EXPECT_EQ(rt->clock().timeScale(), 1);
    }
    {
        testing_support::TempDir assets;
        std::filesystem::create_directories(assets.path() / "scenes");
        ASSERT_TRUE(writeFileAtomic(assets.path() / "project.json", R"({"scenes": ["scenes/a.json"]})"));
        TestRuntime rt(assets.path());
        // With a canvas in place the first refusal no longer applies, so creation gets as far as
        // the template, which this temporary project does not contain.
        rt->createObject("MainCanvas");
        PopupDialogue* manager = PopupDialogue::Instance();
        rt.frames(1);
        manager->createPopupDialogue(
            "q", [] {}, "YES");
        EXPECT_EQ(manager->lastPopup(), nullptr);
        EXPECT_TRUE(rt.logs.contains(LogLevel::Error, "no template \"UI/PopupDialog\""));
        EXPECT_EQ(rt->clock().timeScale(), 1);
    }
}

}  // namespace
