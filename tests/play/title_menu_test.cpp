// The title scene as a player meets it: Continue only with a saved game, New game over a
// saved game asking first, the settings panel switching every text at once and keeping the
// volumes, and the trip back from a paused game.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/preferences.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/audio/music_manager.h"
#include "game/game_components.h"
#include "game/localization/translate_text.h"
#include "game/localization/translator.h"
#include "game/save/save_codec.h"
#include "game/save/saved_data.h"
#include "game/save/serialized_game.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/settings_controller.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

// A real saved game: the game scene that Continue opens loads it (a damaged one it sets aside).
void writeSave(const std::filesystem::path& dir) {
    SerializedGame game;
    game.progress = 25;
    ASSERT_TRUE(writeSaveFiles(dir, game).ok());
}

struct Title {
    explicit Title(bool withSave) {
        if (withSave) writeSave(rt.dataDir.path());
        EXPECT_TRUE(rt->loadSceneNow(0));
        rt.frames(1);
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        rt->systemOrAdd<AudioSystem>().waitForBanks();
        rt.logs.clear();
    }
    SceneObject* at(const std::string& path) { return rt->findPath("MainCanvas/" + path); }
    Button& button(const std::string& path) { return *at(path)->getComponent<Button>(); }
    bool saveExists() { return std::filesystem::exists(rt.dataDir.path() / "gamesave.save"); }
    PopupDialogue* popup() {
        SceneObject* p = PopupDialogue::Instance()->lastPopup();
        return p ? p->getComponent<PopupDialogue>() : nullptr;
    }
    void openSettings() {
        button("SettingsButton").click();
        rt.frames(1);
    }
    // Every translated label on screen, with its text.
    std::vector<std::pair<std::string, std::string>> visibleTexts() {
        std::vector<std::pair<std::string, std::string>> out;
        for (TranslateText* t : rt->findAll<TranslateText>())
            if (Label* l = t->object().getComponent<Label>())
                out.emplace_back(t->object().parent()->name(), l->getText());
        return out;
    }
    TestRuntime rt;
};

TEST(TitleMenu, AFirstRunHasNoContinueAndNewGameStartsAtOnce) {
    Title t(false);
    EXPECT_FALSE(t.at("Menu/Continue")->activeSelf());
    EXPECT_TRUE(t.at("Menu/NewGame")->activeInHierarchy());
    t.button("Menu/Continue").click();  // hidden: not clickable
    t.button("Menu/NewGame").click();
    EXPECT_EQ(t.popup(), nullptr);
    EXPECT_TRUE(t.rt.logs.contains("new"));
    t.rt.frames(2);
    EXPECT_EQ(t.rt->activeSceneIndex(), 1);
}

TEST(TitleMenu, ASavedGameShowsContinueWhichGoesOnWithTheSave) {
    Title t(true);
    ASSERT_TRUE(t.at("Menu/Continue")->activeInHierarchy());
    t.rt->clock().setTimeScale(0);  // left paused by the settings of the game
    t.button("Menu/Continue").click();
    EXPECT_EQ(t.rt->clock().timeScale(), 1.0f);
    t.rt.frames(2);
    EXPECT_EQ(t.rt->activeSceneIndex(), 1);
    EXPECT_TRUE(t.saveExists());
}

TEST(TitleMenu, NewGameOverASavedGameAsksAndOnlyYesClearsIt) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "YES" : "NO");
        Title t(true);
        t.button("Menu/NewGame").click();
        PopupDialogue* p = t.popup();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text->getText(), "Do you want to clear your previous data and restart the game?");
        EXPECT_EQ(t.rt->clock().timeScale(), 0.0f);  // the question holds the title
        t.rt.frames(3);
        EXPECT_EQ(t.rt->activeSceneIndex(), 0);  // nothing starts while it asks
        (yes ? *p->yesButton : *p->noButton).click();
        t.rt.frames(3);
        EXPECT_EQ(t.saveExists(), !yes);
        EXPECT_TRUE(std::filesystem::exists(t.rt.dataDir.path() / "saveload.json"));
        EXPECT_EQ(t.rt.logs.contains("restart"), yes);
        EXPECT_EQ(t.rt->activeSceneIndex(), yes ? 1 : 0);
        EXPECT_EQ(t.rt->clock().timeScale(), 1.0f);
    }
}

