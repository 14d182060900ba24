// Offscreen pictures of the title and of both settings panels, in English and Chinese,
// written to <build>/screenshots for a person to look at. The checks are what a picture must
// at least show: the panel over a dimmed world, the menu's buttons in their colours, and
// every caption on one line inside its box.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/label.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layer.h"
#include "game/localization/translate_text.h"
#include "game/localization/translator.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

struct Shots {
    explicit Shots(int scene, bool withSave = false) {
        if (withSave) std::ofstream(rt.dataDir.path() / "gamesave.save") << "x";
        EXPECT_TRUE(rt->loadSceneNow(scene));
        renderer =
            rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        rt.frames(1);
    }
    void language(int index) { Translator::Instance()->SetDisplayLanguage(index); }
    PixelBuffer shoot(const std::string& name) {
        rt.frames(2);
        return testing_support::saveScreenshot(*renderer, name);
    }
    // Every translated caption on screen fits its box on one line.
    void captionsFitOnOneLine() {
        int checked = 0;
        for (const UiNode& n : rt->systemOrAdd<UiLayer>().nodes()) {
            auto* label = dynamic_cast<Label*>(n.widget);
            if (!label || !label->object().getComponent<TranslateText>()) continue;
            TextLayoutDef def;
            def.maxWidth = n.rect.w;
            TextLayout out;
            rt->systemOrAdd<UiLayer>().text().layout({{label->getText(), 0, label->color, label->fontSize}}, def, out);
            EXPECT_EQ(out.lines, 1) << label->getText();
            EXPECT_LE(out.width, n.rect.w - 8) << label->getText() << " touches the edge of its box";
            ++checked;
        }
        EXPECT_GE(checked, 4);
    }
    void click(const std::string& path) { rt->findPath(path)->getComponent<Button>()->click(); }
    TestRuntime rt;
    Renderer* renderer = nullptr;
};

float distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Pixel (x, y) of the picture, y from the top, at design pixel (dx, dy) from the bottom left.
Color design(const PixelBuffer& px, float dx, float dy) {
    return px.at(static_cast<int>(dx), static_cast<int>(kDesignPixelsHigh - dy));
}

TEST(MenuScreenshots, TheTitleInEnglishAndInChineseWithContinue) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        Shots s(0, language == Translator::kChineseIndex);
        s.language(language);
        PixelBuffer px = s.shoot(language < 0 ? "title_en" : "title_zh");
        // The menu's buttons (centre column at x = 667 + 390), New game in its orange.
        EXPECT_LT(distance(design(px, 667 + 390 - 140, 375 + 35), Color{0.89f, 0.63f, 0.27f, 1}), 0.1f);
        // Continue only with a saved game: green there, sky otherwise.
        Color continueAt = design(px, 667 + 390 - 140, 375 + 130);
        EXPECT_EQ(distance(continueAt, Color{0.435f, 0.682f, 0.353f, 1}) < 0.1f, language >= 0);
        s.captionsFitOnOneLine();
    }
}

TEST(MenuScreenshots, TheTitleSettingsWithTheLanguageListOpen) {
    Shots s(0);
    s.language(Translator::kChineseIndex);
    PixelBuffer before = s.shoot("title_before_settings");
    s.click("MainCanvas/SettingsButton");
    s.rt->findPath("MainCanvas/SettingsPanel/Box/Language/Dropdown")->getComponent<Dropdown>()->expanded = true;
    PixelBuffer px = s.shoot("title_settings_zh");
    Color sky = design(before, 40, 700), dimmed = design(px, 40, 700);
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, sky.r + sky.g + sky.b - 0.6f);                         // the world dimmed
    EXPECT_LT(distance(design(px, 667 - 340, 375 - 250), Color{0.984f, 0.965f, 0.914f, 1}), 0.05f);  // the box
    s.captionsFitOnOneLine();
}

TEST(MenuScreenshots, TheCreditsOverTheTitle) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        Shots s(0);
        s.language(language);
        s.click("MainCanvas/Menu/Credits");
        PixelBuffer px = s.shoot(language < 0 ? "credits_en" : "credits_zh");
        EXPECT_LT(distance(design(px, 667 - 360, 375 + 190), Color{0.984f, 0.965f, 0.914f, 1}), 0.05f);  // the box
        // The message stays inside the popup's box.
        for (const UiNode& n : s.rt->systemOrAdd<UiLayer>().nodes()) {
            auto* label = dynamic_cast<Label*>(n.widget);
            if (!label || label->object().name() != "Message") continue;
            TextLayoutDef def;
            def.maxWidth = n.rect.w;
            TextLayout out;
            s.rt->systemOrAdd<UiLayer>().text().layout({{label->getText(), 0, label->color, label->fontSize}}, def,
                                                       out);
            EXPECT_LE(out.height, n.rect.h) << "the credits run out of the box";
            EXPECT_GE(out.lines, 4);
        }
    }
}

TEST(MenuScreenshots, TheGameSettingsPanelInEnglishAndChinese) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        Shots s(1);
        // A bit of world behind the panel.
        SceneLoader loader(*s.rt, s.rt.registry);
        EXPECT_TRUE(loader
                        .loadSceneJson(nlohmann::json::parse(R"({"objects": [
          {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5, "clearColor": "#8fc9ef"}]},
          {"name": "Hills", "position": [0, 0, 6], "components": [{"type": "SpriteRenderer", "shape": "polygon",
           "color": "#a7d39a", "points": [[-12,-5],[-12,-1.5],[-6,0.2],[0,-1.2],[6,0.6],[12,-1],[12,-5]]}]}]})"),
                                       "world")
                        .ok);
        s.language(language);
        s.click("GameMenus/HUD/SettingsButton");
        EXPECT_EQ(s.rt->clock().timeScale(), 0.0f);
        PixelBuffer px = s.shoot(language < 0 ? "game_settings_en" : "game_settings_zh");
        EXPECT_LT(distance(design(px, 667 - 380, 375 - 300), Color{0.984f, 0.965f, 0.914f, 1}), 0.05f);
        s.captionsFitOnOneLine();
    }
}

}  // namespace
