// Offscreen pictures of the keyboard and pad controls, written to <build>/screenshots for a
// person to look at: the focus ring on each kind of widget (button, slider, dropdown and its
// open list, the book), the pause menu and the controls screen in English and Chinese, text
// at 150 %, the controls hint for the keys and for a pad, and the touch controls hidden after
// a key press. Each picture is checked for what it must at least show.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/input.h"
#include "engine/core/preferences.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/label.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layer.h"
#include "engine/ui/widget.h"
#include "game/localization/translator.h"
#include "game/ui/controls_screen.h"
#include "game/ui/device_prompts.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

struct Shots {
    explicit Shots(int scene) {
        renderer =
            rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        renderer->setDrawing(false);  // each picture is drawn when it is taken; the frames between need none
        EXPECT_TRUE(rt->loadSceneNow(scene));
        rt.frames(1);
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        rt->systemOrAdd<AudioSystem>().waitForBanks();
        rt.frames(2);
    }
    void key(Key k) {
        rt->input().pressKey(k);
        rt.frames(1);
        rt->input().releaseKey(k);
        rt.frames(1);
    }
    void pad(PadButton b) {
        rt->input().pressPad(b);
        rt.frames(1);
        rt->input().releasePad(b);
        rt.frames(1);
    }
    UiLayer& ui() { return rt->systemOrAdd<UiLayer>(); }
    PixelBuffer shoot(const std::string& name) {
        rt.frames(2);
        return testing_support::saveScreenshot(*renderer, name);
    }
    // The ring's colour is drawn on the edge just outside the focused widget's rectangle.
    bool ringAround(const PixelBuffer& px) {
        Selectable* f = ui().focused();
        if (!f) return false;
        for (const UiNode& n : ui().nodes()) {
            if (n.widget != f || n.over) continue;
            RectF r = n.rect;
            if (auto* d = dynamic_cast<Dropdown*>(f); d && d->expanded && ui().focusedOption() >= 0)
                r = Dropdown::optionRect(r, ui().focusedOption());
            // Design pixels are output pixels here; the ring's middle is 5 px out.
            const int x = static_cast<int>(r.x + r.w / 2), y = static_cast<int>(kDesignHeight - (r.y + r.h)) - 5;
            const Color c = px.at(x, y);
            return c.r > 0.9f && c.g > 0.65f && c.g < 0.9f && c.b < 0.3f;
        }
        return false;
    }
    TestRuntime rt;
    Renderer* renderer = nullptr;
};

TEST(ControlsScreenshots, TheFocusRingOnEveryKindOfWidget) {
    {
        Shots s(0);  // one runtime at a time
        s.key(Key::Down);
        EXPECT_TRUE(s.ringAround(s.shoot("controls_focus_button"))) << "a title button";
    }
    Shots g(1);
    g.key(Key::Escape);
    g.key(Key::Down);
    g.key(Key::Return);  // the settings
    ASSERT_TRUE(g.rt->findPath("GameMenus/SettingsPanel")->activeInHierarchy());
    for (int i = 0; i < 6 && g.ui().focused() && g.ui().focused()->object().name() != "Slider"; ++i) g.key(Key::Up);
    ASSERT_EQ(g.ui().focused()->object().name(), "Slider");
    EXPECT_TRUE(g.ringAround(g.shoot("controls_focus_slider")));
    g.key(Key::Up);
    ASSERT_EQ(g.ui().focused()->object().name(), "Dropdown");
    EXPECT_TRUE(g.ringAround(g.shoot("controls_focus_dropdown")));
    g.key(Key::Return);
    g.key(Key::Down);
    EXPECT_TRUE(g.ringAround(g.shoot("controls_focus_dropdown_list"))) << "the highlighted option";
    g.key(Key::Escape);  // closes the list only
    EXPECT_TRUE(g.rt->findPath("GameMenus/SettingsPanel")->activeInHierarchy());
    g.key(Key::Escape);  // back on the pause menu's Settings
    g.key(Key::Down);
    g.key(Key::Return);  // the book
    ASSERT_TRUE(g.rt->findPath("GameMenus/BookLayer")->activeInHierarchy());
    EXPECT_TRUE(g.ringAround(g.shoot("controls_focus_book")));
}