TEST(TitleMenu, CreditsShowInAPopupWithOnlyABackButton) {
    Title t(false);
    t.button("Menu/Credits").click();
    PopupDialogue* p = t.popup();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->text->getText().find("Programmer"), std::string::npos);
    EXPECT_FALSE(p->noButton->object().activeInHierarchy());
    EXPECT_EQ(p->yesButton->object().getComponentInChildren<Label>(true)->getText(), "BACK");
    p->yesButton->click();
    t.rt.frames(1);
    EXPECT_EQ(t.rt->activeSceneIndex(), 0);
    EXPECT_EQ(t.rt->clock().timeScale(), 1.0f);
}

TEST(TitleMenu, TheLanguageSwitchChangesEveryVisibleTextInTheSameFrame) {
    Title t(false);
    t.openSettings();
    auto english = t.visibleTexts();
    ASSERT_GE(english.size(), 9u);  // menu, heading, rows, buttons
    Dropdown& languages = *t.at("SettingsPanel/Box/Language/Dropdown")->getComponent<Dropdown>();
    ASSERT_EQ(languages.options, (std::vector<std::string>{"English", "中文"}));
    EXPECT_EQ(languages.value(), 0);

    languages.setValue(1);  // no frame in between: each label has changed already
    Translator& tr = *Translator::Instance();
    EXPECT_EQ(tr.currentLanguageIndex, Translator::kChineseIndex);
    auto chinese = t.visibleTexts();
    ASSERT_EQ(chinese.size(), english.size());
    for (size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(english[i].second);
        EXPECT_NE(chinese[i].second, english[i].second);
        EXPECT_EQ(chinese[i].second, tr.Translate(english[i].second, Translator::kChineseIndex));
    }
    EXPECT_EQ(t.rt->prefs().getInt(Translator::kDisplayLanguageKey), Translator::kChineseIndex);

    tr.SetDisplayLanguage(Translator::kEnglishIndex);  // chosen elsewhere: the dropdown follows
    EXPECT_EQ(languages.value(), 0);
    EXPECT_EQ(t.visibleTexts(), english);
    EXPECT_FALSE(t.rt.logs.contains(LogLevel::Error, ""));
}

TEST(TitleMenu, ClosingTheSettingsRunsTimeAgain) {
    Title t(false);
    t.openSettings();
    EXPECT_TRUE(t.at("SettingsPanel")->activeSelf());
    EXPECT_EQ(t.rt->clock().timeScale(), 0.0f);
    t.button("SettingsPanel/Box/Back").click();
    EXPECT_FALSE(t.at("SettingsPanel")->activeSelf());
    EXPECT_EQ(t.rt->clock().timeScale(), 1.0f);
}

// A runtime on a data directory of the test's choosing, so a second run reads what the
// first one stored.
struct RuntimeOn {
    explicit RuntimeOn(const std::filesystem::path& dir) {
        game::registerAllComponents(registry);
        RuntimeDef def;
        def.dataDirectory = dir;
        def.assetRoot = testing_support::realAssetRoot();
        runtime = std::make_unique<Runtime>(def);
        installSceneBuilder(*runtime, registry);
        game::installGameSystems(*runtime);
    }
    ComponentRegistry registry;
    std::unique_ptr<Runtime> runtime;
};

TEST(TitleMenu, TheVolumeSlidersAreStoredAndComeBackInTheNextRun) {
    testing_support::TempDir dir;
    auto slider = [](Runtime& rt, const char* row) {
        return rt.findPath(std::string("MainCanvas/SettingsPanel/Box/") + row + "/Slider")->getComponent<Slider>();
    };
    {
        RuntimeOn r(dir.path());
        ASSERT_TRUE(r.runtime->loadSceneNow(0));
        r.runtime->run(1);
        r.runtime->findPath("MainCanvas/SettingsButton")->getComponent<Button>()->click();
        r.runtime->run(1);
        EXPECT_FLOAT_EQ(slider(*r.runtime, "Music")->value(), 1.0f);  // nothing stored yet: full
        slider(*r.runtime, "Music")->setValue(0.3f);
        slider(*r.runtime, "Effects")->setValue(0.65f);
        EXPECT_FLOAT_EQ(r.runtime->systemOrAdd<AudioSystem>().getBus("bus:/Music").volume(), 0.3f);
        EXPECT_FLOAT_EQ(r.runtime->systemOrAdd<AudioSystem>().getBus("bus:/SFX").volume(), 0.65f);
    }
    RuntimeOn r(dir.path());
    ASSERT_TRUE(r.runtime->loadSceneNow(0));
    r.runtime->run(1);
    // Applied to the buses at start, before the panel is ever opened.
    EXPECT_FLOAT_EQ(r.runtime->systemOrAdd<AudioSystem>().getBus("bus:/Music").volume(), 0.3f);
    r.runtime->findPath("MainCanvas/SettingsButton")->getComponent<Button>()->click();
    r.runtime->run(1);
    EXPECT_FLOAT_EQ(slider(*r.runtime, "Music")->value(), 0.3f);
    EXPECT_FLOAT_EQ(slider(*r.runtime, "Effects")->value(), 0.65f);
}

}  // namespace

