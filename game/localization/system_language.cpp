/*
 * Works out a lower-case language code from the command-line override or, failing that, the locale
 * environment. Both sources pass through languageOfLocale(), and a mutex guards the override.
 */
#include "game/localization/system_language.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace game {

namespace {
std::mutex g_overrideLock;
std::optional<std::string> g_override;  // the program's command line; tests leave it unset
}  // namespace

std::string languageOfLocale(std::string_view locale) {
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "en";
    std::string out;
    for (char c : locale) {
        // The language ends at the first separator: "zh-Hant" gives "zh", and a name starting with
        // one gives "".
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        // The cast matters: std::tolower is undefined for negative char values.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string systemLanguage() {
    {
        std::lock_guard lock(g_overrideLock);
        if (g_override) return languageOfLocale(*g_override);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset, so the search goes on to the next name.
        if (v && *v) return languageOfLocale(v);
    }
    return {};
}

void setSystemLanguageOverride(std::optional<std::string> language) {
    std::lock_guard lock(g_overrideLock);
    g_override = std::move(language);
}

bool systemLanguageOverridden() {
    std::lock_guard lock(g_overrideLock);
    return g_override.has_value();
}

// An exact match on a code already cut down by languageOfLocale(); "en_US" itself would fail.
bool isEnglishLanguage(std::string_view language) { return language == "en"; }
bool isChineseLanguage(std::string_view language) { return language == "zh"; }

}  // namespace game
