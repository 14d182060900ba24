// Line breaking as a reader of each language expects: Chinese between any two characters
// but never closing punctuation at a line start or opening punctuation at a line end;
// English at spaces, inside a word only when the word alone is wider than the box; a word
// split by a rich-text tag stays one word.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

struct Laid {
    std::vector<std::string> lines;
    std::vector<float> widths;
};

// The laid-out lines as text, top to bottom.
Laid layOut(TextRenderer& text, const std::string& source, float maxWidth, bool rich = false) {
    std::vector<TextSpan> spans = rich ? parseRichText(source, Color::black(), 32)
                                       : std::vector<TextSpan>{{source, FontRegular, Color::black(), 32}};
    TextLayoutDef def;
    def.maxWidth = maxWidth;
    def.align = TextAlign::Left;
    TextLayout out;
    text.layout(spans, def, out);
    std::map<float, std::pair<std::string, float>> byY;
    for (const TextPiece& p : out.pieces) {
        auto& [t, w] = byY[p.y];
        t += p.text;
        w = std::max(w, p.x + p.w);
    }
    Laid l;
    for (auto& [y, tw] : byY) {
        l.lines.push_back(tw.first);
        l.widths.push_back(tw.second);
    }
    return l;
}

std::vector<std::string> codePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string without(std::string s, char c) {
    std::erase(s, c);
    return s;
}

class LineBreaking : public ::testing::Test {
protected:
    void SetUp() override { log::setEcho(false); }
    TextRenderer text;
};

const std::string kChineseNarration =
    "种子被一只虫子吃掉了。\n\n它没有白白死去，它会长成一片青草。借助青草，踏上走遍这个世界的旅程吧。\n\n"
    "点击屏幕重生。「金色的花朵」会照亮世界的每一个黑暗角落！（也许还有更多地方可以探索……）";

TEST_F(LineBreaking, ChineseBreaksAnywhereButKeepsPunctuationWithItsNeighbours) {
    const std::string closing = "，。！？、；：」）》…";
    const std::string opening = "「（《";
    auto isIn = [](const std::string& set, const std::string& cp) {
        return !cp.empty() && set.find(cp) != std::string::npos;
    };
    int wrappedLines = 0;
    // Every box width from a handful of characters to a whole sentence: each puts the line
    // ends somewhere else, so punctuation meets the edge in every position.
    for (float width = 100; width <= 700; width += 7) {
        Laid l = layOut(text, kChineseNarration, width);
        std::string joined;
        for (size_t i = 0; i < l.lines.size(); ++i) {
            auto cps = codePoints(l.lines[i]);
            joined += l.lines[i];
            if (cps.empty()) continue;
            ++wrappedLines;
            EXPECT_FALSE(isIn(closing, cps.front())) << "width " << width << " line " << i << ": " << l.lines[i];
            EXPECT_FALSE(isIn(opening, cps.back())) << "width " << width << " line " << i << ": " << l.lines[i];
            // A punctuation mark may hang just past the edge, never a whole character more.
            EXPECT_LE(l.widths[i], width + 34) << "width " << width << ": " << l.lines[i];
        }
        EXPECT_EQ(joined, without(kChineseNarration, '\n')) << "width " << width;
    }
    EXPECT_GT(wrappedLines, 500);
}

TEST_F(LineBreaking, EnglishBreaksAtSpacesAndSplitsOnlyAWordWiderThanTheBox) {
    const std::string sentence =
        "Its death is not in vain, as it will grow into grass. Take advantage of that to make a journey "
        "throughout this world";
    std::vector<std::string> words;
    for (size_t i = 0, j; i < sentence.size(); i = j + 1) {
        j = sentence.find(' ', i);
        if (j == std::string::npos) j = sentence.size();
        words.push_back(sentence.substr(i, j - i));
    }
    for (float width : {180.f, 260.f, 333.f, 500.f}) {
        Laid l = layOut(text, sentence, width);
        std::vector<std::string> got;
        for (size_t i = 0; i < l.lines.size(); ++i) {
            EXPECT_LE(l.widths[i], width + 0.5f) << l.lines[i];
            EXPECT_NE(l.lines[i].front(), ' ');
            EXPECT_NE(l.lines[i].back(), ' ');
            for (size_t a = 0, b; a < l.lines[i].size(); a = b + 1) {
                b = l.lines[i].find(' ', a);
                if (b == std::string::npos) b = l.lines[i].size();
                got.push_back(l.lines[i].substr(a, b - a));
            }
        }
        EXPECT_EQ(got, words) << "width " << width;  // every word whole, in order
    }
    // A word no line can hold is cut where the box ends, and only that word.
    Laid l = layOut(text, "a Pneumonoultramicroscopicsilicovolcanoconiosis b", 200);
    ASSERT_GE(l.lines.size(), 3u);
    EXPECT_EQ(l.lines.front(), "a");
    EXPECT_EQ(l.lines.back().substr(l.lines.back().size() - 2), " b");
    std::string joined;
    for (size_t i = 0; i < l.lines.size(); ++i) {
        EXPECT_LE(l.widths[i], 200.5f) << l.lines[i];
        joined += l.lines[i];
    }
    EXPECT_EQ(joined, "aPneumonoultramicroscopicsilicovolcanoconiosis b");
}

TEST_F(LineBreaking, ATagInsideAWordDoesNotMakeABreak) {
    // "Hello" spans two styles; at a width where only a split could fit it in, it moves whole.
    Laid plain = layOut(text, "one two three Hello", 1000);
    ASSERT_EQ(plain.lines.size(), 1u);
    float upToThree = layOut(text, "one two three Hel", 1000).widths[0];
    Laid l = layOut(text, "one two three <b>Hel</b>lo", upToThree + 1, true);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0], "one two three");
    EXPECT_EQ(l.lines[1], "Hello");
    // Chinese with a coloured word: still breaks between characters, tags never shown.
    Laid zh = layOut(text, "种子<color=#ff0000>长成</color>了一株蕨草。", 100, true);
    std::string joined;
    for (auto& line : zh.lines) joined += line;
    EXPECT_EQ(joined, "种子长成了一株蕨草。");
    EXPECT_GT(zh.lines.size(), 1u);
}

}  // namespace
