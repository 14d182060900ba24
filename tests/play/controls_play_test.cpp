// The game played with one device at a time, as recorded input fed to the runtime's queue:
// the keyboard alone, a gamepad alone (SDL game-controller events through the window's own
// translation) and the mouse alone. Each reaches the first death and the respawn; the keys
// and the pad back out of every menu (pause menu, settings, book, controls screen) and hold
// game time while one is up; the title starts a new game by arrows and Enter and asks before
// quitting; a binding is changed on the controls screen, refused when taken, kept in the
// settings file across a restart and reset, and a damaged entry gives the defaults.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/preferences.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/ui_layer.h"
#include "game/core/controls.h"
#include "game/game_components.h"
#include "game/localization/translator.h"
#include "game/ui/controls_screen.h"
#include "game/ui/pause_menu.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/settings_controller.h"
#include "game/world/player_movement.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

enum class Device { Keys, Pad, Mouse };
const char* nameOf(Device d) { return d == Device::Keys ? "keys" : d == Device::Pad ? "pad" : "mouse"; }

struct Played {
    explicit Played(int scene) { start(scene); }

    // Builds the runtime over the fixture's data directory (again, for a restart) and loads `scene`.
    void start(int scene) {
        if (rt.runtime) rt.runtime.reset();
        RuntimeDef def;
        def.dataDirectory = rt.dataDir.path();
        def.assetRoot = testing_support::realAssetRoot();
        rt.runtime = std::make_unique<Runtime>(def);
        installSceneBuilder(*rt.runtime, rt.registry);
        rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        pad = GamepadFeed{};
        EXPECT_TRUE(rt->loadSceneNow(scene));
        rt.frames(1);
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        rt->systemOrAdd<AudioSystem>().waitForBanks();
        rt.frames(2);
    }

    // One press and release of a key (down one frame, up the next).
    void key(Key k) {
        rt->input().pressKey(k);
        rt.frames(1);
        rt->input().releaseKey(k);
        rt.frames(1);
    }
    void padButton(Uint8 sdlButton) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = sdlButton;
        pad.handle(rt->input(), e);
        rt.frames(1);
        e.type = SDL_CONTROLLERBUTTONUP;
        pad.handle(rt->input(), e);
        rt.frames(1);
    }
    void stick(Sint16 x) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        e.caxis.value = x;
        pad.handle(rt->input(), e);
    }
    // The pointer in output pixels at a design point (y up).
    static Vec2 screen(Vec2 design) { return {design.x, kDesignHeight - design.y}; }
    void click(Vec2 design) {
        rt->input().movePointer(screen(design));
        rt.frames(1);
        rt->input().pressPointer(screen(design));
        rt.frames(1);
        rt->input().releasePointer(screen(design));
        rt.frames(1);
    }
    // The centre of a widget's rectangle, in design pixels.
    Vec2 centreOf(const std::string& path) {
        SceneObject* o = rt->findPath(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {};
        for (const UiNode& n : rt->systemOrAdd<UiLayer>().nodes())
            if (&n.widget->object() == o) return {n.rect.x + n.rect.w / 2, n.rect.y + n.rect.h / 2};
        ADD_FAILURE() << path << " is not on screen";
        return {};
    }
    bool until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            rt.frames(1);
        }
        return done();
    }
    bool shown(const std::string& path) {
        SceneObject* o = rt->findPath(path);
        return o && o->activeInHierarchy();
    }
    std::string focused() {
        Selectable* f = rt->systemOrAdd<UiLayer>().focused();
        return f ? f->object().name() : "";
    }
    PlayerMovement* player() { return rt->findFirst<PlayerMovement>(); }
    float timeScale() { return rt->clock().timeScale(); }

    TestRuntime rt;
    GamepadFeed pad;
};

