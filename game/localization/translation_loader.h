#pragma once
// Reads the translation table, the CSV text resource "translation", into the translator
// when it is created (synchronously; the messages speak of downloads, as the table could
// come from one). Row 0 is the header of language names: English, Chinese, then any further
// languages. Every other row is an English text (the key) and its translations.
//
// Faults are one error each and the game plays on: a missing or empty resource, text that
// is not UTF-8, a short row (it is skipped), a row with more cells than the header, a
// repeated header name (that column is no language), an unterminated quote (the rows before
// it stay). A table that yields no term rows says so, instead of "loaded translation".

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "game/core/singleton.h"

namespace game {

class TranslationLoader : public Singleton<TranslationLoader> {
public:
    // The table's outcome: a failure carries the message that was logged.
    using Callback = std::function<void(const engine::Status& processed)>;
    static inline const std::string kResourceName = "translation";
    // Larger resources are refused unread.
    static constexpr size_t kMaxTableBytes = 32u << 20;

    std::vector<std::string> languages;
    Callback callbackOnCompleted;

    using SerializableObject::Load;  // the saved game's, beside this one that loads the table
    void Load(Callback callback);
    void AfterDownload(const std::optional<std::string>& data);
    void ProcessData(std::string_view data, const Callback& onCompleted);
    void AfterProcessData(const engine::Status& processed);
    // Stores one row; `currLineNumber` names the file line in messages.
    void ProcessLineFromCSV(std::vector<std::string>& currLineElements, int currLineIndex, int currLineNumber = 0);

    // Term rows stored by the last ProcessData.
    size_t storedRows() const { return m_stored; }

protected:
    void onCreate() override;

private:
    size_t m_stored = 0;
    std::vector<bool> m_columnUsable;  // header cells that name a language (not a repeat)
};

}  // namespace game
