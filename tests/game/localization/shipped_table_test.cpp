// The shipped translation table: a row for every catalogue text and every translated label of
// the scenes and prefabs, a glyph in the shipped font for every character, and a whole run in
// Chinese without a missing text.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/result.h"
#include "engine/ui/font_library.h"
#include "game/localization/translation_csv.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"
#include "tests/game/localization/localization_fixture.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using localization_test::errors;
using localization_test::LocaleEnv;
using localization_test::translatorWith;
using testing_support::TestRuntime;

namespace {

// Texts of labels that carry TranslateText, with the file they are in.
void collectTranslatedLabels(const nlohmann::json& object, const std::string& file,
                             std::vector<std::pair<std::string, std::string>>& out) {
    // nlohmann's value() throws on anything but an object, so an entry of another kind ends the
    // walk here instead of failing the test.
    if (!object.is_object()) return;
    bool translated = false;
    // Texts are held back until every component has been seen, because TranslateText may come
    // before or after the label it belongs to in the array.
    std::vector<std::string> texts;
    for (const auto& c : object.value("components", nlohmann::json::array())) {
        std::string type = c.value("type", "");
        if (type == "TranslateText") translated = true;
        if ((type == "Label" || type == "RichLabel") && c.contains("text")) texts.push_back(c["text"]);
    }
    if (translated)
        for (auto& t : texts) out.emplace_back(file, t);
    // The walk goes down whether or not this object is translated; each child is judged by its own
    // components, not by its parent's.
    for (const auto& child : object.value("children", nlohmann::json::array()))
        collectTranslatedLabels(child, file, out);
}

std::string trimmed(const std::string& s) {
    // For "  BACK " the first kept character is at 2 and the last at 5, so 5 - 2 + 1 = 4
    // characters are taken: "BACK".
    size_t b = s.find_first_not_of(" \t\r\n");
    // A blank text has no first character; substr with npos would throw, so it becomes the empty
    // string.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The shipped file read strictly, as the table's own rule reads it (a row ends at CR LF): one
// kind of line end throughout, the last line ended too, and every row a key and its
// translation. A table that mixes line ends (an editor that wrote LF into part of it) fails
// here rather than reading one way on one machine and another on the next.
TEST(ShippedTable, EveryLineEndsInCrLfAndEveryRowHasTheHeadersCells) {
    std::optional<std::string> file = readFile(testing_support::realAssetRoot() / "resources" / "translation.csv");
    ASSERT_TRUE(file && !file->empty());
    const std::string& text = *file;
    ASSERT_TRUE(text.ends_with("\r\n")) << "the last line is ended";
    int line = 1, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a CR alone ends line " << line;
            ++crlf;
            ++line;
            ++i;
        } else if (text[i] == '\n') {
            FAIL() << "an LF alone ends line " << line;
        }
    }
    size_t headerCells = 0;
    int rows = 0;
    engine::Result<int> r = game::readTranslationCsv(text, [&](game::CsvRow& row) {
        if (row.index == 0) headerCells = row.cells.size();
        EXPECT_EQ(row.cells.size(), headerCells) << "line " << row.line;
        EXPECT_EQ(row.line, row.index + 1) << "a row spans lines";
        ++rows;
    });
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, rows);
    EXPECT_EQ(headerCells, 2u);
    EXPECT_EQ(rows, crlf) << "one row per line";
}

TEST(ShippedTable, EveryCatalogueTextHasANaturalChineseRow) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt);
    for (const auto& [key, english] : Dialogues::dialogues().entries()) {
        SCOPED_TRACE(key);
        const auto* row = t.termData->find(english);
        // The ASSERT checks run from the outside in, since each later line dereferences what the
        // one before has proved: the row, its first cell, then the value in it.
        ASSERT_NE(row, nullptr) << "no row for " << english;
        ASSERT_FALSE(row->empty());
        ASSERT_TRUE((*row)[0].has_value());
        const std::string& zh = *(*row)[0];
        EXPECT_FALSE(zh.empty());
        // A row whose Chinese cell is merely a copy of the English would pass every other check in
        // this loop.
        EXPECT_NE(zh, english);
        // The paragraph breaks of the joins: a text that starts with a line break keeps it,
        // and line breaks inside stay as many.
        EXPECT_EQ(zh.starts_with('\n'), english.starts_with('\n'));
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '\n'), std::count(english.begin(), english.end(), '\n'));
    }
    EXPECT_NE(t.Translate(Dialogues::dialogues().at("keepPlaying"), 0).find("继续探索这个世界"), std::string::npos);
    EXPECT_TRUE(errors(rt.logs).empty());
}

