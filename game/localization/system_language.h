#pragma once
// The device's system language on the desktop: the locale environment (LC_ALL, then
// LC_MESSAGES, then LANG; the first one set wins), or the program's --language choice.

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The language part of a locale name, lower case: "zh_CN.UTF-8" -> "zh", "en" -> "en".
// The C and POSIX locales speak English. "" when the name says nothing.
std::string languageOfLocale(std::string_view locale);
// The system language as languageOfLocale gives it.
std::string systemLanguage();
// Set once by the program from its command line (--language en|zh); beats the environment,
// and for that run also the player's stored choice (a flag beats stored settings).
void setSystemLanguageOverride(std::optional<std::string> language);
// Whether the command line chose the language of this run.
bool systemLanguageOverridden();

bool isEnglishLanguage(std::string_view language);
// Chinese, Simplified or Traditional ("zh", "zh_CN", "zh_TW", "zh-Hant" all give "zh").
bool isChineseLanguage(std::string_view language);

}  // namespace game
