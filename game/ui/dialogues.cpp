/*
 * Holds the story's sentences and shows them on the action panel and the game-over panel, along
 * with the support button and its advertisement flow. Callers pass keys; showText joins and
 * translates the sentences, opens the panel and logs the result. showGameOverText also puts the
 * touch controls away and may show a picture, and hideGameOverText undoes both, so the two belong
 * together. Whether the journey has ended is kept in TriggersManager, which decides if the support
 * button appears. onFrame lowers the music for as long as either text is visible.
 */
#include "game/ui/dialogues.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/event_pool.h"
#include "game/localization/translator.h"
#include "game/save/triggers_manager.h"
#include "game/ui/hide_ui_view.h"
#include "game/ui/popup_dialogue.h"

namespace game {

namespace {
// The same sentence of "keepPlaying" in English and in its Chinese translation.
constexpr const char* kEndFragmentEnglish = "Thanks for playing";
// Matched as a plain substring of the text on the panel, so the translation has to contain exactly
// these characters to be found.
constexpr const char* kEndFragmentChinese = "继续探索这个世界";
}  // namespace

// Built on the first call and kept for the whole run. The English sentence itself is passed to
// Translate, so rewording an entry here also changes what the translator is asked for. Many
// entries begin with a line break, which sets them off from the sentence before them when showText
// joins several.
const engine::OrderedMap<std::string, std::string>& Dialogues::dialogues() {
    static const engine::OrderedMap<std::string, std::string> catalogue = {
        {"killedByChest", "The seed has been pierced by a chestnut."},
        {"killedByInsect", "The seed has been eaten by an insect."},
        {"killedByWater", "The seed has drowned in the water."},
        {"killedByHoe", "The seed has been cut by a hoe."},
        {"killedByBird", "The seed has been eaten by a bird."},
        {"winGame",
         "The seed found a place next to the large tree. \nSoon the sprout will grow up and produce more and more "
         "seeds."},
        {"spawnNormalTree",
         "\nIts death is not in vain, as it will grow into grass. Take advantage of that to make a journey "
         "throughout this world"},
        {"spawnBlossom", "\nMore energy bursts from the seed. This time it's more than just grass."},
        {"spawnFlower", "\nThe golden flower will shine into every dark corner of the world."},
        {"spawnRoot", "The seed has fertilized the ground. You can now explore underground."},
        {"spawnFern", "\nWith the limited amount of oxygen in this cave, the seed has grown into a fern."},
        {"spawnOnCliff",
         "\nIts death is not in vain. The bird takes it to the cliff and drops it there, the seed starts growing "
         "into a vine on cliff."},
        {"spawnLotus", "\nIts death is not in vain, as it has grown into various lotus leaves."},
        {"spawnWheat", "\nIts death is not in vain, as it has grown into wheat and is now being farmed by humans."},
        {"increaseProgress", "\nThe progress of spreading throughout the world has increased."},
        {"toRestart", "\nTap to respawn."},
        {"keepPlaying", "\nThanks for playing. You may keep exploring the game."},
        {"toUnderground", "Move Down\n\nEnter The Tunnel"},
        {"toUpperground", "Move Up\n\nEnter The Tunnel"},
        {"selectSpawn", "Left or Right to select spawn point.\nSpace to respawn"},
        {"hintForRoot", "The ground here looks barren..."},
        {"dieUnderground", "The seed can not sprout because it is too deep."},
        {"fertilize", "The soil is fertilized and a root can now grow better... There might be more space to explore"},
        {"progressFull",
         "The seed has now completed its journey, as it has spread throughout the world. Thanks for helping it!"},
        {"hintDialog", "Do you want to watch ads to get a hint?"},
        {"thanksDialog", "Thanks For supporting us!"},
        {"supportDialog", "Do you want to watch ads to support us?"},
        {"credits",
         "Programmer: Lin Qiao\nArtist: Mei Tang\nComposer and Sound Designer: Ren Hao\nAudio Engine: Seedling "
         "Audio by the Seedling team"},
        {"restart", "Do you want to clear your previous data and restart the game?"},
        {"BACK", "BACK"},
    };
    return catalogue;
}

// An unknown key is logged and gives an empty string. The English sentence is returned when there
// is no current runtime or no translator, so the catalogue can be read outside a running game.
std::string Dialogues::getDialog(const std::string& key) {
    const std::string* text = dialogues().find(key);
    if (!text) {
        engine::log::error(" no key " + key + "in dialogues");
        return {};
    }
    Translator* translator = engine::Runtime::current() ? Translator::Instance() : nullptr;
    return translator ? translator->Translate(*text) : *text;
}

void Dialogues::logNarration(const std::string& text) {
    // Runs that count their frames (headless, or a replay in a window or a page) print what
    // the panels show: their record of the story.
    if (!runtime().def().headless && !runtime().def().fixedFrameTime) return;
    // Line breaks are written as a backslash and an n, which keeps each narration on one line of
    // the log however many lines the panel shows.
    std::string line = "narration: ";
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else line += c;
    }
    engine::log::info(line);
}