// Walks the seed right from the start into the first hazard and brings a new seed back,
// with one device: the keys (Right, then R and Space), the pad (stick, then A where the
// player would tap), the mouse (the on-screen joystick, then a click on the game-over panel).
TEST(ControlsPlay, EachDeviceAloneReachesTheFirstDeathAndRespawns) {
    for (Device d : {Device::Keys, Device::Pad, Device::Mouse}) {
        SCOPED_TRACE(nameOf(d));
        Played p(1);
        PlayerMovement* seed = p.player();
        ASSERT_NE(seed, nullptr);
        const float startX = seed->object().position().x;
        Vec2 stickCentre = p.centreOf("Controls/Joystick");
        if (d == Device::Keys) p.rt->input().pressKey(Key::Right);
        if (d == Device::Pad) p.stick(32767);
        if (d == Device::Mouse) {
            p.rt->input().pressPointer(Played::screen(stickCentre));
            p.rt.frames(1);
            p.rt->input().movePointer(Played::screen({stickCentre.x + 90, stickCentre.y}));
        }
        ASSERT_TRUE(p.until([&] { return seed->isDead; }, 1500)) << "walked right into the first hazard";
        EXPECT_GT(seed->object().position().x, startX + 2);
        if (d == Device::Keys) p.rt->input().releaseKey(Key::Right);
        if (d == Device::Pad) p.stick(0);
        if (d == Device::Mouse) p.rt->input().releasePointer(Played::screen({stickCentre.x + 90, stickCentre.y}));
        ASSERT_TRUE(p.until([&] { return p.shown("MainCanvas/GameOverPanel"); }, 600)) << "the death's narration";
        ASSERT_TRUE(seed->isFullyDead);
        // Beside the catalogue's "Tap to respawn.": the device's own action.
        auto* action = p.rt->findPath("MainCanvas/GameOverPanel/DeviceAction")->getComponent<Label>();
        EXPECT_EQ(action->getText(), d == Device::Keys  ? "R: choose where, Space: respawn there"
                                     : d == Device::Pad ? "A: respawn, X: choose where"
                                                        : "");
        if (d == Device::Keys) {
            p.key(Key::R);
            EXPECT_TRUE(seed->isSelectingSpawnPoint);
            p.key(Key::Space);
        }
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_A);
        if (d == Device::Mouse) p.click({667, 375});
        p.rt.frames(2);
        EXPECT_FALSE(seed->isDead) << "a new seed";
        EXPECT_FALSE(p.shown("MainCanvas/GameOverPanel"));
        EXPECT_EQ(p.rt->input().lastDevice(), d == Device::Keys  ? InputDevice::Keyboard
                                              : d == Device::Pad ? InputDevice::Gamepad
                                                                 : InputDevice::Pointer);
    }
}