TEST(ShippedTable, EveryTranslatedLabelOfEverySceneAndPrefabHasARow) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt);
    std::vector<std::pair<std::string, std::string>> labels;
    std::filesystem::path assets = testing_support::realAssetRoot();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "project.json") continue;
        // With exceptions off, broken JSON comes back as a discarded value and is skipped on the
        // next line. A file that can't be read is taken as an empty object and yields no labels.
        auto json = nlohmann::json::parse(readFile(entry.path()).value_or("{}"), nullptr, false);
        if (json.is_discarded() || !json.is_object()) continue;
        // Two layouts are walked: a list of roots under "objects" and a single root under
        // "object".
        for (const auto& o : json.value("objects", nlohmann::json::array()))
            collectTranslatedLabels(o, entry.path().string(), labels);
        if (json.contains("object")) collectTranslatedLabels(json["object"], entry.path().string(), labels);
    }
    EXPECT_GE(labels.size(), 2u);  // the popup's cancel caption and the support button at least
    // The key is looked up without its outer blanks, as TranslateText does with a label such as "
    // BACK ".
    for (auto& [file, text] : labels)
        EXPECT_NE(t.termData->find(trimmed(text)), nullptr) << file << ": \"" << text << "\" has no row";
    EXPECT_NE(t.termData->find("BACK"), nullptr);
}

TEST(ShippedTable, EveryCharacterHasAGlyphInTheShippedFont) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.choice().coversChinese) << fonts.choice().path;
    TTF_Font* font = fonts.get(32, FontRegular);
    ASSERT_NE(font, nullptr);
    std::string table = readFile(testing_support::realAssetRoot() / "resources" / "translation.csv").value_or("");
    ASSERT_FALSE(table.empty());
    // A set, so a character used in many rows is reported once.
    std::set<uint32_t> missing;
    size_t checked = 0;
    // The loop header has no step: i moves on by the length of the character just decoded.
    for (size_t i = 0; i < table.size();) {
        unsigned char c = static_cast<unsigned char>(table[i]);
        // The lead byte alone gives the length in UTF-8: below 0x80 one byte, from 0xF0 four, from
        // 0xE0 three, otherwise two.
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The mask keeps the payload bits of the lead byte and each following byte adds six. For 返
        // (E8 BF 94), n is 3 and the mask 0x0F, so cp goes 0x8, 0x23F, 0x8FD4.
        uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(table[i + k]) & 0x3F);
        i += n;
        if (cp < 0x20) continue;  // line ends
        ++checked;
        if (!TTF_GlyphIsProvided32(font, cp)) missing.insert(cp);
    }
    // Keeps the test from passing because almost nothing was decoded.
    EXPECT_GT(checked, 1000u);
    std::string list;
    for (uint32_t cp : missing) list += " U+" + std::to_string(cp);
    EXPECT_TRUE(missing.empty()) << "no glyph for" << list;
}

// A player's whole run in Chinese: the title, the game scene, every narration text on its
// panel and every popup. Nothing is reported missing and nothing is recorded.
TEST(ShippedTable, AWholeHeadlessRunInChineseMissesNothing) {
    // Set before the runtime exists, because the translator picks its first language from the
    // environment when it is made.
    LocaleEnv env("zh_CN.UTF-8");
    TestRuntime rt;
    ASSERT_TRUE(rt->loadSceneNow(0));
    rt.frames(30);
    EXPECT_EQ(Translator::Instance()->currentLanguageIndex, Translator::kChineseIndex);
    rt->loadScene(1);
    rt.frames(30);
    Dialogues* d = Dialogues::Instance();
    // Every key goes to both panels, whichever of them the game itself would use for it.
    for (const auto& [key, english] : Dialogues::dialogues().entries()) {
        d->showGameOverText(key);
        d->showActionText(key);
    }
    for (const char* key : {"hintDialog", "supportDialog", "thanksDialog", "restart", "credits"}) {
        PopupDialogue::Instance()->createPopupDialogue(Dialogues::getDialog(key), nullptr, "YES");
        rt.frames(2);
    }
    // Each call notifies the listeners, so texts still on screen are translated again in both
    // directions.
    Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
    Translator::Instance()->SetDisplayLanguage(Translator::kChineseIndex);
    rt.frames(5);
    // The catalogue loop makes two show calls per entry and this total is exact, so adding or
    // removing an entry means revisiting the number.
    EXPECT_EQ(rt.logs.count("narration: "), 60u);
    // The log writes a line break as a backslash and an n, hence the doubled backslash.
    EXPECT_TRUE(rt.logs.contains("narration: \\n点击屏幕重生。"));
    EXPECT_FALSE(rt.logs.contains("No translation for"));
    // Indexing the first error is fine on an empty list: gtest evaluates the message only when the
    // check fails.
    EXPECT_TRUE(errors(rt.logs).empty()) << errors(rt.logs)[0];
    EXPECT_FALSE(std::filesystem::exists(rt->dataDirectory() / Translator::kUnTranslatedTermsListPath));
}

}  // namespace