// Takes the label's parent to be its panel and activates that. An unknown key drops the sentences
// joined so far and puts an error text on the label instead, so a wrong key shows up on screen and
// in the log.
void Dialogues::showText(engine::Label* te, const std::vector<std::string>& dialogTitles) {
    if (!te) {
        engine::log::error("Dialogues: a panel's label is not set");
        return;
    }
    std::string result;
    for (size_t i = 0; i < dialogTitles.size(); ++i) {
        const std::string& key = dialogTitles[i];
        if (!dialogues().contains(key)) {
            te->object().setActive(true);
            te->setText("THIS IS A BUG! action title " + key + "DOES NOT EXISTTTTTT!!!");
            logNarration(te->getText());
            return;
        }
        result += getDialog(key);
        // The break goes between sentences only. For "killedByBird" and "spawnBlossom", this break
        // and the one that opens the second entry together leave an empty line between them.
        if (i + 1 < dialogTitles.size()) result += '\n';
    }
    if (engine::SceneObject* panel = te->object().parent()) panel->setActive(true);
    te->setText(result);
    logNarration(result);
}

// Only the panel is switched off; the label keeps its text. Code that wants to know whether a text
// is showing must therefore look at the panel, not at the string.
void Dialogues::hideText(engine::Label* te) {
    if (!te) return;
    if (engine::SceneObject* panel = te->object().parent()) panel->setActive(false);
}

void Dialogues::showActionText(const std::string& dialogTitle) { showText(actionText.get(), {dialogTitle}); }

void Dialogues::hideActionText() { hideText(actionText.get()); }

// Shorthand for a single sentence without a picture.
void Dialogues::showGameOverText(const std::string& dialogTitle) { showGameOverText({dialogTitle}, nullptr); }

void Dialogues::showGameOverText(const std::vector<std::string>& dialogTitle, engine::SceneObject* imageToShow) {
    // Must come first, because the ending is looked for below in the text this puts on the label.
    showText(gameoverText.get(), dialogTitle);
    if (auto* j = joystick.get()) j->setActive(false);
    if (auto* j = jumpButton.get()) j->setActive(false);
    // The picture may be on its way out by the time a delayed call arrives, so it is checked
    // before use. It is remembered so that hideGameOverText can switch it off again.
    if (imageToShow && imageToShow->isAlive() && !imageToShow->isDestroying()) {
        imageToShow->setActive(true);
        imageToShowBefore = imageToShow;
    }
    std::string shown = gameoverText ? gameoverText->getText() : std::string();
    bool endOfJourney =
        shown.find(kEndFragmentEnglish) != std::string::npos || shown.find(kEndFragmentChinese) != std::string::npos;
    // Keyed on the dialogue itself too, so a reworded Chinese row cannot lose the ending.
    for (const std::string& key : dialogTitle) endOfJourney = endOfJourney || key == "keepPlaying";
    TriggersManager* triggers = TriggersManager::Instance();
    // Once isGameFinished is set, each later game-over panel brings the support button too,
    // whatever its text says.
    if (endOfJourney || triggers->isGameFinished) {
        showSupportButton();
        triggers->isGameFinished = true;
    }
}

// The arguments are taken by value and the picture as a Ref because the routine outlives the call
// that started it: references to the caller's variables could dangle after the wait. A picture
// destroyed in the meantime comes out as null, and the text is then shown without it.
engine::Routine Dialogues::showGameOverTextWithTimeDelay(std::vector<std::string> dialogTitle,
                                                         engine::Ref<engine::SceneObject> imageToShow,
                                                         float delayTime) {
    co_await engine::waitSeconds(delayTime);
    showGameOverText(dialogTitle, imageToShow.get());
}