TEST(ControlsScreenshots, ThePauseMenuAndTheControlsScreenInBothLanguages) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        const std::string tag = language == Translator::kEnglishIndex ? "en" : "zh";
        Shots s(1);
        Translator::Instance()->SetDisplayLanguage(language);
        s.pad(PadButton::Start);
        EXPECT_TRUE(s.ringAround(s.shoot("controls_pause_" + tag)));
        auto* heading = s.rt->findPath("GameMenus/PauseMenu/Box/Heading")->getComponent<Label>();
        EXPECT_EQ(heading->getText(), language == Translator::kEnglishIndex ? "Paused" : "已暂停");
        for (int i = 0; i < 3; ++i) s.pad(PadButton::DPadDown);
        s.pad(PadButton::A);
        ASSERT_TRUE(s.rt->findPath("GameMenus/ControlsScreen")->activeInHierarchy());
        EXPECT_TRUE(s.ringAround(s.shoot("controls_screen_" + tag)));
        auto* jumpName = s.rt->findPath("GameMenus/ControlsScreen/Box/List/jump/Name/Text")->getComponent<Label>();
        EXPECT_EQ(jumpName->getText(), language == Translator::kEnglishIndex ? "Jump" : "跳跃");
    }
}

// Every label on screen whose text, laid out at the size it was drawn at, runs out of its
// rectangle (a line wider than it, or wrapped lines taller than it), as "Parent/Label".
std::vector<std::string> overflowing(Shots& s) {
    std::vector<std::string> out;
    for (const UiNode& n : s.ui().nodes()) {
        auto* l = dynamic_cast<Label*>(n.widget);
        if (!l || n.over || l->getText().empty() || !l->isActiveAndEnabled()) continue;
        if (n.clipped && (n.clip.w <= 0 || n.clip.h <= 0)) continue;
        TextLayoutDef def;
        def.maxWidth = l->wrap ? n.rect.w : 0;
        def.lineSpacing = l->lineSpacing;
        TextLayout laid;
        std::vector<TextSpan> spans = {{l->getText(), FontRegular, l->color, l->drawnFontSize()}};
        if (l->rich()) spans = parseRichText(l->getText(), l->color, l->drawnFontSize());
        for (TextSpan& span : spans) span.style |= l->bold ? FontBold : FontRegular;
        s.ui().text().layout(spans, def, laid);
        if (laid.width > n.rect.w + 1 || (laid.lines > 1 && laid.height > n.rect.h + 1))
            out.push_back(l->object().parent()->name() + "/" + l->object().name());
    }
    return out;
}

// How much larger than authored the label at `path` was drawn.
float drawnScale(Shots& s, const std::string& path) {
    auto* l = s.rt->findPath(path)->getComponent<Label>();
    return l->drawnFontSize() / l->fontSize;
}

