/*
 * Enters the language and narration components in the registry under their scene-file names, and
 * binds the settings that a scene may fill in for the two that show text.
 */
#include "game/ui/narrative_components.h"

#include "engine/content/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/localization/translate_text.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"

namespace game {

void registerNarrativeComponents(engine::ComponentRegistry& registry) {
    registry.add<Translator>("Translator");
    registry.add<TranslationLoader>("TranslationLoader");
    registry.add<TranslateText>("TranslateText");
    registry.add<LocalizationActive>("LocalizationActive");
    // Dialogues has no fields() function, so its settings are bound here; a new reference that
    // scenes should set needs its own line in this chain.
    registry.add<Dialogues>("Dialogues")
        .field("actionText", &Dialogues::actionText)
        .field("gameoverText", &Dialogues::gameoverText)
        .field("gameOverButton", &Dialogues::gameOverButton)
        .field("joystick", &Dialogues::joystick)
        .field("jumpButton", &Dialogues::jumpButton)
        .field("supportPanel", &Dialogues::supportPanel)
        .field("supportButton", &Dialogues::supportButton);
    registry.add<PopupDialogue>("PopupDialogue")
        .field("text", &PopupDialogue::text)
        .field("yesButton", &PopupDialogue::yesButton)
        .field("noButton", &PopupDialogue::noButton);
}

}  // namespace game
