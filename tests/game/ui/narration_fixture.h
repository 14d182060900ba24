#pragma once
// The game scene as the narration and the popups see it: the translator with the shipped
// table, the canvas "MainCanvas" with the two panels and the support panel, and stand-ins for
// the on-screen controls.

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/ui/label.h"
#include "game/localization/translator.h"
#include "game/ui/dialogues.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace narration_test {

struct GameScene {
    GameScene() {
        EXPECT_TRUE(rt->loadSceneNow(1));
        rt.frames(1);
        dialogues = Dialogues::Instance();
        translator = Translator::Instance();
        // Whatever the machine's locale: the tests that want Chinese say so.
        translator->SetDisplayLanguage(Translator::kEnglishIndex);
        joystick = rt->createObject("Joystick");
        jumpButton = rt->createObject("JumpButton");
        dialogues->joystick = joystick;
        dialogues->jumpButton = jumpButton;
        rt.logs.clear();
    }
    engine::SceneObject* panel(const char* path) { return rt->findPath(std::string("MainCanvas/") + path); }
    engine::Label& gameOverLabel() { return *dialogues->gameoverText; }
    engine::Label& actionLabel() { return *dialogues->actionText; }

    testing_support::TestRuntime rt;
    Dialogues* dialogues = nullptr;
    Translator* translator = nullptr;
    engine::SceneObject* joystick = nullptr;
    engine::SceneObject* jumpButton = nullptr;
};

}  // namespace narration_test
