#include <memory>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/font_library.h"

using namespace engine;

TEST(Fonts, FindsTheChineseFaceAndSaysHow) {
    LogCapture logs;
    FontChoice c = findFont({});
    EXPECT_TRUE(c.coversChinese);
    EXPECT_NE(c.path.find("wqy"), std::string::npos) << c.path;
    EXPECT_TRUE(logs.contains(LogLevel::Info, "font: WenQuanYi Micro Hei at "));
}

// The known path is looked at first (fontconfig reads its whole configuration to answer);
// fontconfig finds the face where it lives elsewhere.
TEST(Fonts, KnownPathServesFirstAndFontconfigFindsTheFaceElsewhere) {
    for (bool useFontconfig : {false, true}) {
        SCOPED_TRACE(useFontconfig);
        LogCapture logs;
        FontDef def;
        def.useFontconfig = useFontconfig;
        FontChoice c = findFont(def);
        EXPECT_EQ(c.path, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
        EXPECT_EQ(c.how, "known path");
    }
    LogCapture logs;
    FontDef moved;
    moved.knownPaths = {"/nonexistent/wqy-microhei.ttc"};
    FontChoice c = findFont(moved);
    EXPECT_EQ(c.how, "fontconfig");
    EXPECT_TRUE(c.coversChinese);
    EXPECT_NE(c.path.find("wqy"), std::string::npos) << c.path;
}

TEST(Fonts, MissingChineseFaceFallsBackToLatinWithAWarning) {
    LogCapture logs;
    FontDef def;
    def.family = "No Such Family Seedling";  // fontconfig answers with some other face
    // Only these two sources are spoiled; fallbackPaths keeps its default, so the library must
    // still hand out a font.
    def.knownPaths = {"/nonexistent/font.ttc"};
    FontLibrary lib(def);
    EXPECT_TRUE(lib.ok());
    EXPECT_NE(lib.get(20, FontRegular), nullptr);
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "No Such Family Seedling not found"));
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "Chinese text will not show"));
}

TEST(Fonts, NoFontAtAllIsAnErrorAndNothingDraws) {
    LogCapture logs;
    FontDef def;
    def.useFontconfig = false;
    // With an empty list here and a dead fallback path no candidate is left.
    def.knownPaths = {};
    def.fallbackPaths = {"/nonexistent/latin.ttf"};
    FontLibrary lib(def);
    EXPECT_FALSE(lib.ok());
    EXPECT_EQ(lib.get(20, FontRegular), nullptr);
    EXPECT_TRUE(logs.contains(LogLevel::Error, "text will not be drawn"));
}

// The font file's bytes and SDL_ttf itself are shared by every library: one that ends while
// another lives, or before the next is made, leaves the others' glyphs readable.
TEST(Fonts, LibrariesShareTheFileAndOutliveEachOther) {
    LogCapture logs;
    auto glyphWidth = [](TTF_Font* f) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        return f && TTF_GlyphMetrics32(f, 0x4E2D, &minx, &maxx, &miny, &maxy, &advance) == 0 ? advance : 0;
    };
    auto first = std::make_unique<FontLibrary>();
    FontLibrary second;
    ASSERT_TRUE(first->ok());
    TTF_Font* kept = second.get(30, FontRegular);
    EXPECT_GT(glyphWidth(first->get(30, FontRegular)), 0);
    first.reset();
    EXPECT_GT(glyphWidth(kept), 0);
    EXPECT_GT(glyphWidth(second.get(31, FontBold)), 0);
    FontLibrary third;
    EXPECT_GT(glyphWidth(third.get(30, FontRegular)), 0);
}
