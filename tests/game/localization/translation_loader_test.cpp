// The translation table's CSV reader and loader: what each kind of text stores and says.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_io.h"
#include "game/localization/translation_csv.h"
#include "game/ui/dialogues.h"
#include "tests/game/localization/localization_fixture.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using localization_test::errors;
using localization_test::translatorWith;
using testing_support::TempDir;
using testing_support::TestRuntime;

namespace {

using Rows = std::map<std::string, std::vector<std::optional<std::string>>>;

struct CsvCase {
    const char* name;
    std::string csv;
    Rows rows;                            // every stored row, exactly
    std::vector<std::string> errorParts;  // each error line, in order, contains its part
};

std::vector<CsvCase> csvCases() {
    const std::string H = "English,Chinese\r\n";
    return {
        {"header and one row", H + "BACK,返回\r\n", {{"BACK", {"返回"}}}, {}},
        // Mended: the last row needs no line end (it used to be lost while success was logged).
        {"last row without a line end is kept (mended)",
         H + "Hi,嗨\r\nBACK,返回",
         {{"Hi", {"嗨"}}, {"BACK", {"返回"}}},
         {}},
        {"an extra empty line is one short-row error",
         H + "BACK,返回\r\n\r\n",
         {{"BACK", {"返回"}}},
         {"Database line did not fall into one of the expected categories. (translation line 3)"}},
        {"an empty translation stores the empty string", H + "BACK,\r\n", {{"BACK", {""}}}, {}},
        {"a key without a comma is a short row",
         H + "BACK\r\nHi,嗨\r\n",
         {{"Hi", {"嗨"}}},
         {"Database line did not fall into one of the expected categories. (translation line 2)"}},
        // Mended: a lone LF ends a row (a file saved with Unix line ends used to store nothing).
        {"LF line ends (mended)", "English,Chinese\nBACK,返回\nHi,嗨\n", {{"BACK", {"返回"}}, {"Hi", {"嗨"}}}, {}},
        // Mended: a CR alone ends a row and swallows only an LF after it, not the next character.
        {"CR alone ends a row and keeps the next character (mended)",
         "English,Chinese\rBACK,返回\rHi,嗨",
         {{"BACK", {"返回"}}, {"Hi", {"嗨"}}},
         {}},
        {"CR CR is an empty row between",
         "English,Chinese\r\rBACK,返回\r",
         {{"BACK", {"返回"}}},
         {"expected categories. (translation line 2)"}},
        {"quoted comma and quoted empty cell", H + "\"a, b\",c\r\nHi,\"\"\r\n", {{"a, b", {"c"}}, {"Hi", {""}}}, {}},
        {"doubled quotes stay doubled", H + "\"say \"\"hi\"\"\",x\r\n", {{"say \"\"hi\"\"", {"x"}}}, {}},
        {"a quoted cell spans lines",
         H + "\"two\r\nlines\",x\r\nBACK,返回\r\n",
         {{"two\r\nlines", {"x"}}, {"BACK", {"返回"}}},
         {}},
        {"a backslash is a line break and swallows one character",
         H + "\\nTap to respawn.,\\n点击屏幕重生。\r\na\\中b,x\r\n",
         {{"\nTap to respawn.", {"\n点击屏幕重生。"}}, {"a\nb", {"x"}}},
         {}},
        {"a later row with the same key replaces the earlier", H + "BACK,一\r\nBACK,二\r\n", {{"BACK", {"二"}}}, {}},
        {"a row shorter than the header leaves its translations absent",
         "English,Chinese,French\r\nBACK,返回\r\n",
         {{"BACK", {"返回", std::nullopt}}},
         {}},
        // Mended: more cells than the header is an error naming the line; the row is left out.
        {"more cells than the header (mended)",
         H + "A,b,c\r\nBACK,返回\r\n",
         {{"BACK", {"返回"}}},
         {"a row has 3 cells, more than the header's 2 (translation line 2)"}},
        // Mended: a repeated header name is an error and that column is no language.
        {"a repeated header name (mended)",
         "English,Chinese,Chinese\r\nA,b,c\r\n",
         {{"A", {"b"}}},
         {"the header names 'Chinese' twice (translation line 1)"}},
        // Mended: an unterminated quote is one error naming the line; earlier rows stay.
        {"an unterminated quote (mended)",
         H + "A,b\r\n\"C,d\r\nE,f\r\n",
         {{"A", {"b"}}},
         {"Was not able to process data: a quote opened on line 3 is never closed"}},
    };
}

Rows storedRows(const Translator& t) {
    Rows out;
    for (auto& [k, v] : t.termData->termTranslations) out[k] = v;
    return out;
}

TEST(TranslationTable, EachKindOfTextStoresItsRowsAndSaysWhatIsWrong) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt);
    for (const CsvCase& c : csvCases()) {
        SCOPED_TRACE(c.name);
        rt.logs.clear();
        auto* loader = rt->findFirst<TranslationLoader>();
        loader->AfterDownload(c.csv);
        ASSERT_TRUE(t.termData);
        EXPECT_EQ(storedRows(t), c.rows);
        std::vector<std::string> errs = errors(rt.logs);
        ASSERT_EQ(errs.size(), c.errorParts.size()) << (errs.empty() ? "" : errs[0]);
        for (size_t i = 0; i < errs.size(); ++i) EXPECT_NE(errs[i].find(c.errorParts[i]), std::string::npos) << errs[i];
    }
}

