/*
 * Exercises the UI from layout to input on a real canvas: rectangles and text are checked as
 * numbers, drawing by sampling the pixels of a rendered frame, and widgets by feeding pointer, key
 * and pad events to the runtime. The fixture places widgets in design coordinates and converts
 * them to window pixels for both sampling and clicking. Input takes effect when a frame runs, so a
 * press and its release each get a frame of their own before the result is read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <SDL_ttf.h>

#include <functional>
#include <string>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_layer.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::RenderFixture;
using testing_support::sameColor;

namespace {

// A canvas over the whole design area, with helpers to place widgets on it. On the
// default 1334 x 750 output a design pixel is a screen pixel, y flipped.
struct UiFixture : RenderFixture {
    // A size other than the default makes the canvas scale or gain bars, which is how the scaling
    // and letterbox tests get their conditions. Coordinates in the tests stay in design pixels
    // either way.
    explicit UiFixture(int w = kDesignPixelsWide, int h = kDesignPixelsHigh) : RenderFixture(w, h) {
        canvas = rt->createObject("Canvas");
        canvas->addComponent<Canvas>();
    }
    // An object under `parent` (the canvas by default) with its rect centred at `center`.
    SceneObject* place(const char* name, Vec2 center, Vec2 size, SceneObject* parent = nullptr) {
        auto* o = rt->createObject(name, parent ? parent : canvas);
        auto* r = o->addComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->position = center;
        r->size = size;
        return o;
    }
    // Design point to the pointer's window pixels.
    Vec2 screenOf(Vec2 design) { return renderer->canvasView().toScreen(design); }
    // The frame between press and release lets the UI see the button held before it sees it let
    // go. A click therefore takes two frames.
    void click(Vec2 design) {
        Vec2 s = screenOf(design);
        rt->input().pressPointer(s);
        rt.frames(1);
        rt->input().releasePointer(s);
        rt.frames(1);
    }
    SceneObject* canvas = nullptr;
};

// How many pixels of `p` inside `r` (screen) differ from `background`.
int ink(const PixelBuffer& p, RectF r, Color background) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            if (!sameColor(p.at(x, y), background, 0.2f)) ++n;
    return n;
}

}  // namespace

// Layout is a pure calculation from the parent's rectangle, so the test passes its own 1000 x 500
// parent instead of using the canvas.
TEST(RectTransformLayout, AnchorsPivotAndStretch) {
    UiFixture f;
    auto* o = f.rt->createObject("W", f.canvas);
    auto* r = o->addComponent<RectTransform>();
    const RectF parent{0, 0, 1000, 500};
    // The position moves the pivot away from the anchor, and the size is added to the distance
    // between the anchors. Top right: the anchor (1000, 500) moved by (-10, -10) is (990, 490),
    // less the full size gives (890, 440). Stretched: 1000 - 40 = 960 wide and 500 - 40 = 460
    // high, leaving 20 px on each side.
    struct Case {
        const char* what;
        Vec2 amin, amax, pivot, pos, size;
        RectF expect;
    } cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},
        {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {890, 440, 100, 50}},
        {"stretched with 20 px margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 960, 460}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}, {0, 0, 1000, 80}},
    };
    for (auto& c : cases) {
        r->anchorMin = c.amin;
        r->anchorMax = c.amax;
        r->pivot = c.pivot;
        r->position = c.pos;
        r->size = c.size;
        RectF got = r->layout(parent);
        EXPECT_NEAR(got.x, c.expect.x, 1e-3) << c.what;
        EXPECT_NEAR(got.y, c.expect.y, 1e-3) << c.what;
        EXPECT_NEAR(got.w, c.expect.w, 1e-3) << c.what;
        EXPECT_NEAR(got.h, c.expect.h, 1e-3) << c.what;
    }
    // The margins are in the order left, bottom, right, top: width 1000 - 10 - 30 = 960, height
    // 500 - 20 - 40 = 440. Four different values make a swapped pair show up.
    r->stretch(10, 20, 30, 40);
    RectF s = r->layout(parent);
    EXPECT_EQ(s, (RectF{10, 20, 960, 440}));
}

TEST(CanvasDrawing, ImagesFollowTheCanvasScaleAndHierarchyOrder) {
    // 667 x 375 output: everything at half size.
    UiFixture f(667, 375);
    // Back covers design 100 to 300 on both axes and Front 200 to 300, so Front lies wholly inside
    // Back and only drawing order decides which one shows there.
    auto* back = f.place("Back", {200, 200}, {200, 200});
    back->addComponent<Image>()->color = {1, 0, 0, 1};
    auto* front = f.place("Front", {250, 250}, {100, 100});
    front->addComponent<Image>()->color = {0, 1, 0, 1};
    auto p = f.draw();
    // Design (150, 150) -> screen (75, 375 - 75).
    EXPECT_TRUE(sameColor(p.at(60, 300), {1, 0, 0, 1}));
    // Screen (125, 250) is design (250, 250), the centre of Front: 125 x 2 across, and (375 - 250)
    // x 2 up from the bottom.
    EXPECT_TRUE(sameColor(p.at(125, 250), {0, 1, 0, 1})) << "the later sibling draws on top";
    EXPECT_TRUE(sameColor(p.at(170, 300), {0, 0, 0, 1})) << "outside both: the black screen";
}

// A font without Chinese still leaves ink, in the form of boxes, so counting ink alone proves
// little. The test draws characters known to be missing as a reference and compares shapes with
// them.
TEST(CanvasDrawing, ChineseLabelDrawsRealGlyphsNotMissingBoxes) {
    UiFixture f;
    FontLibrary& fonts = f.rt->systemOrAdd<UiLayer>().text().fonts();
    ASSERT_TRUE(fonts.ok());
    // Checked before anything is drawn, since without a font that covers Chinese the pixel
    // comparison further down has no meaning.
    ASSERT_TRUE(fonts.choice().coversChinese) << fonts.choice().path;
    TTF_Font* font = fonts.get(64, FontRegular);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, U'种'));
    EXPECT_FALSE(TTF_GlyphIsProvided32(font, 0xE000)) << "a private-use code point must be missing";

    auto* bg = f.place("Background", {667, 375}, {1334, 750});
    bg->addComponent<Image>()->color = Color::white();
    auto label = [&](const char* name, Vec2 at, const char* text) {
        auto* o = f.place(name, at, {400, 120});
        auto* l = o->addComponent<Label>();
        l->text = text;
        l->fontSize = 64;
        // Without wrapping the four characters stay on one line, about 4 x 64 = 256 px in a box
        // 400 wide, which the comparison of neighbouring characters depends on.
        l->wrap = false;
        return l;
    };
    label("Chinese", {300, 600}, "种子发芽");
    label("Missing", {300, 300}, "\xee\x80\x80\xee\x80\x81\xee\x80\x82\xee\x80\x83");  // U+E000..E003
    auto p = f.draw();
    RectF chineseRect = f.renderer->canvasView().toScreen(RectF{100, 540, 400, 120});
    RectF missingRect = f.renderer->canvasView().toScreen(RectF{100, 240, 400, 120});
    EXPECT_GT(ink(p, chineseRect, Color::white()), 400) << "the Chinese label left no ink";
    // Four different characters draw four different shapes; four missing glyphs draw the
    // same box four times. Compare the ink columns of the first and second character.
    auto columnInk = [&](RectF r, int from, int to) {
        // Gives one count of inked pixels for each column from `from` up to but not including
        // `to`. Two equal lists mean the same profile of ink.
        std::vector<int> cols;
        for (int x = from; x < to; ++x) {
            int n = 0;
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
                n += !sameColor(p.at(x, y), Color::white(), 0.2f);
            cols.push_back(n);
        }
        return cols;
    };
    // Finds the leftmost column with ink, or -1 if the rectangle is blank. The result is asserted
    // to be non-negative before it is used as a start.
    auto firstInkColumn = [&](RectF r) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
                if (!sameColor(p.at(x, y), Color::white(), 0.2f)) return x;
        return -1;
    };
    int cx = firstInkColumn(chineseRect), mx = firstInkColumn(missingRect);
    ASSERT_GE(cx, 0);
    ASSERT_GE(mx, 0);
    int advance = 64;  // a CJK glyph is one em wide
    // Both windows are measured from the first ink and lie exactly one advance apart, so a glyph
    // drawn twice gives the same list twice, whatever empty space it has on its left.
    auto c1 = columnInk(chineseRect, cx, cx + advance), c2 = columnInk(chineseRect, cx + advance, cx + 2 * advance);
    auto m1 = columnInk(missingRect, mx, mx + advance), m2 = columnInk(missingRect, mx + advance, mx + 2 * advance);
    // An assertion rather than an expectation: if repeated boxes did not match each other, a
    // difference between the Chinese glyphs would prove nothing.
    ASSERT_EQ(m1, m2) << "the reference: missing glyphs all draw the same box";
    EXPECT_NE(c1, c2) << "two Chinese characters drew the same shape: boxes?";
    EXPECT_NE(c1, m1) << "the Chinese glyph looks like the missing-glyph box";
}

// First checks the parsed spans, then that a tag's colour reaches the screen. Nested styles add
// up, so c is bold and italic, and each closing tag brings back what was in force before it.
TEST(CanvasDrawing, RichTextTagsChangeColourAndStyle) {
    auto spans =
        parseRichText("a<b>b<i>c</i></b><color=#ff0000>d</color><size=10>e</size><bogus>f", Color::black(), 20);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].text, "a");
    EXPECT_EQ(spans[1].style, FontBold);
    EXPECT_EQ(spans[2].style, FontBold | FontItalic);
    EXPECT_EQ(spans[3].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(spans[4].size, 10);
    // The unknown tag becomes part of the text after it and opens no span of its own, which is why
    // there are six spans and not seven.
    EXPECT_EQ(spans[5].text, "<bogus>f") << "an unknown tag shows as written";
    EXPECT_EQ(spans[5].style, FontRegular);

    UiFixture f;
    auto* bg = f.place("Background", {667, 375}, {1334, 750});
    bg->addComponent<Image>()->color = Color::white();
    auto* o = f.place("Rich", {667, 375}, {1000, 200});
    auto* l = o->addComponent<RichLabel>();
    l->fontSize = 80;
    l->text = "<color=#ff0000>XXXX</color>";
    auto p = f.draw();
    int red = 0;
    // The bounds are the label's rectangle on screen: 667 ± 500 across and 375 ± 100 down. It is
    // centred vertically, so flipping y gives the same rows.
    for (int y = 275; y < 475; ++y)
        for (int x = 167; x < 1167; ++x) {
            Color c = p.at(x, y);
            red += c.r > 0.8f && c.g < 0.2f && c.b < 0.2f;
        }
    EXPECT_GT(red, 500) << "the colour tag did not colour the text";
}

// Fading a label by its colour's alpha must fade the words a colour tag names as well.
TEST(CanvasDrawing, ColourTagsKeepTheLabelsAlpha) {
    // The tag's alpha is multiplied by the label's. For ff000080 the tag carries 128 / 255, so a
    // label at 0.5 gives about 0.251. A tag without alpha counts as opaque, and a label at 0 hides
    // the text completely.
    struct Case {
        const char* text;
        float baseAlpha;
        Color expect;
    } cases[] = {
        {"<color=#ff0000>x</color>", 0.5f, {1, 0, 0, 0.5f}},
        {"<color=#ff000080>x</color>", 0.5f, {1, 0, 0, 0.5f * 128 / 255.0f}},
        {"<color=red>x</color>", 0.0f, {1, 0, 0, 0}},
        {"<color=red>x</color>", 1.0f, {1, 0, 0, 1}},
    };
    for (auto& c : cases) {
        auto spans = parseRichText(c.text, {0, 0, 0, c.baseAlpha}, 20);
        ASSERT_EQ(spans.size(), 1u) << c.text;
        EXPECT_NEAR(spans[0].color.a, c.expect.a, 1e-3) << c.text << " at alpha " << c.baseAlpha;
        EXPECT_EQ(spans[0].color.r, c.expect.r) << c.text;
    }

    UiFixture f;
    auto* bg = f.place("Background", {667, 375}, {1334, 750});
    bg->addComponent<Image>()->color = Color::white();
    auto* l = f.place("Rich", {667, 375}, {1000, 200})->addComponent<RichLabel>();
    l->fontSize = 80;
    l->text = "<color=#ff0000>XXXX</color>";
    l->color = {0, 0, 0, 0.5f};
    auto p = f.draw();
    // Half-transparent red over white blends to (1, 0.5, 0.5). Fully red pixels mean the tag
    // replaced the alpha, and pink ones show that text was drawn at all, so a blank label cannot
    // pass.
    int opaqueRed = 0, halfRed = 0;
    for (int y = 275; y < 475; ++y)
        for (int x = 167; x < 1167; ++x) {
            Color px = p.at(x, y);
            opaqueRed += px.r > 0.9f && px.g < 0.1f;
            halfRed += sameColor(px, {1, 0.5f, 0.5f, 1}, 0.06f);
        }
    EXPECT_EQ(opaqueRed, 0) << "the tagged words ignored the label's alpha";
    EXPECT_GT(halfRed, 500);
}

// Uses the text renderer directly, without a label, so line counts and widths come straight from
// the layout.
TEST(CanvasDrawing, LongTextWrapsInsideItsRectangle) {
    UiFixture f;
    TextRenderer& text = f.rt->systemOrAdd<UiLayer>().text();
    TextLayoutDef def;
    def.maxWidth = 300;
    TextLayout one, wrapped, chinese;
    text.layout({{"short", 0, Color::black(), 32}}, def, one);
    text.layout({{"a long sentence that cannot fit on one line of three hundred pixels", 0, Color::black(), 32}}, def,
                wrapped);
    text.layout({{"一颗种子在世界里慢慢长大，开出了许多花朵和果实。", 0, Color::black(), 32}}, def, chinese);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GE(wrapped.lines, 3);
    // The half pixel allows for rounding in the measured width.
    EXPECT_LE(wrapped.width, 300.5f);
    EXPECT_GE(chinese.lines, 2) << "Chinese breaks between characters";
    EXPECT_LE(chinese.width, 300.5f);
    TextLayout breaks;
    // Every newline ends a line, and the empty line between two of them counts too: one, two,
    // empty, four.
    text.layout({{"one\ntwo\n\nfour", 0, Color::black(), 32}}, {}, breaks);
    EXPECT_EQ(breaks.lines, 4);
}

// A picture made of parts takes the image's colour as a multiplier: white shows the parts'
// own colours, black a silhouette, and the rest of the rectangle stays uncovered.
TEST(CanvasDrawing, ImagePartsScaleWithTheRectangleAndTakeTheImagesColour) {
    UiFixture f(667, 375);  // half size: parts must follow the canvas scale too
    auto* bg = f.place("Background", {667, 375}, {1334, 750});
    bg->addComponent<Image>()->color = {0, 0, 1, 1};
    auto* picture = f.place("Picture", {400, 400}, {400, 200})->addComponent<Image>();
    // Part coordinates are fractions of the image's rectangle, measured from its lower-left
    // corner. In the picture below, the triangle's corners land at design (200, 300), (400, 300)
    // and (300, 500).
    ImagePart stem;  // a triangle over the left half, pointing up
    stem.shape = "polygon";
    stem.points = {{0, 0}, {0.5f, 0}, {0.25f, 1}};
    stem.color = {0, 1, 0, 1};
    ImagePart bloom;
    bloom.shape = "ellipse";
    // The upper right quarter: x 400 to 600 and y 400 to 500 in design pixels, with its centre at
    // (500, 450).
    bloom.area = {0.5f, 0.5f, 0.5f, 0.5f};
    bloom.color = {1, 0, 0, 1};
    picture->parts = {stem, bloom};
    // Design points: the picture spans x 200..600, y 300..500.
    const Vec2 inStem{300, 320}, inBloom{500, 450}, uncovered{550, 320}, stemTipSide{210, 480};
    auto colourAt = [&](const PixelBuffer& p, Vec2 design) {
        Vec2 s = f.screenOf(design);
        return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    auto p = f.draw();
    EXPECT_TRUE(sameColor(colourAt(p, inStem), {0, 1, 0, 1}));
    EXPECT_TRUE(sameColor(colourAt(p, inBloom), {1, 0, 0, 1}));
    EXPECT_TRUE(sameColor(colourAt(p, uncovered), {0, 0, 1, 1})) << "parts replace the filled rectangle";
    EXPECT_TRUE(sameColor(colourAt(p, stemTipSide), {0, 0, 1, 1})) << "the polygon keeps its outline";
    // Black times any colour is black, so both parts go dark while the gap between them still
    // shows the blue background.
    picture->color = Color::black();
    p = f.draw();
    EXPECT_TRUE(sameColor(colourAt(p, inStem), Color::black()));
    EXPECT_TRUE(sameColor(colourAt(p, inBloom), Color::black()));
    EXPECT_TRUE(sameColor(colourAt(p, uncovered), {0, 0, 1, 1}));
}

// The loader must fill in the list of parts from JSON and, for a bad one, give an error that leads
// the writer of the scene to the place.
TEST(ImageParts, SceneFilesSetThemAndBadPartsNameTheirFault) {
    testing_support::TestRuntime rt;
    // Splices the given text in as the value of `parts`, so a case can also pass something that is
    // not a list. What it passes must still be valid JSON, because parsing comes before loading.
    auto load = [&](const std::string& parts) {
        SceneLoader loader(*rt, rt.registry);
        return loader.loadSceneJson(nlohmann::json::parse(R"({"objects": [{"name": "Picture", "components": [
            {"type": "Image", "color": "#000000", "parts": )" +
                                                          parts + "}]}]}"),
                                    "test.json");
    };
    auto ok = load(R"([{"shape": "polygon", "points": [[0, 0], [1, 0], [0.5, 1]], "color": "#00ff00"},
                       {"shape": "rounded", "area": [0.1, 0.2, 0.3, 0.4], "cornerRadius": 5}])");
    ASSERT_TRUE(ok.ok) << (ok.errors.empty() ? "" : ok.errors[0]);
    auto* image = rt->findObject("Picture")->getComponent<Image>();
    ASSERT_EQ(image->parts.size(), 2u);
    EXPECT_EQ(image->parts[0].points.size(), 3u);
    EXPECT_EQ(image->parts[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(image->parts[1].area, (RectF{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(image->parts[1].cornerRadius, 5);
    EXPECT_EQ(image->parts[1].color, Color::white()) << "an omitted field keeps its initial value";

    // Each case breaks one rule and names a fragment the first error has to contain. Parts are
    // counted from zero: in the last case the empty part is number 0 and the one with the bad
    // point is number 1.
    struct Bad {
        const char* parts;
        const char* mention;
    } bad[] = {
        {R"({"shape": "rect"})", "list of parts"},
        {R"([{"shape": "star"}])", "polygon"},
        {R"([{"shape": "polygon", "points": [[0, 0], [1, 1]]}])", "at least 3 points"},
        {R"([{"area": [0, 0, 1]}])", "[x, y, w, h]"},
        {R"([{"colour": "#ff0000"}])", "unknown field \"colour\""},
        {R"([{}, {"points": [[0, 0], "x"]}])", "part 1"},
    };
    for (auto& b : bad) {
        auto r = load(b.parts);
        ASSERT_FALSE(r.ok) << b.parts;
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors[0].find(b.mention), std::string::npos) << r.errors[0];
        // The object's name must be in the message as well, since a part number alone does not say
        // which image is meant.
        EXPECT_NE(r.errors[0].find("Picture"), std::string::npos) << r.errors[0];
    }
}

// Under covers x 250 to 550 and Top x 400 to 500, so (450, 400) lies in both buttons and (300,
// 400) only in the lower one.
TEST(Pointer, ClickReachesTheButtonOnTopAndNotTheOneUnder) {
    UiFixture f;
    auto* under = f.place("Under", {400, 400}, {300, 200});
    under->addComponent<Image>();
    int underClicks = 0, topClicks = 0;
    under->addComponent<Button>()->onClick.add([&] { ++underClicks; });
    auto* top = f.place("Top", {450, 400}, {100, 100});
    top->addComponent<Image>();
    top->addComponent<Button>()->onClick.add([&] { ++topClicks; });
    // A label child of the top button lets the press through to it.
    auto* caption = f.place("Caption", {450, 400}, {100, 40}, top);
    caption->addComponent<Label>()->text = "OK";

    f.click({450, 400});
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(underClicks, 0);
    f.click({300, 400});
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(topClicks, 1);
    f.click({900, 400});
    EXPECT_EQ(underClicks + topClicks, 2) << "a click on nothing reaches nobody";
}

// The panel has no button and is half transparent, yet its image alone is enough to stop the
// pointer. Deactivating the panel or clearing raycastTarget lets the click through; the second way
// leaves the panel visible.
TEST(Pointer, APanelOverAButtonBlocksItAndAnInactiveOneDoesNot) {
    UiFixture f;
    auto* b = f.place("Button", {400, 400}, {200, 100});
    b->addComponent<Image>();
    int clicks = 0;
    b->addComponent<Button>()->onClick.add([&] { ++clicks; });
    auto* panel = f.place("Panel", {400, 400}, {600, 600});
    panel->addComponent<Image>()->color = {0, 0, 0, 0.5f};
    f.click({400, 400});
    EXPECT_EQ(clicks, 0);
    panel->setActive(false);
    f.click({400, 400});
    EXPECT_EQ(clicks, 1);
    panel->setActive(true);
    panel->getComponent<Image>()->raycastTarget = false;
    f.click({400, 400});
    EXPECT_EQ(clicks, 2);
}

// Both buttons cover the same place. The overlay is created later and starts with the order 10, so
// the click reaches Low only if the order 20, set afterwards, is what decides and not the order of
// creation.
TEST(Pointer, HigherCanvasTakesThePointerFirst) {
    UiFixture f;
    auto* b = f.place("Low", {400, 400}, {200, 100});
    b->addComponent<Image>();
    int low = 0, high = 0;
    b->addComponent<Button>()->onClick.add([&] { ++low; });
    auto* c2 = f.rt->createObject("Overlay");
    c2->addComponent<Canvas>()->sortingOrder = 10;
    auto* hb = f.place("High", {400, 400}, {200, 100}, c2);
    hb->addComponent<Image>();
    hb->addComponent<Button>()->onClick.add([&] { ++high; });
    f.canvas->getComponent<Canvas>()->sortingOrder = 20;  // now the first canvas is on top
    f.click({400, 400});
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 0);
}

// A click needs both the press and the release on the button. Letting go at x 800, outside its 300
// to 500, must also end the pressed state, or the button would stay stuck down.
TEST(Pointer, ReleaseAwayFromTheButtonIsNoClickAndDisabledButtonsIgnoreIt) {
    UiFixture f;
    auto* b = f.place("Button", {400, 400}, {200, 100});
    b->addComponent<Image>();
    auto* button = b->addComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });
    f.rt->input().pressPointer(f.screenOf({400, 400}));
    f.rt.frames(1);
    EXPECT_TRUE(button->pressed());
    f.rt->input().releasePointer(f.screenOf({800, 400}));
    f.rt.frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->pressed());
    // Clicked squarely in the middle this time, so only the flag can be the reason for no click.
    button->interactable = false;
    f.click({400, 400});
    EXPECT_EQ(clicks, 0);
}

// The image is white, so the tint of each state appears on screen unchanged and can be compared
// directly. The pixel sampled is the one the pointer goes to.
TEST(Pointer, ButtonLooksChangeWithHoverAndPress) {
    UiFixture f;
    auto* b = f.place("Button", {400, 400}, {200, 100});
    b->addComponent<Image>()->color = Color::white();
    auto* button = b->addComponent<Button>();
    button->hoverTint = {1, 1, 0, 1};
    button->pressedTint = {1, 0, 0, 1};
    Vec2 at = f.screenOf({400, 400});
    auto colourNow = [&] {
        auto p = f.draw();
        return p.at(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    EXPECT_TRUE(sameColor(colourNow(), Color::white()));
    f.rt->input().movePointer(at);
    f.rt.frames(1);
    EXPECT_TRUE(button->hovered());
    EXPECT_TRUE(sameColor(colourNow(), {1, 1, 0, 1}));
    f.rt->input().pressPointer(at);
    f.rt.frames(1);
    EXPECT_TRUE(sameColor(colourNow(), {1, 0, 0, 1}));
    // One release far from the button ends both states, so the colour must go straight back to
    // white without passing through the hover tint.
    f.rt->input().releasePointer(f.screenOf({900, 100}));
    f.rt.frames(1);
    EXPECT_FALSE(button->hovered());
    EXPECT_TRUE(sameColor(colourNow(), Color::white()));
}

// Modal popups pause the game (time scale 0) and must still take clicks. A confirm button
// whose action opens the next popup at the same place and closes its own: the release that
// clicked the first must not also click the second, and nothing under them is reached.
TEST(Pointer, PopupsWorkWhileTheGameIsPausedAndOneOpenedByAClickWaitsForTheNextClick) {
    // Under sits at the same point as both confirm buttons, so a click that slipped through a
    // popup would be counted there.
    UiFixture f;
    auto* under = f.place("Under", {667, 300}, {300, 120});
    under->addComponent<Image>();
    int underClicks = 0;
    under->addComponent<Button>()->onClick.add([&] { ++underClicks; });
    std::vector<std::string> log;
    std::function<SceneObject*(const char*, std::function<void()>)> open = [&](const char* name,
                                                                               std::function<void()> action) {
        auto* popup = f.place(name, {667, 375}, {1334, 750});
        popup->addComponent<Image>()->color = {0, 0, 0, 0.4f};  // the modal backdrop
        auto* yes = f.place("Yes", {667, 300}, {200, 80}, popup);
        yes->addComponent<Image>();
        // Name, popup and action are captured by value because they are parameters of a call that
        // has returned long before the click comes. The fixture and the log outlive the popups and
        // are captured by reference.
        yes->addComponent<Button>()->onClick.add([&, name, popup, action] {
            log.push_back(name);
            // The action runs while its own popup still exists, so for a moment both popups are
            // open. The time scale is set back to 1 after that, which also undoes the pause the
            // new popup has just set.
            if (action) action();
            f.rt->destroy(popup);
            f.rt->clock().setTimeScale(1);
        });
        f.rt->clock().setTimeScale(0);
        return popup;
    };
    // An empty action makes the second popup only close itself, so the chain ends there.
    open("First", [&] { open("Thanks", nullptr); });
    f.rt.frames(1);
    f.click({667, 300});
    EXPECT_EQ(log, std::vector<std::string>{"First"});
    EXPECT_EQ(f.rt->findObject("First"), nullptr);
    ASSERT_NE(f.rt->findObject("Thanks"), nullptr) << "the popup the action opened stays";
    EXPECT_EQ(f.rt->clock().timeScale(), 1) << "closing the first popup unpaused the game";
    // Pauses again by hand, since closing the first popup set the clock running. The second click
    // is thus also made with the game stopped.
    f.rt->clock().setTimeScale(0);
    f.click({667, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"First", "Thanks"}));
    EXPECT_EQ(underClicks, 0) << "the backdrops kept the clicks from the button under them";
    // With both popups gone the same point reaches the button below, which shows that it could be
    // clicked all along and that only the backdrops held the clicks back.
    f.click({667, 300});
    EXPECT_EQ(underClicks, 1);
}

TEST(Pointer, ClicksLandWhereTheLetterboxedCanvasShowsTheButton) {
    // A tall screen: the canvas is centred with bars above and below.
    UiFixture f(1334, 1000);
    auto* b = f.place("Button", {100, 100}, {100, 100});
    b->addComponent<Image>();
    int clicks = 0;
    b->addComponent<Button>()->onClick.add([&] { ++clicks; });
    Vec2 s = f.screenOf({100, 100});
    // The bars are (1000 - 750) / 2 = 125 px each, and design y 100 is 750 - 100 = 650 px below
    // the canvas's top edge, so the button's centre is at window y 775.
    EXPECT_NEAR(s.y, 125 + 650, 1e-3);
    f.click({100, 100});
    EXPECT_EQ(clicks, 1);
    // The same window pixel without the bar offset is outside the button.
    f.rt->input().pressPointer({100, 650});
    f.rt.frames(1);
    f.rt->input().releasePointer({100, 650});
    f.rt.frames(1);
    EXPECT_EQ(clicks, 1);
}

// The slider takes its value from the pointer's place along the handle's travel and keeps
// following the pointer until the release, wherever it goes.
TEST(Pointer, SliderFollowsADragAndNotifiesOnlyOnChange) {
    UiFixture f;
    auto* o = f.place("Slider", {667, 300}, {400, 40});
    auto* slider = o->addComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> seen;
    slider->onValueChanged.add([&](float v) { seen.push_back(v); });
    // The handle's travel is narrower than the widget may suggest, so its ends are asked for
    // instead of being computed from the widget's edges. A quarter of the way along is then 2.5 in
    // the range 0 to 10.
    float left = 0, right = 0;
    Slider::handleSpan(f.rt->findObject("Slider")->getComponent<RectTransform>()->layout({0, 0, 1334, 750}), left,
                       right);
    f.rt->input().pressPointer(f.screenOf({left + (right - left) * 0.25f, 300}));
    f.rt.frames(1);
    EXPECT_NEAR(slider->value(), 2.5f, 0.05f);
    f.rt->input().movePointer(f.screenOf({right + 200, 300}));  // past the end clamps
    f.rt.frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    // The value is already at its maximum, so this move leaves it at 10 and must not be reported.
    f.rt->input().movePointer(f.screenOf({right + 300, 500}));  // still dragging, off the widget
    f.rt.frames(1);
    // Pointer and release arrive in one frame with no move before them, so the slider must read
    // the position of the release itself. This gives the third value, after 2.5 and 10.
    f.rt->input().releasePointer(f.screenOf({left, 500}));
    f.rt.frames(1);
    EXPECT_NEAR(slider->value(), 0, 0.05f) << "the release point still counts";
    ASSERT_EQ(seen.size(), 3u) << "no notification while the value stood still";
    // Moving the pointer after release changes nothing.
    f.rt->input().movePointer(f.screenOf({right, 300}));
    f.rt.frames(1);
    EXPECT_NEAR(slider->value(), 0, 0.05f);
}

// The open list has to take the pointer ahead of widgets it covers, even ones later in the
// hierarchy, and to close on a click that hits none of its rows.
TEST(Pointer, DropdownOpensChoosesAndClosesOnAClickElsewhere) {
    UiFixture f;
    auto* o = f.place("Dropdown", {400, 500}, {300, 60});
    auto* d = o->addComponent<Dropdown>();
    d->options = {"English", "中文", "Français"};
    // A button under where the list will open must not take the list's clicks.
    auto* b = f.place("Under", {400, 380}, {300, 100});
    b->addComponent<Image>();
    int underClicks = 0;
    b->addComponent<Button>()->onClick.add([&] { ++underClicks; });
    std::vector<int> seen;
    d->onValueChanged.add([&](int v) { seen.push_back(v); });
    f.click({400, 500});
    EXPECT_TRUE(d->expanded);
    // Option rows of 60 px below the box: option 1 is centred 120 px under its centre.
    f.click({400, 380});
    EXPECT_FALSE(d->expanded);
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(underClicks, 0);
    f.click({400, 500});
    EXPECT_TRUE(d->expanded);
    f.click({1200, 100});
    EXPECT_FALSE(d->expanded) << "a click elsewhere closes the list";
    // Closing the list this way keeps the earlier choice.
    EXPECT_EQ(d->value(), 1);
    auto p = f.draw();  // draws the box with the chosen text without trouble
    EXPECT_GT(ink(p, f.renderer->canvasView().toScreen(RectF{250, 470, 300, 60}), Color::black()), 100);
}

// The toggle starts off, so the first click reports true and the second false. Each notification
// carries the new state.
TEST(Pointer, ToggleFlipsOnClick) {
    UiFixture f;
    auto* o = f.place("Toggle", {300, 300}, {60, 60});
    auto* t = o->addComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.add([&](bool v) { seen.push_back(v); });
    f.click({300, 300});
    f.click({300, 300});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// The stick's value is the pointer's offset from its centre divided by 100, half the widget's
// width, and its length is limited to 1.
TEST(Pointer, TouchAndMouseAreTheSamePointer) {
    // The window turns finger events into pointer events; a script press stands for both.
    UiFixture f;
    auto* o = f.place("Stick", {200, 200}, {200, 200});
    auto* js = o->addComponent<Joystick>();
    f.rt->input().pressPointer(f.screenOf({200, 200}));
    f.rt.frames(1);
    EXPECT_NEAR(js->horizontal(), 0, 1e-4);
    // 50 px to the right of the centre is half of the 100 px radius.
    f.rt->input().movePointer(f.screenOf({250, 200}));
    f.rt.frames(1);
    EXPECT_NEAR(js->horizontal(), 0.5f, 0.01f);
    EXPECT_NEAR(js->vertical(), 0, 0.01f);
    f.rt->input().movePointer(f.screenOf({200, 500}));  // far above: clamped to 1
    f.rt.frames(1);
    EXPECT_NEAR(js->vertical(), 1, 0.01f);
    EXPECT_NEAR(js->horizontal(), 0, 0.01f);
    // The offset (-1, -1) has a length of about 1.414. Scaling it back to length 1 gives -0.7071
    // on each axis; limiting the axes separately would have left both at -1.
    f.rt->input().movePointer(f.screenOf({100, 100}));
    f.rt.frames(1);
    EXPECT_NEAR(js->horizontal(), -0.7071f, 0.01f);
    EXPECT_NEAR(js->vertical(), -0.7071f, 0.01f);
    f.rt->input().releasePointer(f.screenOf({100, 100}));
    f.rt.frames(1);
    // Letting go returns the stick to rest at once, so a game reading it in the next frame stops
    // moving.
    EXPECT_EQ(js->direction(), (Vec2{0, 0}));
    js->axes = JoystickAxes::Horizontal;
    js->deadZone = 0.2f;
    // The offset here is (0.1, 1). Keeping only the horizontal axis leaves 0.1, inside the dead
    // zone of 0.2. Tested before the cut, the full length of about 1.005 would pass and 0.1 would
    // leak out.
    f.rt->input().pressPointer(f.screenOf({210, 300}));
    f.rt.frames(1);
    EXPECT_EQ(js->direction(), (Vec2{0, 0})) << "the dead zone applies after the axis is cut";
}

// The scene's value applies when the slider first wakes, unless code set one before then:
// a stored volume put on a slider in a panel that starts hidden must survive the panel opening.
TEST(SliderValue, ASceneValueAppliesOnWakeUnlessCodeSetOneFirst) {
    // Creating the sliders under an inactive panel keeps them from waking, which leaves time to
    // set a value first. Activating the panel is what wakes them, with no frame needed.
    testing_support::TestRuntime rt;
    auto* panel = rt->createObject("Panel");
    panel->setActive(false);
    auto* given = rt->createObject("Given", panel)->addComponent<Slider>();
    auto* untouched = rt->createObject("Untouched", panel)->addComponent<Slider>();
    given->initialValue = untouched->initialValue = 1;
    // Both sliders have the same initial value of 1, so the one at 0.3 can only have kept it
    // because it was set before waking.
    given->setValueWithoutNotify(0.3f);
    panel->setActive(true);
    EXPECT_FLOAT_EQ(given->value(), 0.3f);
    EXPECT_FLOAT_EQ(untouched->value(), 1);
}

TEST(ToggleState, ASceneStateAppliesOnWakeUnlessCodeSetOneFirst) {
    testing_support::TestRuntime rt;
    auto* panel = rt->createObject("Panel");
    panel->setActive(false);
    auto* given = rt->createObject("Given", panel)->addComponent<Toggle>();
    auto* untouched = rt->createObject("Untouched", panel)->addComponent<Toggle>();
    given->initialOn = untouched->initialOn = true;
    int notified = 0;
    given->onValueChanged.add([&](bool) { ++notified; });
    untouched->onValueChanged.add([&](bool) { ++notified; });
    // A toggle is off to begin with, so this call changes nothing visible. It must still count as
    // a choice made by code, which means that comparing states is not enough to tell whether one
    // was set.
    given->setIsOnWithoutNotify(false);
    panel->setActive(true);
    EXPECT_FALSE(given->isOn());
    EXPECT_TRUE(untouched->isOn());
    EXPECT_EQ(notified, 0) << "waking applies the scene's state silently";
}

namespace {

// Keys and pad in the widgets: a column of a button, a slider, a dropdown and a toggle.
struct FocusColumn : UiFixture {
    // The widgets are created from top to bottom, so the hierarchy's order and the order on screen
    // agree. The closing frame lets the UI layer pick its first focus before a test asks for it.
    FocusColumn() {
        auto* a = place("Button", {667, 620}, {300, 60});
        a->addComponent<Image>();
        a->addComponent<Button>()->onClick.add([this] { ++clicks; });
        slider = place("Slider", {667, 480}, {400, 40})->addComponent<Slider>();
        slider->maxValue = 10;
        dropdown = place("Dropdown", {667, 340}, {300, 60})->addComponent<Dropdown>();
        dropdown->options = {"one", "two", "three"};
        toggle = place("Toggle", {667, 120}, {60, 60})->addComponent<Toggle>();
        rt.frames(1);
    }
    // Press and release get a frame each, so calling this twice counts as two separate presses and
    // not as one key held down.
    void key(Key k) {
        rt->input().pressKey(k);
        rt.frames(1);
        rt->input().releaseKey(k);
        rt.frames(1);
    }
    // The check for null makes a test with nothing focused fail on the name instead of reading
    // through a null pointer.
    std::string focused() {
        Selectable* s = rt->systemOrAdd<UiLayer>().focused();
        return s ? s->object().name() : "";
    }
    int clicks = 0;
    Slider* slider = nullptr;
    Dropdown* dropdown = nullptr;
    Toggle* toggle = nullptr;
};

// Walks down the column once, using each widget on the way, so every step relies on the focus the
// step before left behind.
TEST(Focus, ArrowsMoveAlongTheLayoutAndEnterWorksEachKindOfWidget) {
    FocusColumn f;
    EXPECT_EQ(f.focused(), "Button") << "the first one in the hierarchy";
    f.key(Key::Return);
    EXPECT_EQ(f.clicks, 1);
    f.key(Key::Down);
    EXPECT_EQ(f.focused(), "Slider");
    // The range is 10, so each press adds 1: two to the right give 2, and one back gives 1.
    f.key(Key::Right);
    f.key(Key::Right);
    EXPECT_FLOAT_EQ(f.slider->value(), 2) << "a tenth of the range a press";
    f.key(Key::Left);
    EXPECT_FLOAT_EQ(f.slider->value(), 1);
    EXPECT_EQ(f.focused(), "Slider") << "Left and Right belong to the slider";

    f.key(Key::Down);
    EXPECT_EQ(f.focused(), "Dropdown");
    f.key(Key::Return);
    EXPECT_TRUE(f.dropdown->expanded);
    // While the list is open, Down moves the highlight inside it, from option 0 to option 1, and
    // the focus stays on the dropdown.
    f.key(Key::Down);
    EXPECT_EQ(f.rt->systemOrAdd<UiLayer>().focusedOption(), 1);
    f.key(Key::Return);
    EXPECT_FALSE(f.dropdown->expanded);
    EXPECT_EQ(f.dropdown->value(), 1);
    // Opens the list again and moves the highlight before backing out, so a value still at 1 shows
    // that the highlight alone chooses nothing.
    f.key(Key::Return);
    f.key(Key::Down);
    // Other code that reacts to the back key can ask this first, so that one press does not close
    // the list and do something else as well.
    EXPECT_TRUE(f.rt->systemOrAdd<UiLayer>().holdsBack()) << "the open list takes the back key";
    f.key(Key::Escape);
    EXPECT_FALSE(f.dropdown->expanded);
    EXPECT_EQ(f.dropdown->value(), 1) << "backing out of the list chooses nothing";
    EXPECT_EQ(f.focused(), "Dropdown");

    f.rt->input().pressPad(PadButton::DPadDown);  // the pad moves and activates the same way
    f.rt.frames(1);
    f.rt->input().releasePad(PadButton::DPadDown);
    f.rt.frames(1);
    EXPECT_EQ(f.focused(), "Toggle");
    f.rt->input().pressPad(PadButton::A);
    f.rt.frames(1);
    f.rt->input().releasePad(PadButton::A);
    f.rt.frames(1);
    EXPECT_TRUE(f.toggle->isOn());
    f.key(Key::Down);
    EXPECT_EQ(f.focused(), "Toggle") << "nothing further down";
    // Three steps up lead from the toggle through the dropdown and the slider to the button. The
    // slider gives up the focus to Up and Down, although it keeps Left and Right.
    for (int i = 0; i < 3; ++i) f.key(Key::Up);
    EXPECT_EQ(f.focused(), "Button");
}

// A panel over the whole canvas keeps the focus on its own widgets; when it goes, the focus
// is back on the widget that had it before.
TEST(Focus, APanelOverEverythingHoldsTheFocusAndGivesItBack) {
    // The focus is moved off the first widget beforehand. Otherwise getting it back could not be
    // told from starting again at the top of the hierarchy.
    FocusColumn f;
    f.key(Key::Down);
    ASSERT_EQ(f.focused(), "Slider");
    SceneObject* panel = f.place("Panel", {667, 375}, {1334, 750});
    // The image over the whole canvas is what puts the column out of reach; the panel itself
    // cannot take the focus.
    panel->addComponent<Image>();
    f.place("Ok", {667, 200}, {200, 60}, panel)->addComponent<Button>();
    f.rt.frames(1);
    f.key(Key::Down);
    EXPECT_EQ(f.focused(), "Ok");
    f.key(Key::Up);
    EXPECT_EQ(f.focused(), "Ok") << "what lies under the panel is out of reach";
    // The frame after this is needed: the layer works out the focus as frames run, and only then
    // finds the slider reachable again.
    panel->setActive(false);
    f.rt.frames(1);
    EXPECT_EQ(f.focused(), "Slider");
}

// The ring is drawn while keys or a pad were used last, and not once the pointer moves.
TEST(Focus, TheRingShowsForKeysAndThePadNotForThePointer) {
    // Which device was used last decides whether the ring shows, and the focus itself does not
    // have to change for that.
    FocusColumn f;
    const Color ring = f.rt->systemOrAdd<UiLayer>().focusColor;
    // The ring lies just outside the button's box (centre 667, 620; 300 x 60): above its top edge.
    auto ringAt = [&](const PixelBuffer& p) {
        // The button's centre is at 620 and half its height is 30, so this point is 5 px above its
        // top edge, where only the ring can be drawn.
        Vec2 s = f.screenOf({667, 620 + 30 + 5});
        return sameColor(p.at(static_cast<int>(s.x), static_cast<int>(s.y)), ring, 0.1f);
    };
    // Shift neither moves the focus nor activates anything, so the ring must appear for any key,
    // and it stays around the button where it is looked for.
    f.key(Key::LeftShift);
    EXPECT_TRUE(ringAt(f.draw()));
    f.rt->input().movePointer(f.screenOf({100, 100}));
    f.rt.frames(1);
    EXPECT_FALSE(ringAt(f.draw()));
    // A shoulder button plays the same part for the pad: it brings the ring back after the pointer
    // hid it, without moving the focus.
    f.rt->input().pressPad(PadButton::LeftShoulder);
    f.rt.frames(1);
    EXPECT_TRUE(ringAt(f.draw()));
}

}  // namespace
