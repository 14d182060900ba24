#pragma once
// Helpers for the language layer's tests: a runtime whose translator holds a table made from
// CSV text, and the locale environment set for one test.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"

using namespace game;

namespace localization_test {

// Sets (or clears) LC_ALL, LC_MESSAGES and LANG while it lives; restores them after.
class LocaleEnv {
public:
    LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(names[i]);
            m_saved.emplace_back(names[i], old ? std::optional<std::string>(old) : std::nullopt);
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
    }
    // The system language alone, by LANG.
    explicit LocaleEnv(const char* lang) : LocaleEnv(nullptr, nullptr, lang) {}
    ~LocaleEnv() {
        for (auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Makes the translator and a loader (which reads the shipped table), then replaces the table
// with `csv` when given.
inline Translator& translatorWith(engine::Runtime& rt, const std::optional<std::string>& csv = std::nullopt) {
    Translator* t = Translator::Instance();
    auto* loader = rt.createObject("Loader")->addComponent<TranslationLoader>();
    if (csv) loader->AfterDownload(*csv);
    return *t;
}

inline std::vector<std::string> errors(const engine::LogCapture& logs) {
    std::vector<std::string> out;
    for (auto& l : logs.lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.text);
    return out;
}

}  // namespace localization_test
