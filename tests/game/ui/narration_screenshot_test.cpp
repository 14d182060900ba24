// Offscreen pictures of the narration panels and a popup over the game, in English and in
// Chinese, written to <build>/screenshots for a person to look at; the checks here are what
// a picture must at least show (the panel drawn, the text in lines within its box).

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layer.h"
#include "game/ui/popup_dialogue.h"
#include "tests/game/ui/narration_fixture.h"
#include "tests/support/screenshots.h"

using namespace game;

using namespace engine;
using NarrationScene = narration_test::GameScene;  // a name of its own: a unity batch may hold another GameScene

namespace {

// A bit of world behind the panels: sky, hills, ground and the seed.
const char* kWorld = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5, "clearColor": "#8fc9ef"}]},
  {"name": "Hills", "position": [0, 0, 6], "components": [{"type": "SpriteRenderer", "shape": "polygon",
   "color": "#a7d39a", "sortingOrder": -4, "points": [[-12,-5],[-12,-1.5],[-6,0.2],[0,-1.2],[6,0.6],[12,-1],[12,-5]]}]},
  {"name": "Ground", "position": [0, 0, 5], "components": [{"type": "SpriteRenderer", "shape": "polygon",
   "color": "#6b4a2f", "sortingOrder": -3, "points": [[-12,-5],[-12,-2.6],[-4,-2.2],[4,-2.5],[12,-2.1],[12,-5]]}]},
  {"name": "Seed", "position": [-2, -1.9, 0], "components": [{"type": "SpriteRenderer", "shape": "ellipse",
   "size": [0.9, 0.9], "color": "#8b5a2b"}]}
]})";

struct NarrationShots : NarrationScene {
    NarrationShots() {
        SceneLoader loader(*rt, rt.registry);
        EXPECT_TRUE(loader.loadSceneJson(nlohmann::json::parse(kWorld), "world").ok);
        renderer =
            rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        rt.frames(1);
    }
    // Draws, writes <build>/screenshots/<name>.png and returns the picture.
    PixelBuffer shoot(const std::string& name) {
        rt.frames(2);
        return testing_support::saveScreenshot(*renderer, name);
    }
    // The lines the label was laid out in, as the layer laid it out for the last frame.
    int linesOf(Label& label) {
        for (const UiNode& n : rt->systemOrAdd<UiLayer>().nodes())
            if (n.widget == &label) {
                TextLayoutDef def;
                def.maxWidth = n.rect.w;
                def.lineSpacing = label.lineSpacing;
                TextLayout out;
                rt->systemOrAdd<UiLayer>().text().layout({{label.getText(), 0, label.color, label.fontSize}}, def, out);
                EXPECT_LE(out.width, n.rect.w + 1);
                EXPECT_LE(out.height, n.rect.h + 1) << "the text runs out of its box";
                return out.lines;
            }
        ADD_FAILURE() << "label not laid out";
        return 0;
    }
    Renderer* renderer = nullptr;
};

float darkness(const PixelBuffer& px, int x, int y) {
    Color c = px.at(x, y);
    return 1 - (c.r + c.g + c.b) / 3;
}

TEST(NarrationScreenshots, GameOverPanelWithThreeParagraphsInEnglishAndChinese) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        NarrationShots s;
        s.translator->SetDisplayLanguage(language);
        s.dialogues->showGameOverText({"killedByInsect", "spawnNormalTree", "toRestart"}, nullptr);
        PixelBuffer px = s.shoot(language < 0 ? "gameover_en" : "gameover_zh");
        // The dark panel covers the sky.
        EXPECT_GT(darkness(px, 20, 20), 0.7f);
        int lines = s.linesOf(s.gameOverLabel());
        // Three paragraphs with a blank line between each, the middle one wrapped.
        EXPECT_GE(lines, 6);
    }
}

TEST(NarrationScreenshots, TheEndingInChineseWithTheSupportButton) {
    NarrationShots s;
    s.translator->SetDisplayLanguage(Translator::kChineseIndex);
    s.dialogues->showGameOverText({"killedByBird", "spawnOnCliff", "progressFull", "keepPlaying"}, nullptr);
    PixelBuffer px = s.shoot("ending_zh");
    EXPECT_TRUE(s.panel("SupportPanel")->activeSelf());
    EXPECT_LT(darkness(px, 667, 750 - 122), 0.6f);  // the green support button
    EXPECT_GE(s.linesOf(s.gameOverLabel()), 7);
}

TEST(NarrationScreenshots, ActionPanelAndAPopupOverTheGame) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        NarrationShots s;
        s.translator->SetDisplayLanguage(language);
        s.dialogues->showActionText("selectSpawn");
        PixelBuffer action = s.shoot(language < 0 ? "action_en" : "action_zh");
        EXPECT_GE(s.linesOf(s.actionLabel()), 2);
        EXPECT_LT(darkness(action, 400, 200), 0.2f);  // the light panel near the top, clear of the seed
        s.dialogues->hideActionText();
        PopupDialogue::Instance()->createPopupDialogue(
            Dialogues::getDialog("supportDialog"), [] {}, PopupDialogue::caption("YES"));
        PixelBuffer popup = s.shoot(language < 0 ? "popup_en" : "popup_zh");
        EXPECT_LT(darkness(popup, 667, 375), 0.2f);                           // the popup's light box
        EXPECT_GT(darkness(popup, 20, 20), darkness(action, 20, 20) + 0.2f);  // the game dimmed behind it
    }
}

}  // namespace