// The pad chooses a spawn point too: X starts the choice, the D-pad and the stick step
// through the open points (wrapping), A starts there.
TEST(ControlsPlay, APadChoosesTheSpawnPoint) {
    Played p(1);
    PlayerMovement* seed = p.player();
    ASSERT_NE(seed, nullptr);
    p.key(Key::Y);  // the quick death opens the choice at once
    ASSERT_TRUE(seed->isSelectingSpawnPoint);
    const int count = static_cast<int>(seed->activePositions.size());
    ASSERT_GE(count, 1);
    const int first = seed->currentSpawnPoint;
    p.padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(seed->currentSpawnPoint, (first + 1) % count);
    p.stick(-32767);
    p.rt.frames(1);
    p.stick(0);
    p.rt.frames(1);
    EXPECT_EQ(seed->currentSpawnPoint, first) << "the stick steps back";
    p.padButton(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(seed->isDead);
    EXPECT_FALSE(seed->isSelectingSpawnPoint);
}

// Escape / Start opens the pause menu, which holds the game; from it the settings, the book
// and the controls screen open and each backs out one level to the menu; the last step
// resumes. Keys and the pad alike.
TEST(ControlsPlay, KeysAndPadReachAndLeaveEveryMenuWhileThePauseHoldsTheGame) {
    for (Device d : {Device::Keys, Device::Pad}) {
        SCOPED_TRACE(nameOf(d));
        Played p(1);
        auto menu = [&] { d == Device::Keys ? p.key(Key::Escape) : p.padButton(SDL_CONTROLLER_BUTTON_START); };
        auto back = [&] { d == Device::Keys ? p.key(Key::Escape) : p.padButton(SDL_CONTROLLER_BUTTON_B); };
        auto down = [&] { d == Device::Keys ? p.key(Key::Down) : p.padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN); };
        auto right = [&] { d == Device::Keys ? p.key(Key::Right) : p.padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); };
        auto ok = [&] { d == Device::Keys ? p.key(Key::Return) : p.padButton(SDL_CONTROLLER_BUTTON_A); };

        menu();
        ASSERT_TRUE(p.shown("GameMenus/PauseMenu"));
        EXPECT_EQ(p.timeScale(), 0);
        EXPECT_EQ(p.focused(), "Resume");
        // Held game time: a walking key moves nothing behind the menu.
        const float x = p.player()->object().position().x;
        p.rt->input().pressKey(Key::D);
        p.rt.frames(40);
        p.rt->input().releaseKey(Key::D);
        p.rt.frames(1);
        EXPECT_EQ(p.player()->object().position().x, x);

        down();
        EXPECT_EQ(p.focused(), "Settings");
        ok();
        EXPECT_TRUE(p.shown("GameMenus/SettingsPanel"));
        back();
        EXPECT_FALSE(p.shown("GameMenus/SettingsPanel"));
        EXPECT_TRUE(p.shown("GameMenus/PauseMenu")) << "back to the menu it came from";
        EXPECT_EQ(p.focused(), "Settings") << "and to the button that opened the panel";
        EXPECT_EQ(p.timeScale(), 0);

        down();
        EXPECT_EQ(p.focused(), "PlantBook");
        ok();
        ASSERT_TRUE(p.shown("GameMenus/BookLayer"));
        auto* book = p.rt->findPath("GameMenus/BookLayer")->getComponentInChildren<PageCurlBook>();
        ASSERT_NE(book, nullptr);
        const int page = book->page;
        right();
        p.rt.frames(40);  // the turn's animation, on real time
        EXPECT_EQ(book->page, page + 2) << "the book turned";
        back();
        EXPECT_FALSE(p.shown("GameMenus/BookLayer"));
        EXPECT_TRUE(p.shown("GameMenus/PauseMenu"));
        EXPECT_EQ(p.focused(), "PlantBook");

        down();
        EXPECT_EQ(p.focused(), "Controls");
        ok();
        EXPECT_TRUE(p.shown("GameMenus/ControlsScreen"));
        back();
        EXPECT_FALSE(p.shown("GameMenus/ControlsScreen"));

        EXPECT_EQ(p.timeScale(), 0);
        back();
        EXPECT_FALSE(p.shown("GameMenus/PauseMenu"));
        EXPECT_EQ(p.timeScale(), 1) << "the last level resumes the game";
        if (d == Device::Pad) {
            p.padButton(SDL_CONTROLLER_BUTTON_B);
            EXPECT_FALSE(p.shown("GameMenus/PauseMenu")) << "B alone does not pause";
        }
    }
}

