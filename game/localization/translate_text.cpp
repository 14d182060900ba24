/*
 * Keeps a label showing the translation of its English source text. Init() finds the label, stores
 * its text as the source and subscribes to the translator; UpdateTextDisplay() then rewrites the
 * label whenever the language index differs from the one last shown. LocalizationActive separately
 * switches its object off outside the China region.
 */
#include "game/localization/translate_text.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/label.h"
#include "game/core/region.h"
#include "game/localization/translator.h"

namespace game {

namespace {

std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

}  // namespace

engine::Label* TranslateText::label() const {
    if (auto* rich = txtDisplayRich.get()) return rich;
    return txtDisplay.get();
}

// Safe to call repeatedly: it returns at once after success, and without a label it leaves init
// false, so a later call searches again.
void TranslateText::Init() {
    if (init) return;
    engine::RichLabel* rich = nullptr;
    engine::Label* plain = nullptr;
    for (engine::Label* l : object().getComponents<engine::Label>()) {
        if (auto* r = dynamic_cast<engine::RichLabel*>(l)) {
            if (!rich) rich = r;
        } else if (!plain) {
            plain = l;
        }
    }
    txtDisplay = plain;
    txtDisplayRich = rich;
    engine::Label* used = label();
    if (!used) {
        if (!m_reported) engine::log::error(" no text! " + object().name());
        m_reported = true;  // once: every later call would find the same
        return;
    }
    // Taken before anything translated is written to the label, since this text is the key for
    // later lookups.
    englishText = used->getText();
    lastLanguageUpdated = -1;
    init = true;
    // Owned by this component: once it is destroyed the translator never calls it again.
    Translator::Instance()->DisplayLanguageChanged.add([this] { UpdateTextDisplay(); }, this);
}

void TranslateText::onStart() {
    Init();
    UpdateTextDisplay();
}

void TranslateText::onEnable() {
    // Before the first Init() there is no source text yet; onStart() does the first display.
    if (init) UpdateTextDisplay();
}

void TranslateText::UpdateTextDisplay() {
    if (!isAlive() || isDestroying()) return;
    Init();
    engine::Label* used = label();
    if (!init || !used) return;
    Translator* translator = Translator::Instance();
    int index = translator->currentLanguageIndex;
    // -1 also marks "nothing shown yet", so when the current index is -1 a fresh label simply
    // keeps its authored text.
    if (index == lastLanguageUpdated) return;
    lastLanguageUpdated = index;
    // English goes back exactly as authored, with its outer blanks; only the lookup key is
    // trimmed.
    if (index == Translator::kEnglishIndex) used->setText(englishText);
    else used->setText(translator->Translate(trimmed(englishText), index));
}

void TranslateText::SetEnglishText(std::string newText) {
    Init();
    englishText = std::move(newText);
    // Written directly because, with a current index of -1, the update below returns early and
    // would leave the old text up.
    if (engine::Label* used = label()) used->setText(englishText);
    lastLanguageUpdated = -1;
    UpdateTextDisplay();
}

// Leaves lastLanguageUpdated alone, so the loading text survives updates in the same language
// until SetEnglishText() or a change of language replaces it.
void TranslateText::ManuallySetTextToLoading(int displayLanguage) {
    static const std::array<const char*, 8> kLoading = {"Loading...",      "Chargement...", "Caricamento in corso...",
                                                        "Wird geladen...", "Cargando...",   "载入中...",
                                                        "Loading...",      "Carregando..."};
    Init();
    engine::Label* used = label();
    if (!used) return;
    int entry = displayLanguage + 1;
    // The eight entries cover displayLanguage -1 to 6; 7 would give entry 8 and falls back to 0.
    if (entry < 0 || entry >= static_cast<int>(kLoading.size())) entry = 0;
    used->setText(kLoading[static_cast<size_t>(entry)]);
}

void LocalizationActive::applyRegion(bool isChina) {
    // Can only hide: with true, an object that is already inactive stays so.
    if (!isChina) object().setActive(false);
}

void LocalizationActive::onStart() { applyRegion(game::regionIsChina); }

}  // namespace game