// Closes the panel and gives the controls back. The end message is chosen by the text still on the
// label.
void Dialogues::hideGameOverText() {
    if (gameoverText && gameoverText->getText().find(kEndFragmentEnglish) != std::string::npos)
        AudioManager::Instance()->playEndMessage();
    hideText(gameoverText.get());
    // The support button belongs to the ending's panel: it goes with it.
    if (auto* p = supportPanel.get()) p->setActive(false);
    // This activates the objects only. Whether their widgets are drawn remains up to
    // OnScreenControls, so a pad player does not get the joystick back through this call.
    if (auto* j = joystick.get()) j->setActive(true);
    if (auto* j = jumpButton.get()) j->setActive(true);
    if (auto* image = imageToShowBefore.get()) image->setActive(false);
}

// The delayed routines are stopped before the panel is hidden, since one still waiting would open
// it again afterwards.
void Dialogues::endDeathNarration() {
    for (engine::RoutineId id : m_pendingGameOver) stopRoutine(id);
    m_pendingGameOver.clear();
    // With no panel open there is nothing to undo, and calling hideGameOverText anyway could play
    // the end message for a text left over from before.
    if (gameoverText && gameoverText->object().parent() && gameoverText->object().parent()->activeSelf())
        hideGameOverText();
}

// Does nothing in a scene without a support panel.
void Dialogues::showSupportButton() {
    if (auto* p = supportPanel.get()) p->setActive(true);
}

void Dialogues::onStart() {
    // The click only raises an event, so this class does not need to know what a respawn involves.
    if (auto* b = gameOverButton.get()) b->onClick.add([] { EventPool::Trigger("clickGameOver"); });
    // Hide UI hides the support button too (the overlays wait inactive until called up).
    if (engine::SceneObject* support = supportPanel.get())
        for (HideUIView* overlay : runtime().findAll<HideUIView>(true)) {
            bool listed = false;
            // The overlay may already name the support panel in its list; the search keeps it from
            // being entered twice.
            for (auto& o : overlay->objectsToHide) listed = listed || o.get() == support;
            if (!listed) overlay->objectsToHide.emplace_back(support);
        }
    if (auto* b = supportButton.get()) {
        // The button may outlive this component, so its handler holds a Ref and does nothing once
        // the component is gone.
        engine::Ref<Dialogues> self(this);
        b->onClick.add([self] {
            if (Dialogues* me = self.get()) me->onSupportButton();
        });
    }
}

// The duck state is sent every frame as true or false, so the music recovers however a panel was
// closed, even if hideText was never called.
void Dialogues::onFrame() {
    auto shows = [](engine::Label* text) {
        engine::SceneObject* panel = text ? text->object().parent() : nullptr;
        // The whole chain of objects above the text has to be active, so a panel inside a hidden
        // canvas does not count as showing.
        return panel && panel->activeInHierarchy() && text->object().activeInHierarchy();
    };
    if (MusicManager* music = MusicManager::CachedInstance())
        music->duck("narration", shows(actionText.get()) || shows(gameoverText.get()));
}

// Asks first; onConfirmSupport runs only through the callback handed to ask, which checks that
// this component still exists.
void Dialogues::onSupportButton() {
    engine::Ref<Dialogues> self(this);
    support.ask(runtime(), [self] {
        if (Dialogues* me = self.get()) me->onConfirmSupport();
    });
}

void Dialogues::onConfirmSupport() {
    support.confirm(runtime(), object());
    // Thanked at once, without waiting for the advertisement's outcome.
    PopupDialogue::Instance()->createPopupDialogue(getDialog("thanksDialog"), {}, PopupDialogue::caption("YES"));
}

// This and the next three methods pass the advertisement events on unchanged to support, the same
// object that handled ask and confirm, so the state of the flow stays in one place.
void Dialogues::OnAdsShowStart(const std::string& placementId) { support.OnAdsShowStart(placementId); }

void Dialogues::OnAdsShowClick(const std::string& placementId) { support.OnAdsShowClick(placementId); }

void Dialogues::OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) {
    support.OnAdsShowComplete(placementId, state);
}

void Dialogues::OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) {
    support.OnAdsShowFailure(placementId, error, message);
}

}  // namespace game