// The hidden interface ("Tap to show the interface") comes back with Escape or pad B too,
// and says so beside the tap prompt.
TEST(ControlsPlay, TheHiddenInterfaceComesBackByKeyOrPad) {
    Played p(1);
    for (Device d : {Device::Keys, Device::Pad}) {
        SCOPED_TRACE(nameOf(d));
        p.rt->findPath("GameMenus/SettingsPanel")->setActive(true);
        p.rt->findPath("GameMenus/SettingsPanel")->getComponent<SettingsController>()->openSetting();
        p.rt->findPath("GameMenus/SettingsPanel")->getComponent<SettingsController>()->hideUI();
        p.rt.frames(1);
        ASSERT_TRUE(p.shown("GameMenus/HideUILayer"));
        EXPECT_FALSE(p.shown("GameMenus/HUD"));
        d == Device::Keys ? p.key(Key::Escape) : p.padButton(SDL_CONTROLLER_BUTTON_B);
        EXPECT_FALSE(p.shown("GameMenus/HideUILayer"));
        EXPECT_TRUE(p.shown("GameMenus/HUD"));
        EXPECT_FALSE(p.shown("GameMenus/PauseMenu")) << "one level only";
        EXPECT_EQ(p.rt->findPath("GameMenus/HideUILayer/DeviceAction")->getComponent<Label>()->getText(),
                  d == Device::Keys ? "or press Escape" : "or press B");
    }
}

