#pragma once
// Turns an English text (its own key) into the display language, using the table the
// translation loader fills. Chooses the display language when created, lets the settings
// change it and tells the text components, and keeps "unTranslatedTermsList.txt" in the data
// directory: each English text the table had no row for, once, one per line. The list is
// written by the runtime's background writer, at most once a second and at quit.
//
// Language index: -1 English (the source texts), 0 Chinese, further table columns after.
//
// The first display language: a valid stored "displayLanguage" (the player's own choice
// survives a restart); else, in the mainland-China build, English on an English device and
// Chinese on every other; in other builds Chinese on a Chinese device and English elsewhere.
// An index the loaded table has no column for shows English, with one warning.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/singleton.h"
#include "game/localization/term_data.h"

namespace game {

// A notification without arguments. A handler added with an owner is skipped (and dropped)
// once its owner is destroyed or being destroyed, so a label that went away is never called.
class LanguageChangedEvent {
public:
    using Id = unsigned;
    Id add(std::function<void()> handler, engine::Component* owner = nullptr);
    void remove(Id id);
    void invoke();
    size_t size() const { return m_handlers.size(); }

private:
    struct Entry {
        Id id;
        std::function<void()> fn;
        bool owned;
        engine::Ref<engine::Component> owner;
    };
    std::vector<Entry> m_handlers;
    Id m_next = 0;
};

// The first display language (see the contract above). `stored` is the preference, if any.
int chooseStartLanguage(bool isChina, std::string_view systemLanguage, std::optional<int> stored);

class Translator : public Singleton<Translator> {
public:
    static constexpr int kEnglishIndex = -1;
    static constexpr int kChineseIndex = 0;
    static inline const std::string kUnTranslatedTermsListPath = "unTranslatedTermsList.txt";
    static inline const std::string kDisplayLanguageKey = "displayLanguage";

    std::unique_ptr<TermData::Terms> termData;
    int currentLanguageIndex = kEnglishIndex;
    LanguageChangedEvent DisplayLanguageChanged;
    std::string unTranslatedTerms;  // the untranslated-terms file as read, plus what this run added

    Translator();

    std::string Translate(std::string_view englishText);
    std::string Translate(std::string_view englishText, int targetLanguageIndex);
    // Stores the index in "displayLanguage", makes it current and raises the notification.
    // An index the loaded table has no column for becomes English (one warning).
    void SetDisplayLanguage(int index);
    int GetUserDisplayLanguageIndex() const { return currentLanguageIndex; }
    bool IsDisplayingEnglish() const { return currentLanguageIndex == kEnglishIndex; }
    bool NeedsLoad() const { return !termData; }
    void InvokeDisplayLanguageChanged() { DisplayLanguageChanged.invoke(); }
    // The header name of the current language; "" and an error when the table has none.
    std::string GetDisplayLanguage();
    std::vector<std::string> SupportedLanguages() const;

    // The loader calls this when a table is in place: a current index the table has no
    // column for becomes English.
    void tableLoaded();
    // Number of translation columns of the loaded table (0 without one).
    int translationColumns() const;

    // Seconds between two writes of the untranslated-terms list: a scene full of new terms
    // writes the list once, not once per term.
    static constexpr float kTermsWriteInterval = 1.0f;

protected:
    void onCreate() override;
    void onAppQuit() override;
    void onDestroy() override;

private:
    void recordUntranslated(std::string_view text);
    // Hands the list to the background writer now, or once kTermsWriteInterval has passed
    // since the last write.
    void writeTermsSoon();
    void writeTerms();
    engine::Routine writeTermsLater(float seconds);
    bool m_termsPending = false;    // terms recorded that no write has been handed yet
    bool m_termsScheduled = false;  // a delayed write is waiting
    double m_lastTermsWrite = -1;   // unscaled time of the last write handed over
    bool indexUsable(int index) const;
    void warnUnknownIndex(int index);
    std::set<int> m_warnedIndices;  // one warning per unknown language index and run
    bool m_cacheRead = false;
};

}  // namespace game
