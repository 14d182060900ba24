#pragma once
// TranslateText: on a label, shows its authored (English) text in the display language and
// follows every later change of language. Prefers the rich-text label when the object has
// both kinds. LocalizationActive: on China-only objects; hides its object when it starts in a
// build for other regions.

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Label;
}

namespace game {

class TranslateText : public engine::Component {
public:
    // Replaces the source text at run time and shows it in the display language.
    void SetEnglishText(std::string newText);
    // The handler of the translator's language notification.
    void UpdateTextDisplay();
    // Shows a fixed "loading" text: entry displayLanguage + 1 of its own list (English,
    // French, Italian, German, Spanish, Chinese, English, Portuguese); outside it, entry 0.
    void ManuallySetTextToLoading(int displayLanguage);

protected:
    void onStart() override;
    void onEnable() override;

private:
    void Init();
    engine::Label* label() const;

    bool init = false;
    std::string englishText;
    int lastLanguageUpdated = -1;
    engine::Ref<engine::Label> txtDisplay;
    engine::Ref<engine::Label> txtDisplayRich;
    bool m_reported = false;  // the missing label was logged
};

class LocalizationActive : public engine::Component {
public:
    // What starting does, by the region flag's value: false hides the object.
    void applyRegion(bool isChina);

protected:
    void onStart() override;
};

}  // namespace game
