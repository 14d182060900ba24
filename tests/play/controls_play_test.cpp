// The game played with one device at a time, as recorded input fed to the runtime's queue:
// the keyboard alone, a gamepad alone (SDL game-controller events through the window's own
// translation) and the mouse alone. Each reaches the first death and the respawn; each opens,
// turns and closes the book and reaches and leaves the title's menus; the keys and the pad
// back out of every menu of the game (pause menu, settings, book, controls screen) and hold
// game time while one is up, as the mouse's settings panel does; the title starts a new game
// by arrows and Enter and asks before quitting; a binding is changed on the controls screen
// (by keys, by the pad alone, by the mouse), refused when taken, kept in the settings file
// across a restart and reset, and a damaged entry gives the defaults; the on-screen controls
// setting is chosen and kept.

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
#include "engine/ui/dropdown.h"
#include "engine/ui/label.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/ui_layer.h"
#include "game/core/controls.h"
#include "game/game_components.h"
#include "game/localization/translator.h"
#include "game/ui/controls_screen.h"
#include "game/ui/device_prompts.h"
#include "game/ui/pause_menu.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/settings_controller.h"
#include "game/world/player_movement.h"
#include "tests/support/test_runtime.h"

using namespace game;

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
    // A press, moves in `steps` frames and a release of the pointer (a page corner dragged).
    void drag(Vec2 from, Vec2 to, int steps = 16) {
        rt->input().movePointer(screen(from));
        rt.frames(1);
        rt->input().pressPointer(screen(from));
        rt.frames(1);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            rt->input().movePointer(screen({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
            rt.frames(1);
        }
        rt->input().releasePointer(screen(to));
        rt.frames(1);
    }
    // The centre of a widget's rectangle, in design pixels.
    Vec2 centreOf(const std::string& path) {
        SceneObject* o = rt->findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? centreOf(*o) : Vec2{};
    }
    Vec2 centreOf(SceneObject& o) {
        for (const UiNode& n : rt->systemOrAdd<UiLayer>().nodes())
            if (&n.widget->object() == &o) return {n.rect.x + n.rect.w / 2, n.rect.y + n.rect.h / 2};
        ADD_FAILURE() << o.name() << " is not on screen";
        return {};
    }
    // The popup up now (nullptr for none) and one of its buttons ("Yes" or "No").
    SceneObject* popup() { return PopupDialogue::Instance()->lastPopup(); }
    std::string popupText() {
        SceneObject* o = popup();
        return o ? o->getComponent<PopupDialogue>()->text->getText() : "";
    }
    SceneObject* popupButton(const std::string& name) {
        SceneObject* o = popup();
        return o ? o->findChild("Box/" + name) : nullptr;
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
    // The focused widget's parent / name, e.g. "jump/Buttons".
    std::string focusPath() {
        Selectable* f = rt->systemOrAdd<UiLayer>().focused();
        return f ? f->object().parent()->name() + "/" + f->object().name() : "";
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

// The hidden interface ("Tap to show the interface") comes back at the pad's tap (its select
// button, A, named beside the tap prompt as bound now), and backs out with Escape, pad B or
// Start like any other level; a prompt names what was used last, read from the bindings.
TEST(ControlsPlay, TheHiddenInterfaceComesBackByKeyOrPad) {
    struct Case {
        const char* name;
        bool pad;                       // the pad was used last (else the keys)
        Uint8 button;                   // pressed on the pad (pad cases)
        Key key;                        // pressed on the keyboard (key cases)
        std::vector<PadButton> select;  // the select action's pad buttons (empty: the defaults)
        const char* prompt;
    };
    const Case cases[] = {
        {"Escape", false, 0, Key::Escape, {}, "or press Escape"},
        {"pad A, the tap", true, SDL_CONTROLLER_BUTTON_A, Key::Unknown, {}, "or press A"},
        {"pad B, back", true, SDL_CONTROLLER_BUTTON_B, Key::Unknown, {}, "or press A"},
        {"pad Start, the menu", true, SDL_CONTROLLER_BUTTON_START, Key::Unknown, {}, "or press A"},
        {"select rebound",
         true,
         SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
         Key::Unknown,
         {PadButton::RightShoulder},
         "or press Right Shoulder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p(1);
        if (!c.select.empty()) {
            ActionBinding b = *p.rt->input().binding("select");
            b.buttons = c.select;
            p.rt->input().bind("select", b);
        }
        auto* settings = p.rt->findPath("GameMenus/SettingsPanel")->getComponent<SettingsController>();
        p.rt->findPath("GameMenus/SettingsPanel")->setActive(true);
        settings->openSetting();
        settings->hideUI();
        p.rt.frames(1);
        ASSERT_TRUE(p.shown("GameMenus/HideUILayer"));
        EXPECT_FALSE(p.shown("GameMenus/HUD"));
        // A button with no part here says which device is in hand, and leaves the overlay up.
        c.pad ? p.padButton(SDL_CONTROLLER_BUTTON_LEFTSTICK) : p.key(Key::LeftShift);
        ASSERT_TRUE(p.shown("GameMenus/HideUILayer"));
        EXPECT_EQ(p.rt->findPath("GameMenus/HideUILayer/DeviceAction")->getComponent<Label>()->getText(), c.prompt);
        c.pad ? p.padButton(c.button) : p.key(c.key);
        EXPECT_FALSE(p.shown("GameMenus/HideUILayer"));
        EXPECT_TRUE(p.shown("GameMenus/HUD"));
        EXPECT_FALSE(p.shown("GameMenus/PauseMenu")) << "one level only";
        EXPECT_EQ(p.timeScale(), 1);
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

// The mouse alone reaches the same menus through their buttons: the settings (which hold the
// game), the controls screen over them, the language list, and the hidden interface.
TEST(ControlsPlay, TheMouseOpensAndLeavesTheMenus) {
    Played p(1);
    p.click(p.centreOf("GameMenus/HUD/SettingsButton"));
    ASSERT_TRUE(p.shown("GameMenus/SettingsPanel"));
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Controls"));
    ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    p.click(p.centreOf("GameMenus/ControlsScreen/Box/Back"));
    EXPECT_FALSE(p.shown("GameMenus/ControlsScreen"));
    EXPECT_EQ(p.timeScale(), 0) << "the settings still hold the game";
    // The language list opens and a click beside it closes it unchanged.
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Language/Dropdown"));
    auto* language = p.rt->findPath("GameMenus/SettingsPanel/Box/Language/Dropdown")->getComponent<Dropdown>();
    EXPECT_TRUE(language->expanded);
    p.click({667, 700});
    EXPECT_FALSE(language->expanded);
    EXPECT_EQ(Translator::Instance()->currentLanguageIndex, Translator::kEnglishIndex);
    EXPECT_TRUE(p.shown("GameMenus/SettingsPanel"));
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Close"));
    EXPECT_EQ(p.timeScale(), 1);
    EXPECT_EQ(p.rt->input().lastDevice(), InputDevice::Pointer);

    // Hide UI, and a click anywhere brings the interface back.
    p.click(p.centreOf("GameMenus/HUD/SettingsButton"));
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/HideUI"));
    ASSERT_TRUE(p.shown("GameMenus/HideUILayer"));
    EXPECT_FALSE(p.shown("GameMenus/HUD"));
    EXPECT_EQ(p.rt->findPath("GameMenus/HideUILayer/DeviceAction")->getComponent<Label>()->getText(), "")
        << "the mouse taps as the catalogue says";
    p.click({400, 400});
    EXPECT_FALSE(p.shown("GameMenus/HideUILayer"));
    EXPECT_TRUE(p.shown("GameMenus/HUD"));
    EXPECT_FALSE(p.shown("GameMenus/SettingsPanel"));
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
    EXPECT_EQ(screen->rowText(0), "move left: Left, A | D-pad Left");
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
    EXPECT_EQ(screen->rowText(4), "jump: J | Right Shoulder");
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

// The book with one device at a time: opened (Tab / pad Y / the HUD's button), turned on and
// back (Right and Left / the D-pad / a dragged corner), a locked page's hint asked for and the
// question left again, then closed (Escape / B / the close button). Game time stands while
// the book is up.
TEST(ControlsPlay, EachDeviceOpensTurnsAndClosesTheBook) {
    const Vec2 rightCorner{1200, 90}, leftCorner{135, 660};
    const std::string grassHint = "GameMenus/BookLayer/PlantBook/Book/LeftPage/Plants/Grass/HintButton";
    for (Device d : {Device::Keys, Device::Pad, Device::Mouse}) {
        SCOPED_TRACE(nameOf(d));
        Played p(1);
        p.rt.frames(30);
        auto* book = p.rt->findPath("GameMenus/BookLayer")->getComponentInChildren<PageCurlBook>(true);
        ASSERT_NE(book, nullptr);
        if (d == Device::Keys) p.key(Key::Tab);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_Y);
        if (d == Device::Mouse) p.click(p.centreOf("GameMenus/HUD/BookButton"));
        ASSERT_TRUE(p.shown("GameMenus/BookLayer"));
        const double gameTime = p.rt->clock().time();
        const Vec3 at = p.player()->object().position();
        p.rt.frames(30);
        EXPECT_EQ(p.rt->clock().time(), gameTime) << "the book holds game time";
        EXPECT_EQ(p.player()->object().position().x, at.x);
        EXPECT_EQ(p.player()->object().position().y, at.y);

        const int first = book->page;
        if (d == Device::Keys) p.key(Key::Right);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        if (d == Device::Mouse) p.drag(rightCorner, {260, 140});
        p.rt.frames(45);
        EXPECT_EQ(book->page, first + 2) << "turned on";
        if (d == Device::Keys) p.key(Key::Left);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        if (d == Device::Mouse) p.drag(leftCorner, {1150, 600});
        p.rt.frames(45);
        EXPECT_EQ(book->page, first) << "turned back";

        if (d == Device::Keys) p.key(Key::Down);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        if (d != Device::Mouse) {
            EXPECT_EQ(p.focusPath(), "Grass/HintButton");
        }
        if (d == Device::Keys) p.key(Key::Return);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_A);
        if (d == Device::Mouse) p.click(p.centreOf(grassHint));
        EXPECT_EQ(p.popupText(), "Do you want to watch ads to get a hint?");
        if (d == Device::Keys) p.key(Key::Escape);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_B);
        if (d == Device::Mouse && p.popupButton("No")) p.click(p.centreOf(*p.popupButton("No")));
        p.rt.frames(1);
        EXPECT_EQ(p.popup(), nullptr) << "the question left";
        EXPECT_TRUE(p.shown("GameMenus/BookLayer")) << "one level only";

        if (d == Device::Keys) p.key(Key::Escape);
        if (d == Device::Pad) p.padButton(SDL_CONTROLLER_BUTTON_B);
        if (d == Device::Mouse) p.click(p.centreOf("GameMenus/BookLayer/CloseButton"));
        EXPECT_FALSE(p.shown("GameMenus/BookLayer"));
        EXPECT_EQ(p.timeScale(), 1);
        p.rt.frames(2);
        EXPECT_GT(p.rt->clock().time(), gameTime) << "game time runs again";
    }
}

// The title's menus with one device at a time: the credits and the support offer (each a
// popup, left again), the settings panel and the controls screen over it, each left back to
// where it was opened from; the keys and the pad also ask before quitting.
TEST(ControlsPlay, EachDeviceReachesAndLeavesTheTitleMenus) {
    for (Device d : {Device::Keys, Device::Pad, Device::Mouse}) {
        SCOPED_TRACE(nameOf(d));
        Played p(0);
        auto go = [&](Key k, Uint8 b) { d == Device::Keys ? p.key(k) : p.padButton(b); };
        auto up = [&] { go(Key::Up, SDL_CONTROLLER_BUTTON_DPAD_UP); };
        auto down = [&] { go(Key::Down, SDL_CONTROLLER_BUTTON_DPAD_DOWN); };
        auto ok = [&] { go(Key::Return, SDL_CONTROLLER_BUTTON_A); };
        auto back = [&] { go(Key::Escape, SDL_CONTROLLER_BUTTON_B); };
        // Keys and pad: move the focus to `name` (in at most six presses of `step`), then
        // choose it; the mouse clicks it.
        auto choose = [&](const std::string& path, const std::function<void()>& step) {
            const std::string name = path.substr(path.rfind('/') + 1);
            if (d == Device::Mouse) return p.click(p.centreOf(path));
            for (int i = 0; i < 6 && p.focused() != name; ++i) step();
            ASSERT_EQ(p.focused(), name);
            ok();
        };

        choose("MainCanvas/Menu/Credits", down);
        EXPECT_NE(p.popupText().find("Seedling"), std::string::npos) << p.popupText();
        if (d == Device::Mouse) p.click(p.centreOf(*p.popupButton("Yes")));  // its only button, "BACK"
        else back();
        p.rt.frames(1);
        EXPECT_EQ(p.popup(), nullptr);
        if (d != Device::Mouse) {
            EXPECT_EQ(p.focused(), "Credits") << "back where it was opened";
        }

        choose("MainCanvas/Menu/Support", up);
        EXPECT_NE(p.popup(), nullptr) << "the support offer asks first";
        if (d == Device::Mouse) p.click(p.centreOf(*p.popupButton("No")));
        else back();
        p.rt.frames(1);
        EXPECT_EQ(p.popup(), nullptr);

        choose("MainCanvas/SettingsButton", up);
        ASSERT_TRUE(p.shown("MainCanvas/SettingsPanel"));
        choose("MainCanvas/SettingsPanel/Box/Controls", up);
        ASSERT_TRUE(p.shown("MainCanvas/ControlsScreen"));
        if (d == Device::Mouse) p.click(p.centreOf("MainCanvas/ControlsScreen/Box/Back"));
        else back();
        EXPECT_FALSE(p.shown("MainCanvas/ControlsScreen"));
        EXPECT_TRUE(p.shown("MainCanvas/SettingsPanel"));
        if (d == Device::Mouse) p.click(p.centreOf("MainCanvas/SettingsPanel/Box/Back"));
        else back();
        EXPECT_FALSE(p.shown("MainCanvas/SettingsPanel"));
        if (d == Device::Mouse) continue;
        EXPECT_EQ(p.focused(), "SettingsButton");

        d == Device::Keys ? p.key(Key::Escape) : p.padButton(SDL_CONTROLLER_BUTTON_START);
        EXPECT_EQ(p.popupText(), "Do you want to quit the game?");
        back();
        p.rt.frames(1);
        EXPECT_EQ(p.popup(), nullptr);
        EXPECT_FALSE(p.rt->quitRequested());
    }
}

// A pad alone changes a binding: the D-pad reaches the jump's pad field, A waits for a
// button, a taken one is refused, Start cancels the wait, RightShoulder is bound and kept
// across a restart (A no longer jumps, RightShoulder does), and "Reset to defaults" by the
// D-pad and A puts A back.
TEST(ControlsPlay, APadAloneChangesStoresAndResetsABinding) {
    Played p(1);
    auto pad = [&](Uint8 b, int times = 1) {
        for (int i = 0; i < times; ++i) p.padButton(b);
    };
    auto openControls = [&] {
        pad(SDL_CONTROLLER_BUTTON_START);
        pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);
        ASSERT_EQ(p.focused(), "Controls");
        pad(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    };
    openControls();
    auto* screen = p.rt->findPath("GameMenus/ControlsScreen")->getComponent<ControlsScreen>();
    auto* message = p.rt->findPath("GameMenus/ControlsScreen/Box/Message")->getComponent<Label>();
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4);
    pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_EQ(p.focusPath(), "jump/Buttons");

    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(screen->waitingForKey());
    EXPECT_EQ(message->getText(), "Press a pad button (Start or Escape cancels)");
    pad(SDL_CONTROLLER_BUTTON_X);  // taken by "Choose where to respawn"
    EXPECT_FALSE(screen->waitingForKey());
    EXPECT_EQ(message->getText(), "X is already used for: Choose where to respawn");
    pad(SDL_CONTROLLER_BUTTON_A);
    pad(SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(screen->waitingForKey());
    EXPECT_EQ(message->getText(), "Nothing changed");
    EXPECT_TRUE(p.shown("GameMenus/ControlsScreen")) << "the Start that cancelled goes no further";
    EXPECT_EQ(p.rt->input().binding("jump")->buttons, std::vector<PadButton>{PadButton::A});

    pad(SDL_CONTROLLER_BUTTON_A);
    pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(screen->rowText(4), "jump: Space, Up, W | Right Shoulder");
    pad(SDL_CONTROLLER_BUTTON_B);
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(p.shown("GameMenus/PauseMenu"));
    p.rt->prefs().flush();

    p.start(1);
    PlayerMovement* seed = p.player();
    p.rt.frames(30);
    pad(SDL_CONTROLLER_BUTTON_A);
    p.rt.frames(3);
    EXPECT_LT(std::fabs(seed->rb->velocity().y), 0.5f) << "A no longer jumps";
    pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    p.rt.frames(2);
    EXPECT_GT(seed->rb->velocity().y, 1.0f) << "RightShoulder jumps";

    p.rt.frames(90);
    openControls();
    for (int i = 0; i < 20 && p.focused() != "Reset" && p.focused() != "Back"; ++i)
        pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    if (p.focused() == "Back") pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    ASSERT_EQ(p.focused(), "Reset");
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(p.rt->input().binding("jump")->buttons, std::vector<PadButton>{PadButton::A});
    EXPECT_EQ(p.rt->prefs().getString(controls::kPreferenceKey, "?"), "");
}

// The mouse changes a binding too: a click on a key field waits for the key (the one new key
// pressed), a click on "Reset to defaults" puts it back; the settings panel it came through
// holds game time all along.
TEST(ControlsPlay, TheMouseChangesAndResetsABinding) {
    Played p(1);
    p.rt.frames(30);
    p.click(p.centreOf("GameMenus/HUD/SettingsButton"));
    const double gameTime = p.rt->clock().time();
    p.click(p.centreOf("GameMenus/SettingsPanel/Box/Controls"));
    ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
    auto* screen = p.rt->findPath("GameMenus/ControlsScreen")->getComponent<ControlsScreen>();
    p.click(p.centreOf("GameMenus/ControlsScreen/Box/List/jump/Keys"));
    EXPECT_TRUE(screen->waitingForKey());
    p.key(Key::J);
    EXPECT_EQ(screen->rowText(4), "jump: J | A");
    EXPECT_EQ(p.rt->prefs().getString(controls::kPreferenceKey, ""), "jump=J/A");
    auto* hint = p.rt->findPath("Controls/ControlsHint/Text")->getComponent<Label>();
    p.rt.frames(1);  // the prompts may have spoken before the screen bound in that frame
    EXPECT_EQ(hint->getText(), "Move with Left and Right, jump with J") << "the hint names the new key";
    p.click(p.centreOf("GameMenus/ControlsScreen/Box/Reset"));
    EXPECT_EQ(screen->rowText(4), "jump: Space, Up, W | A");
    EXPECT_EQ(hint->getText(), "Drag the stick to move, press the round button to jump") << "the mouse in hand";
    p.key(Key::LeftShift);
    EXPECT_EQ(hint->getText(), "Move with Left and Right, jump with Space");
    EXPECT_EQ(p.rt->prefs().getString(controls::kPreferenceKey, "?"), "");
    EXPECT_EQ(p.rt->clock().time(), gameTime);
}

// The on-screen controls setting, chosen by keys on the controls screen: "always" keeps the
// joystick and jump button after a key press, "never" hides them from a press of the pointer
// on, "automatic" follows the device again; the choice is kept in the settings file.
TEST(ControlsPlay, TheOnScreenControlsSettingAlwaysNeverAutomatic) {
    Played p(1);
    auto* touch = p.rt->findFirst<OnScreenControls>();
    ASSERT_NE(touch, nullptr);
    auto choose = [&](int option) {
        p.key(Key::Escape);
        // The menu keeps its focus where it was left: on Controls after the first time.
        for (int i = 0; i < 3 && p.focused() != "Controls"; ++i) p.key(Key::Down);
        ASSERT_EQ(p.focused(), "Controls");
        p.key(Key::Return);
        ASSERT_TRUE(p.shown("GameMenus/ControlsScreen"));
        for (int i = 0; i < 20 && p.focusPath() != "Touch/Dropdown"; ++i) p.key(Key::Down);
        ASSERT_EQ(p.focusPath(), "Touch/Dropdown");
        p.key(Key::Return);
        for (int i = 0; i < 3; ++i) p.key(Key::Up);
        for (int i = 0; i < option; ++i) p.key(Key::Down);
        p.key(Key::Return);
        p.key(Key::Escape);
        p.key(Key::Escape);
        ASSERT_FALSE(p.shown("GameMenus/PauseMenu"));
    };
    auto pointerPress = [&] {
        p.rt->input().pressPointer({5, 5});
        p.rt.frames(1);
        p.rt->input().releasePointer({5, 5});
        p.rt.frames(1);
    };
    choose(OnScreenControls::Always);
    EXPECT_EQ(p.rt->prefs().getInt(OnScreenControls::kSettingKey, -1), OnScreenControls::Always);
    p.key(Key::LeftShift);
    EXPECT_TRUE(touch->shown()) << "always, after a key too";
    choose(OnScreenControls::Never);
    EXPECT_EQ(p.rt->prefs().getInt(OnScreenControls::kSettingKey, -1), OnScreenControls::Never);
    pointerPress();
    EXPECT_FALSE(touch->shown()) << "never, after the pointer too";
    choose(OnScreenControls::Automatic);
    pointerPress();
    EXPECT_TRUE(touch->shown());
    p.key(Key::LeftShift);
    EXPECT_FALSE(touch->shown());
}

}  // namespace