// At 150 % the narration, the hint, the pause menu, the settings, the controls screen, the
// book and a popup still break their lines inside their boxes, in both languages.
TEST(ControlsScreenshots, TextAt150PercentWrapsInItsBoxes) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        const std::string tag = language == Translator::kEnglishIndex ? "en" : "zh";
        SCOPED_TRACE(tag);
        using Names = std::vector<std::string>;
        {
            Shots s(1);
            s.rt->prefs().setInt(ControlsScreen::kTextSizeKey, 150);
            ControlsScreen::applyTextSize(*s.rt);
            EXPECT_FLOAT_EQ(s.ui().textScale, 1.5f);
            Translator::Instance()->SetDisplayLanguage(language);
            s.shoot("controls_text150_hint_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the controls hint";
            // Into the first hazard: its narration, the longest panel of the start.
            s.rt->input().pressKey(Key::Right);
            auto* panel = s.rt->findPath("MainCanvas/GameOverPanel");
            for (int i = 0; i < 2000 && !panel->activeInHierarchy(); ++i) s.rt.frames(1);
            s.rt->input().releaseKey(Key::Right);
            ASSERT_TRUE(panel->activeInHierarchy());
            auto* text = s.rt->findPath("MainCanvas/GameOverPanel/GameOverText")->getComponent<Label>();
            EXPECT_GT(text->getText().size(), 40u);
            s.shoot("controls_text150_play_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the narration";
            EXPECT_GE(drawnScale(s, "MainCanvas/GameOverPanel/GameOverText"), 1.049f) << "larger, if not all of 150 %";
            s.key(Key::Escape);
            s.shoot("controls_text150_pause_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the pause menu";
            EXPECT_FLOAT_EQ(drawnScale(s, "GameMenus/PauseMenu/Box/Resume/Caption"), 1.5f) << "where there is room";
            s.key(Key::Down);
            s.key(Key::Return);
            s.shoot("controls_text150_settings_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the settings";
            s.key(Key::Escape);
            s.key(Key::Down);
            s.key(Key::Return);
            ASSERT_TRUE(s.rt->findPath("GameMenus/BookLayer")->activeInHierarchy());
            s.shoot("controls_text150_book_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the book";
            s.key(Key::Escape);
            s.key(Key::Down);
            s.key(Key::Return);
            ASSERT_TRUE(s.rt->findPath("GameMenus/ControlsScreen")->activeInHierarchy());
            s.shoot("controls_text150_controls_" + tag);
            EXPECT_EQ(overflowing(s), Names{}) << "the controls screen";
        }
        Shots t(0);
        t.rt->prefs().setInt(ControlsScreen::kTextSizeKey, 150);
        ControlsScreen::applyTextSize(*t.rt);
        Translator::Instance()->SetDisplayLanguage(language);
        t.shoot("controls_text150_title_" + tag);
        EXPECT_EQ(overflowing(t), Names{}) << "the title";
        t.key(Key::Down);
        t.key(Key::Down);
        t.key(Key::Return);  // the credits, the longest popup
        t.shoot("controls_text150_popup_" + tag);
        EXPECT_EQ(overflowing(t), Names{}) << "the credits";
    }
}

TEST(ControlsScreenshots, TheHintForKeysAndForAPadAndTouchControlsHiddenAfterAKey) {
    Shots s(1);
    auto* hint = s.rt->findPath("Controls/ControlsHint/Text")->getComponent<Label>();
    auto* touch = s.rt->findFirst<OnScreenControls>();
    ASSERT_NE(touch, nullptr);
    EXPECT_TRUE(touch->shown()) << "before any key: the touch controls";
    s.rt->input().pressPointer({5, 5});
    s.rt.frames(1);
    s.rt->input().releasePointer({5, 5});
    s.shoot("controls_hint_touch");
    EXPECT_EQ(hint->getText(), "Drag the stick to move, press the round button to jump");
    s.key(Key::LeftShift);
    s.shoot("controls_hint_keys");
    EXPECT_FALSE(touch->shown()) << "hidden after a key";
    EXPECT_EQ(hint->getText(), "Move with Left and Right, jump with Space");
    s.pad(PadButton::LeftShoulder);
    s.shoot("controls_hint_pad");
    EXPECT_EQ(hint->getText(), "Move with the left stick or the D-pad, jump with A");
    EXPECT_FALSE(touch->shown());
    s.rt->input().pressPointer({5, 5});
    s.rt.frames(1);
    s.rt->input().releasePointer({5, 5});
    s.rt.frames(1);
    EXPECT_TRUE(touch->shown()) << "back with a press of the pointer";
    // A death's panels come over the hint's place: it steps aside while they are up.
    s.key(Key::Y);
    ASSERT_TRUE(s.rt->findPath("MainCanvas/ActionPanel")->activeInHierarchy());
    EXPECT_FALSE(hint->isActiveAndEnabled());
    s.key(Key::Space);
    s.rt.frames(2);
    EXPECT_TRUE(hint->isActiveAndEnabled()) << "back once the seed lives again";
    // Moving and jumping close the hint for good.
    s.key(Key::Space);
    s.rt->input().pressKey(Key::Right);
    s.rt.frames(10);
    s.rt->input().releaseKey(Key::Right);
    s.rt.frames(2);
    EXPECT_FALSE(s.rt->findPath("Controls/ControlsHint")->activeSelf());
}

// The open book's turn hint names what turns its pages with the device used last, as bound
// now, and those do turn them: the move keys (rebound too), the pad's D-pad and shoulders; the
// mouse is told to drag a corner.
TEST(ControlsScreenshots, TheBookSaysWhatTurnsItsPagesWithTheDeviceInHand) {
    enum class Use { Keys, Pad, Mouse };
    struct Case {
        const char* name;
        Use use;
        int language;
        std::vector<Key> left, right;  // the move keys bound (empty: the defaults)
        const char* text;
        Key nextKey, backKey;              // keys cases: what turns
        PadButton nextButton, backButton;  // pad cases: what turns
    };
    const Case cases[] = {
        {"keys",
         Use::Keys,
         Translator::kEnglishIndex,
         {},
         {},
         "Drag a page corner or press Left and Right to turn the pages",
         Key::D,
         Key::Left,
         {},
         {}},
        {"keys rebound",
         Use::Keys,
         Translator::kEnglishIndex,
         {Key::J},
         {Key::K},
         "Drag a page corner or press J and K to turn the pages",
         Key::K,
         Key::J,
         {},
         {}},
        {"keys in Chinese",
         Use::Keys,
         Translator::kChineseIndex,
         {},
         {},
         "拖动书页的角，或按 Left 和 Right 翻页",
         Key::Right,
         Key::A,
         {},
         {}},
        {"pad shoulders",
         Use::Pad,
         Translator::kEnglishIndex,
         {},
         {},
         "Turn the pages with D-pad Left and D-pad Right or the shoulder buttons",
         {},
         {},
         PadButton::RightShoulder,
         PadButton::LeftShoulder},
        {"pad D-pad",
         Use::Pad,
         Translator::kEnglishIndex,
         {},
         {},
         "Turn the pages with D-pad Left and D-pad Right or the shoulder buttons",
         {},
         {},
         PadButton::DPadRight,
         PadButton::DPadLeft},
        {"mouse",
         Use::Mouse,
         Translator::kEnglishIndex,
         {},
         {},
         "Drag a page corner to turn the pages",
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shots s(1);
        Translator::Instance()->SetDisplayLanguage(c.language);
        if (!c.left.empty()) {
            for (auto [action, keys] : {std::pair{"move left", c.left}, std::pair{"move right", c.right}}) {
                ActionBinding b = *s.rt->input().binding(action);
                b.keys = keys;
                s.rt->input().bind(action, b);
            }
        }
        s.key(Key::Tab);
        ASSERT_TRUE(s.rt->findPath("GameMenus/BookLayer")->activeInHierarchy());
        if (c.use == Use::Pad) s.pad(PadButton::LeftStick);
        if (c.use == Use::Mouse) {
            s.rt->input().pressPointer({5, 5});
            s.rt.frames(1);
            s.rt->input().releasePointer({5, 5});
        }
        s.shoot(std::string("book_turn_hint_") + c.name);
        EXPECT_EQ(s.rt->findPath("GameMenus/BookLayer/TurnHint")->getComponent<Label>()->getText(), c.text);
        if (c.use == Use::Mouse) continue;
        auto* book = s.rt->findPath("GameMenus/BookLayer")->getComponentInChildren<PageCurlBook>();
        ASSERT_NE(book, nullptr);
        const int page = book->page;
        c.use == Use::Keys ? s.key(c.nextKey) : s.pad(c.nextButton);
        s.rt.frames(40);  // the turn's animation
        EXPECT_EQ(book->page, page + 2) << "turned on";
        c.use == Use::Keys ? s.key(c.backKey) : s.pad(c.backButton);
        s.rt.frames(40);
        EXPECT_EQ(book->page, page) << "and back";
        EXPECT_TRUE(s.rt->findPath("GameMenus/BookLayer")->activeInHierarchy());
    }
}

// The book's title tab keeps a margin of its own colour around its caption's ink at every
// text size, in both languages, opened by a key (the focus ring drawn round the pages) or by
// the mouse: the ink's top and bottom rows against the tab's edges as drawn.
TEST(ControlsScreenshots, TheBookTitleTabKeepsItsCaptionOffItsEdgesAtEveryTextSize) {
    constexpr int kMargin = 4;  // output pixels (design pixels here)
    struct Case {
        int language;
        int percent;
        bool mouse;
    };
    const Case cases[] = {
        {Translator::kEnglishIndex, 100, false}, {Translator::kEnglishIndex, 125, false},
        {Translator::kEnglishIndex, 150, false}, {Translator::kChineseIndex, 100, false},
        {Translator::kChineseIndex, 125, false}, {Translator::kChineseIndex, 150, false},
        {Translator::kEnglishIndex, 150, true},  {Translator::kChineseIndex, 150, true},
    };
    for (const Case& c : cases) {
        const std::string tag = std::string(c.language == Translator::kEnglishIndex ? "en" : "zh") + "_" +
                                std::to_string(c.percent) + (c.mouse ? "_mouse" : "");
        SCOPED_TRACE(tag);
        Shots s(1);
        s.rt->prefs().setInt(ControlsScreen::kTextSizeKey, c.percent);
        ControlsScreen::applyTextSize(*s.rt);
        Translator::Instance()->SetDisplayLanguage(c.language);
        s.key(Key::Tab);
        if (c.mouse) {
            s.rt->input().pressPointer({5, 5});
            s.rt.frames(1);
            s.rt->input().releasePointer({5, 5});
        }
        PixelBuffer px = s.shoot("book_title_tab_" + tag);
        SceneObject* tab = s.rt->findPath("GameMenus/BookLayer/PlantBook/Title");
        ASSERT_NE(tab, nullptr);
        RectF r;
        for (const UiNode& n : s.ui().nodes())
            if (&n.widget->object() == tab && !n.over) r = n.rect;
        ASSERT_GT(r.w, 0) << "the tab is drawn";
        const int left = static_cast<int>(r.x), right = static_cast<int>(r.x + r.w);
        const int top = static_cast<int>(kDesignHeight - (r.y + r.h));
        auto tabColour = [](Color k) {
            return std::abs(k.r - 0x5a / 255.0f) < 0.04f && std::abs(k.g - 0x3d / 255.0f) < 0.04f &&
                   std::abs(k.b - 0x26 / 255.0f) < 0.04f;
        };
        auto ink = [](Color k) { return k.r > 0.75f && k.g > 0.7f && k.b > 0.55f; };
        // The tab as seen: down its left side, past the rounded corner, while it is its colour.
        const int side = left + 20;
        int shownTop = top;
        while (shownTop < top + 20 && !tabColour(px.at(side, shownTop))) ++shownTop;
        int shownBottom = shownTop;
        while (tabColour(px.at(side, shownBottom + 1))) ++shownBottom;
        int inkTop = -1, inkBottom = -1;
        for (int y = shownTop; y <= shownBottom; ++y)
            for (int x = left; x < right; ++x)
                if (ink(px.at(x, y))) {
                    if (inkTop < 0) inkTop = y;
                    inkBottom = y;
                    break;
                }
        ASSERT_GE(inkTop, 0) << "the caption is drawn";
        EXPECT_GE(inkTop - shownTop, kMargin)
            << "tab " << shownTop << ".." << shownBottom << ", ink " << inkTop << ".." << inkBottom;
        EXPECT_GE(shownBottom - inkBottom, kMargin)
            << "tab " << shownTop << ".." << shownBottom << ", ink " << inkTop << ".." << inkBottom;
        // Centred: the margins above and below differ by a few pixels at most.
        EXPECT_LE(std::abs((inkTop - shownTop) - (shownBottom - inkBottom)), 4)
            << "tab " << shownTop << ".." << shownBottom << ", ink " << inkTop << ".." << inkBottom;
    }
}

}  // namespace