namespace {

// The game scene's menus: the HUD's settings button, hiding the interface and coming back,
// and the way back to the title, which saves and so offers Continue there.
struct GameMenus {
    GameMenus() {
        EXPECT_TRUE(rt->loadSceneNow(1));
        rt.frames(1);
    }
    // The world's own save manager writes the game.
    size_t saves() const { return rt.logs.count("Game Saved"); }
    Button& button(const std::string& path) { return *rt->findPath("GameMenus/" + path)->getComponent<Button>(); }
    SceneObject* at(const std::string& path) { return rt->findPath("GameMenus/" + path); }
    TestRuntime rt;
};

TEST(GameMenus, HidingTheInterfaceAndATapBringsItBack) {
    GameMenus g;
    g.button("HUD/SettingsButton").click();
    EXPECT_EQ(g.rt->clock().timeScale(), 0.0f);
    g.button("SettingsPanel/Box/HideUI").click();
    g.rt.frames(1);
    EXPECT_FALSE(g.at("HUD")->activeSelf());
    EXPECT_FALSE(g.rt->findPath("Controls")->activeSelf());  // the joystick, jump button and progress too
    EXPECT_FALSE(g.at("SettingsPanel")->activeSelf());
    EXPECT_TRUE(g.at("HideUILayer")->activeSelf());
    EXPECT_EQ(g.rt->clock().timeScale(), 1.0f);  // the world plays on behind the hidden interface
    g.button("HideUILayer").click();
    EXPECT_TRUE(g.at("HUD")->activeSelf());
    EXPECT_TRUE(g.rt->findPath("Controls")->activeSelf());
    EXPECT_FALSE(g.at("HideUILayer")->activeSelf());
}

// The title's clouds drift in a band above the logo: at no point of their way does one pass
// behind the white "Seedling" (the canvas is 75 design pixels to the metre at 16:9, its
// centre on the camera's).
TEST(TitleScene, TheCloudsDriftAboveTheLogo) {
    TestRuntime rt;
    ASSERT_TRUE(rt->loadSceneNow(0));
    rt.frames(1);
    auto* logo = rt->findPath("MainCanvas/Title")->getComponent<RectTransform>();
    ASSERT_NE(logo, nullptr);
    const float camera = rt->findObject("Main Camera")->position().y;
    const float logoTop = camera + (logo->position.y + logo->size.y / 2) / 75.0f;
    int puffs = 0;
    for (auto& cloud : rt->findObject("Clouds")->children())
        for (auto& puff : cloud->children())
            if (auto* sprite = puff->getComponent<SpriteRenderer>()) {
                ++puffs;
                const float bottom = puff->position().y - sprite->size.y * puff->lossyScale().y / 2;
                EXPECT_GT(bottom, logoTop) << cloud->name() << "/" << puff->name();
            }
    EXPECT_GT(puffs, 0);
}

// After the ending, the support button hides with the rest of the interface and comes back
// with it.
TEST(GameMenus, HidingTheInterfaceHidesTheSupportButtonOfTheEnding) {
    GameMenus g;
    Dialogues::Instance()->showGameOverText({"progressFull", "keepPlaying"}, nullptr);
    SceneObject* support = g.rt->findPath("MainCanvas/SupportPanel");
    ASSERT_TRUE(support->activeSelf());
    g.button("HUD/SettingsButton").click();
    g.button("SettingsPanel/Box/HideUI").click();
    g.rt.frames(1);
    EXPECT_FALSE(support->activeInHierarchy());
    g.button("HideUILayer").click();
    EXPECT_TRUE(support->activeInHierarchy());
}

TEST(GameMenus, BackToTheTitleFromThePausedGameSavesAndContinueShows) {
    GameMenus g;
    g.button("HUD/SettingsButton").click();
    g.button("SettingsPanel/Box/BackToMenu").click();
    g.rt.frames(2);
    EXPECT_EQ(g.saves(), 1u);
    ASSERT_EQ(g.rt->activeSceneIndex(), 0);
    EXPECT_EQ(g.rt->clock().timeScale(), 1.0f);
    EXPECT_TRUE(g.rt->findPath("MainCanvas/Menu/Continue")->activeSelf());
}

}  // namespace