TEST(TranslationTable, HeaderCellsNameTheLanguagesInOrder) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt, "English,Chinese,Français\r\nBACK,返回,RETOUR\r\n");
    std::vector<std::pair<std::string, int>> got(t.termData->languageIndicies.begin(),
                                                 t.termData->languageIndicies.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"English", -1}, {"Chinese", 0}, {"Français", 1}}));
    EXPECT_EQ(t.SupportedLanguages(), (std::vector<std::string>{"English", "Chinese", "Français"}));
    EXPECT_EQ(t.Translate("BACK", 1), "RETOUR");
    t.SetDisplayLanguage(1);
    EXPECT_EQ(t.GetDisplayLanguage(), "Français");
}

// Files a player or a translator might leave in place of the table: each is one clear error
// (an empty one also names the file, beside the table's own line), and the game plays on
// showing the English keys.
TEST(TranslationTable, ADamagedEmptyOrForeignFileIsOneErrorAndEnglishIsShown) {
    struct BadFile {
        const char* name;
        std::string bytes;
        const char* error;
        const char* naming = nullptr;  // a second line, naming the file
    };
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("English,Chinese\r\nBACK,x\r\n")) utf16 += std::string{c, '\0'};
    const BadFile files[] = {
        {"empty", "", "Was not able to download data or retrieve stale data.", "translation.csv is empty"},
        {"UTF-16", utf16, "the text is UTF-16, not UTF-8"},
        {"GBK (not UTF-8)", "English,Chinese\r\nBACK,\xB7\xB5\xBB\xD8\r\n", "the text is not UTF-8 (line 2)"},
        {"binary garbage", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "not UTF-8"},
        {"header only", "English,Chinese\r\n", "the table has no rows"},
        {"cut inside a quote", "English,Chinese\r\nBACK,\"返", "a quote opened on line 2 is never closed"},
    };
    for (const BadFile& f : files) {
        SCOPED_TRACE(f.name);
        TempDir assets;
        std::filesystem::create_directories(assets.path() / "resources");
        ASSERT_TRUE(writeFileAtomic(assets.path() / "resources" / "translation.csv", f.bytes));
        TestRuntime rt(assets.path());
        Translator& t = translatorWith(*rt);
        t.SetDisplayLanguage(Translator::kChineseIndex);
        std::vector<std::string> errs = errors(rt.logs);
        ASSERT_EQ(errs.size(), f.naming ? 2u : 1u);
        EXPECT_NE(errs.back().find(f.error), std::string::npos) << errs.back();
        if (f.naming) {
            EXPECT_NE(errs[0].find(f.naming), std::string::npos) << errs[0];
            EXPECT_NE(errs[0].find((assets.path() / "resources").string()), std::string::npos) << errs[0];
        }
        EXPECT_FALSE(rt.logs.contains("loaded translation"));
        EXPECT_EQ(Dialogues::getDialog("toRestart"), "\nTap to respawn.");
        EXPECT_EQ(Dialogues::getDialog("BACK"), "BACK");
        rt.frames(3);  // and the game goes on
    }
}

TEST(TranslationTable, TheShippedTableLoadsWhenTheLoaderIsCreated) {
    TestRuntime rt;
    Translator& t = translatorWith(*rt);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Info, "loaded translation"));
    EXPECT_TRUE(errors(rt.logs).empty()) << errors(rt.logs)[0];
    EXPECT_FALSE(t.NeedsLoad());
    EXPECT_EQ(t.Translate("BACK", Translator::kChineseIndex), "返回");
}

TEST(TranslationTable, TheReaderNamesLinesAndCountsRows) {
    std::vector<int> lines;
    engine::Result<int> rows = game::readTranslationCsv("a,b\r\n\"x\r\ny\",z\nlast,row",
                                                        [&](game::CsvRow& row) { lines.push_back(row.line); });
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(*rows, 3);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 4}));
}

}  // namespace
