/*
 * Fills the translator's term table synchronously when the loader is created. Load locates and
 * reads the resource, AfterDownload checks its encoding, ProcessData puts a fresh table in place
 * and has the reader pass each row to ProcessLineFromCSV, and AfterProcessData hands the outcome
 * to the stored callback. The header row has to come first: it sets the language indices and the
 * usable columns by which later rows are sorted into slots.
 */
#include "game/localization/translation_loader.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "game/localization/translation_csv.h"
#include "game/localization/translator.h"

namespace game {

void TranslationLoader::onCreate() {
    // Replaces the duplicate check: a second loader simply loads the same table again.
    Load([this](const engine::Status& processed) {
        if (!processed) return;  // already logged
        if (m_stored == 0) engine::log::error("translation: the table has no rows; every text stays English");
        else engine::log::info("loaded translation");
    });
}

void TranslationLoader::Load(Callback callback) {
    callbackOnCompleted = std::move(callback);
    const engine::Resources& res = runtime().resources();
    std::optional<std::string> text;
    if (auto file = res.locate(kResourceName)) {
        std::error_code ec;
        auto size = std::filesystem::file_size(*file, ec);
        // The size counts only when it could be read; otherwise loading goes on and loadText
        // decides.
        if (!ec && size > kMaxTableBytes) {
            engine::log::error("translation: " + file->string() + " is " + std::to_string(size) +
                               " bytes, more than a table can be; every text stays English");
            return;
        }
        text = res.loadText(kResourceName);
        // The table's own line below does not say which file: this one does.
        if (text && text->empty())
            engine::log::error("translation: " + file->string() + " is empty; every text stays English");
    }
    AfterDownload(text);
}

void TranslationLoader::AfterDownload(const std::optional<std::string>& data) {
    if (!data || data->empty()) {
        engine::log::error("Was not able to download data or retrieve stale data.");
        return;
    }
    std::string_view text = *data;
    // Left in place, the mark would become part of the first header name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a spreadsheet's UTF-8 mark
    if (engine::Status utf8 = game::checkUtf8Text(text); !utf8) {
        engine::log::error("translation: " + utf8.error() + "; every text stays English");
        return;
    }
    ProcessData(text, [this](const engine::Status& processed) { AfterProcessData(processed); });
}

void TranslationLoader::ProcessData(std::string_view data, const Callback& onCompleted) {
    Translator* translator = Translator::Instance();
    // The old table is dropped before reading, so a reload never mixes two tables; the header
    // state and row count restart with it.
    translator->termData = std::make_unique<TermData::Terms>();
    languages.clear();
    m_columnUsable.clear();
    m_stored = 0;
    engine::Result<int> rows =
        game::readTranslationCsv(data, [&](game::CsvRow& row) { ProcessLineFromCSV(row.cells, row.index, row.line); });
    // Runs even after a reading error, since the rows before it stay in use, and before the
    // callback, so that the callback sees a valid current language.
    translator->tableLoaded();
    if (!rows) onCompleted(engine::Error{rows.error()});
    else onCompleted(engine::Status{});
}

void TranslationLoader::AfterProcessData(const engine::Status& processed) {
    if (!processed) engine::log::error("Was not able to process data: " + processed.error());
    if (callbackOnCompleted) callbackOnCompleted(processed);
}

void TranslationLoader::ProcessLineFromCSV(std::vector<std::string>& currLineElements, int currLineIndex,
                                           int currLineNumber) {
    TermData::Terms* terms = Translator::Instance()->termData.get();
    if (!terms) return;
    std::string where = currLineNumber > 0 ? " (translation line " + std::to_string(currLineNumber) + ")" : "";
    if (currLineIndex == 0) {
        languages = currLineElements;
        m_columnUsable.assign(languages.size(), true);
        // Starts at -1 so that the source column gets kEnglishIndex and the first translation gets
        // 0. A repeated name uses up no index: English, Chinese, Chinese, French become -1, 0,
        // none, 1.
        int next = -1;
        for (size_t i = 0; i < languages.size(); ++i) {
            if (terms->languageIndicies.contains(languages[i])) {
                engine::log::error("translation: the header names '" + languages[i] + "' twice" + where +
                                   "; that column is left out");
                m_columnUsable[i] = false;
                continue;
            }
            terms->languageIndicies.set(languages[i], next++);
        }
        return;
    }
    if (currLineElements.size() < 2) {
        engine::log::error("Database line did not fall into one of the expected categories." + where);
        return;
    }
    // Also keeps the m_columnUsable lookup below within bounds, as it has one entry per header
    // cell.
    if (currLineElements.size() > languages.size()) {
        engine::log::error("translation: a row has " + std::to_string(currLineElements.size()) +
                           " cells, more than the header's " + std::to_string(languages.size()) + where +
                           "; the row is left out");
        return;
    }
    // One slot per language except English, whose text is the key; the test keeps an empty index
    // map from wrapping below zero. Slots that a short row does not reach stay unset, and
    // Translate returns an empty text for them.
    TermData::Terms::Row row(terms->languageIndicies.size() > 0 ? terms->languageIndicies.size() - 1 : 0);
    size_t slot = 0;
    for (size_t i = 1; i < currLineElements.size(); ++i) {
        if (!m_columnUsable[i]) continue;
        // The slot advances only for usable columns, which keeps it equal to the language index:
        // with the header above, cell 3 goes to slot 1.
        row[slot++] = std::move(currLineElements[i]);
    }
    // A repeated key replaces the earlier row, but m_stored still counts both.
    terms->termTranslations[std::move(currLineElements[0])] = std::move(row);
    ++m_stored;
}

}  // namespace game