// The book key (Tab / pad Y) opens the book in play and closes it again.
TEST(ControlsPlay, TheBookKeyOpensAndClosesTheBook) {
    Played p(1);
    p.key(Key::Tab);
    EXPECT_TRUE(p.shown("GameMenus/BookLayer"));
    EXPECT_EQ(p.timeScale(), 0);
    p.padButton(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_FALSE(p.shown("GameMenus/BookLayer"));
    EXPECT_EQ(p.timeScale(), 1);
}

// The mouse alone reaches the same menus through their buttons.
TEST(ControlsPlay, TheMouseOpensAndLeavesTheMenus) {
    Played p(1);
    p.click(p.centreOf("GameMenus/HUD/SettingsButton"));
    ASSERT_TRUE(p.shown("GameMenus/SettingsPanel"));
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Controls"));
    ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    p.click(p.centreOf("GameMenus/ControlsScreen/Box/Back"));
    EXPECT_FALSE(p.shown("GameMenus/ControlsScreen"));
    EXPECT_EQ(p.timeScale(), 0) << "the settings still hold the game";
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Close"));
    EXPECT_EQ(p.timeScale(), 1);
    EXPECT_EQ(p.rt->input().lastDevice(), InputDevice::Pointer);
}

// The title by keys: the focus starts on the first button shown, arrows move it, Enter
// starts a new game; Escape asks before quitting and Escape again closes the question.
TEST(ControlsPlay, TheTitleByKeysStartsANewGameAndAsksBeforeQuitting) {
    Played p(0);
    p.key(Key::Escape);
    PopupDialogue* any = PopupDialogue::Instance();
    ASSERT_NE(any->lastPopup(), nullptr) << "the quit question";
    EXPECT_EQ(any->lastPopup()->getComponent<PopupDialogue>()->text->getText(), "Do you want to quit the game?");
    p.key(Key::Escape);
    p.rt.frames(1);
    EXPECT_EQ(PopupDialogue::Instance()->lastPopup(), nullptr);
    EXPECT_FALSE(p.rt->quitRequested());

    EXPECT_EQ(p.focused(), "NewGame") << "Continue is hidden without a saved game";
    p.key(Key::Down);
    EXPECT_EQ(p.focused(), "Support");
    p.key(Key::Up);
    EXPECT_EQ(p.focused(), "NewGame");
    p.key(Key::Return);
    ASSERT_TRUE(p.until([&] { return p.rt->activeSceneIndex() == 1; }, 300)) << "a new game started";
}

// A binding changed on the controls screen by pressing the new key: refused when another
// action has it, kept in the settings file, in force after a restart, reset to defaults.
TEST(ControlsPlay, ABindingIsChangedStoredKeptAcrossARestartAndReset) {
    Played p(1);
    p.key(Key::Escape);
    for (int i = 0; i < 3; ++i) p.key(Key::Down);
    ASSERT_EQ(p.focused(), "Controls");
    p.key(Key::Return);
    ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    auto* screen = p.rt->findPath("GameMenus/ControlsScreen")->getComponent<ControlsScreen>();
    EXPECT_EQ(screen->rowText(4), "jump: Space, Up, W | A");
    EXPECT_EQ(p.focused(), "Keys") << "the first row's key field";
    for (int i = 0; i < 4; ++i) p.key(Key::Down);
    ASSERT_EQ(p.focused(), "Keys");
    ASSERT_EQ(p.rt->systemOrAdd<UiLayer>().focused()->object().parent()->name(), "jump");

    p.key(Key::Return);
    EXPECT_TRUE(screen->waitingForKey());
    p.key(Key::R);  // taken by "Choose where to respawn"
    EXPECT_FALSE(screen->waitingForKey());
    EXPECT_TRUE(p.rt.logs.contains("R is already used for: Choose where to respawn"));
    EXPECT_EQ(p.rt->input().binding("jump")->keys, (std::vector<Key>{Key::Space, Key::Up, Key::W}));

    p.key(Key::Return);
    p.key(Key::Escape);  // cancels the wait, and only that
    EXPECT_TRUE(p.shown("GameMenus/ControlsScreen"));
    EXPECT_EQ(p.rt->input().binding("jump")->keys, (std::vector<Key>{Key::Space, Key::Up, Key::W}));

    p.key(Key::Return);
    p.key(Key::J);
    EXPECT_EQ(screen->rowText(4), "jump: J | A");
    p.key(Key::Right);  // to the pad field
    p.key(Key::Return);
    p.padButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(screen->rowText(4), "jump: J | RightShoulder");
    p.rt->prefs().flush();
    {
        std::ifstream in(p.rt.dataDir.path() / "prefs.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("jump=J/RightShoulder"), std::string::npos) << text;
    }

    p.start(1);  // a restart over the same settings file
    EXPECT_EQ(p.rt->input().binding("jump")->keys, std::vector<Key>{Key::J});
    PlayerMovement* seed = p.player();
    p.rt.frames(30);  // on the ground
    p.key(Key::Space);
    p.rt.frames(3);
    EXPECT_LT(std::fabs(seed->rb->velocity().y), 0.5f) << "Space no longer jumps";
    p.key(Key::J);
    p.rt.frames(2);
    EXPECT_GT(seed->rb->velocity().y, 1.0f) << "J jumps";

    p.key(Key::Escape);
    for (int i = 0; i < 3; ++i) p.key(Key::Down);
    p.key(Key::Return);
    ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    for (int i = 0; i < 20 && p.focused() != "Reset" && p.focused() != "Back"; ++i) p.key(Key::Down);
    if (p.focused() == "Back") p.key(Key::Left);
    EXPECT_EQ(p.focused(), "Reset");
    p.key(Key::Return);
    EXPECT_EQ(p.rt->input().binding("jump")->keys, (std::vector<Key>{Key::Space, Key::Up, Key::W}));
    EXPECT_EQ(p.rt->prefs().getString(controls::kPreferenceKey, "?"), "");
}

TEST(ControlsPlay, ADamagedBindingsEntryGivesTheDefaultsWithOneWarning) {
    const char* damaged[] = {"jump=Bogus/A", "jump=Space", "nonsense=Space/A", "jump=Space/Trigger"};
    for (const char* entry : damaged) {
        SCOPED_TRACE(entry);
        Played p(0);
        p.rt->prefs().setString(controls::kPreferenceKey, entry);
        p.rt->prefs().flush();
        p.rt.logs.clear();
        p.start(0);
        EXPECT_TRUE(p.rt->loadSceneNow(1));  // a second scene of the same run does not warn again
        p.rt.frames(2);
        EXPECT_EQ(p.rt->input().binding("jump")->keys, (std::vector<Key>{Key::Space, Key::Up, Key::W}));
        EXPECT_EQ(p.rt.logs.count("the stored bindings are damaged"), 1);
    }
}

}  // namespace
