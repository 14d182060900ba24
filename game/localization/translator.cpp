#include "game/localization/translator.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "game/core/region.h"
#include "game/localization/system_language.h"

namespace game {

namespace {

// One character or none: a single letter, or a single Chinese character (three bytes).
bool atMostOneCharacter(std::string_view text) {
    if (text.empty()) return true;
    unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t first = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    return text.size() <= first;
}

}  // namespace

LanguageChangedEvent::Id LanguageChangedEvent::add(std::function<void()> handler, engine::Component* owner) {
    m_handlers.push_back({++m_next, std::move(handler), owner != nullptr, owner});
    return m_next;
}

void LanguageChangedEvent::remove(Id id) {
    std::erase_if(m_handlers, [id](const Entry& e) { return e.id == id; });
}

void LanguageChangedEvent::invoke() {
    std::erase_if(m_handlers, [](const Entry& e) { return e.owned && (!e.owner || e.owner->isDestroying()); });
    // A handler may add or remove handlers (or destroy a label): walk a snapshot, and check
    // each owner again right before its call.
    auto snapshot = m_handlers;
    for (auto& e : snapshot) {
        if (e.owned && (!e.owner || e.owner->isDestroying())) continue;
        if (e.fn) e.fn();
    }
}

int chooseStartLanguage(bool isChina, std::string_view systemLanguage, std::optional<int> stored) {
    // Only English and Chinese are known before the table is read; a further column that a
    // stored choice names is checked when the table arrives.
    if (stored && *stored >= Translator::kEnglishIndex) return *stored;
    if (isChina) return game::isEnglishLanguage(systemLanguage) ? Translator::kEnglishIndex : Translator::kChineseIndex;
    return game::isChineseLanguage(systemLanguage) ? Translator::kChineseIndex : Translator::kEnglishIndex;
}

Translator::Translator() {
    DisplayLanguageChanged.add([] {});  // never empty, as its listeners expect
}

void Translator::onCreate() {
    std::optional<int> stored;
    auto& prefs = runtime().prefs();
    // A language given on the command line holds for this run; the stored choice stays
    // stored for the next.
    if (prefs.hasKey(kDisplayLanguageKey) && !game::systemLanguageOverridden()) {
        int v = prefs.getInt(kDisplayLanguageKey, -2);
        if (v >= kEnglishIndex && v < 64) stored = v;
        else engine::log::warning("displayLanguage " + std::to_string(v) + " is not a language; choosing anew");
    }
    currentLanguageIndex = chooseStartLanguage(game::regionIsChina, game::systemLanguage(), stored);
    if (termData) tableLoaded();  // a loader created first has filled it already
}

int Translator::translationColumns() const {
    return termData ? static_cast<int>(termData->languageIndicies.size()) - 1 : 0;
}

bool Translator::indexUsable(int index) const {
    if (index == kEnglishIndex) return true;
    if (index < kEnglishIndex) return false;
    return !termData || index < translationColumns();
}

void Translator::warnUnknownIndex(int index) {
    if (m_warnedIndices.insert(index).second)
        engine::log::warning("Language index " + std::to_string(index) +
                             " has no column in the translation table; showing English");
}

void Translator::tableLoaded() {
    if (!indexUsable(currentLanguageIndex)) {
        warnUnknownIndex(currentLanguageIndex);
        currentLanguageIndex = kEnglishIndex;
    }
}

std::string Translator::Translate(std::string_view englishText) { return Translate(englishText, currentLanguageIndex); }

std::string Translator::Translate(std::string_view englishText, int targetLanguageIndex) {
    if (englishText.empty()) return {};
    if (englishText == "\"\"" || atMostOneCharacter(englishText) || englishText.front() == '<')
        return std::string(englishText);
    if (!termData) return std::string(englishText);
    const TermData::Terms::Row* row = termData->find(englishText);
    if (!row) {
        engine::log::warning("No translation for: '" + std::string(englishText) + "'");
        recordUntranslated(englishText);
        return std::string(englishText);
    }
    if (targetLanguageIndex == kEnglishIndex) return std::string(englishText);
    if (targetLanguageIndex < 0 || static_cast<size_t>(targetLanguageIndex) >= row->size()) {
        warnUnknownIndex(targetLanguageIndex);
        return std::string(englishText);
    }
    const auto& cell = (*row)[static_cast<size_t>(targetLanguageIndex)];
    return cell ? *cell : std::string();
}

void Translator::SetDisplayLanguage(int index) {
    if (!indexUsable(index)) {
        warnUnknownIndex(index);
        index = kEnglishIndex;
    }
    runtime().prefs().setInt(kDisplayLanguageKey, index);
    currentLanguageIndex = index;
    DisplayLanguageChanged.invoke();
}

std::string Translator::GetDisplayLanguage() {
    if (termData)
        for (const auto& [name, index] : termData->languageIndicies)
            if (index == currentLanguageIndex) return name;
    engine::log::error("Display language not found");
    return {};
}

std::vector<std::string> Translator::SupportedLanguages() const {
    std::vector<std::string> out;
    if (termData)
        for (const auto& [name, index] : termData->languageIndicies) out.push_back(name);
    return out;
}

void Translator::recordUntranslated(std::string_view text) {
    if (atMostOneCharacter(text)) return;
    const std::filesystem::path& dir = runtime().dataDirectory();
    if (dir.empty()) return;  // a run without a data directory keeps nothing on disk
    try {
        std::filesystem::path file = dir / kUnTranslatedTermsListPath;
        if (!m_cacheRead) {
            std::error_code ec;
            if (std::filesystem::exists(file, ec)) {
                auto bytes = engine::readFile(file, 16u << 20);
                if (!bytes) throw std::runtime_error(file.string() + ": cannot be read");
                unTranslatedTerms = std::move(*bytes);
                // A line cut short (by an older build's crash) is not a term: drop it.
                if (!unTranslatedTerms.empty() && unTranslatedTerms.back() != '\n') {
                    size_t lastEnd = unTranslatedTerms.rfind('\n');
                    unTranslatedTerms.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
                }
            }
            m_cacheRead = true;
        }
        if (unTranslatedTerms.find(text) != std::string::npos) return;
        unTranslatedTerms.append(text).push_back('\n');
        m_termsPending = true;
        writeTermsSoon();
    } catch (const std::exception& e) {
        engine::log::error(std::string("Could not write untranslated term:") + e.what());
    }
}

void Translator::writeTermsSoon() {
    if (m_termsScheduled) return;
    const double now = runtime().clock().unscaledTime();
    const double wait = m_lastTermsWrite < 0 ? 0 : m_lastTermsWrite + kTermsWriteInterval - now;
    if (wait <= 0) {
        writeTerms();
        return;
    }
    m_termsScheduled = true;
    startRoutine(writeTermsLater(static_cast<float>(wait)));
}

engine::Routine Translator::writeTermsLater(float seconds) {
    co_await engine::waitRealSeconds(seconds);
    m_termsScheduled = false;
    writeTerms();
}

void Translator::writeTerms() {
    if (!m_termsPending) return;
    const std::filesystem::path& dir = runtime().dataDirectory();
    if (dir.empty()) return;
    m_termsPending = false;
    m_lastTermsWrite = runtime().clock().unscaledTime();
    // The whole list, written beside and renamed over the old one: a crash leaves either list,
    // never a line cut in half. The writer logs a failure too; this is the line the list's
    // readers look for.
    std::vector<engine::AsyncFileWriter::File> files;
    files.push_back({dir / kUnTranslatedTermsListPath, unTranslatedTerms});
    runtime().fileWriter().write(std::move(files), [](const engine::Status& written) {
        if (!written) engine::log::error("Could not write untranslated term:" + written.error());
    });
}

void Translator::onAppQuit() { writeTerms(); }

void Translator::onDestroy() {
    writeTerms();
    Singleton<Translator>::onDestroy();  // and the cache is cleared as for any manager
}

}  // namespace game
