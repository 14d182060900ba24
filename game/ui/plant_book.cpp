/*
 * Shows each plant of the book as locked, hinted or unlocked, read from PlantManager whenever a
 * page's init() runs. A hint goes from clickHintButton() through a popup to confirmHint(), which
 * requests an advertisement; the OnAdsShow callbacks then grant the hint or drop the request.
 * isActive ties these steps together, marking the page whose request is pending.
 * PlantPagesController gathers the pages at creation and then shows one by its index.
 */
#include "game/ui/plant_book.h"

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "game/ads/china_ads_manager.h"
#include "game/core/event_pool.h"
#include "game/save/plant_manager.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"

namespace game {

void PlantOnePage::fields(engine::Fields<PlantOnePage>& f) {
    f.field("plantName", &PlantOnePage::plantName)
        .field("plantImage", &PlantOnePage::plantImage)
        .field("plantDescriptionLabel", &PlantOnePage::plantDescriptionLabel)
        .field("plantHintLabel", &PlantOnePage::plantHintLabel)
        .field("plantHintButton", &PlantOnePage::plantHintButton);
}

void PlantOnePage::onCreate() {
    if (plantName.empty()) plantName = object().name();
}

void PlantOnePage::onStart() {
    if (engine::Button* b = plantHintButton.get()) {
        // The handler holds a reference instead of `this`, so a click after the page is gone finds
        // null and does nothing.
        engine::Ref<PlantOnePage> self(this);
        b->onClick.add([self] {
            if (PlantOnePage* page = self.get()) page->clickHintButton();
        });
    }
    EventPool::OptIn("updatePlant", this, &PlantOnePage::init);
}

void PlantOnePage::init() {
    PlantManager* plants = PlantManager::Instance();
    bool unlocked = plants && plants->isPlantUnlocked(plantName);
    // Unlocked wins over hinted. Without a PlantManager both are false, and the page shows as
    // locked.
    bool hinted = !unlocked && plants && plants->isPlantHinted(plantName);
    if (engine::Image* image = plantImage.get())
        image->color = unlocked ? engine::Color::white() : engine::Color::black();
    auto show = [](auto& ref, bool on) {
        if (auto* c = ref.get()) c->object().setActive(on);
    };
    // One of the three shows at a time: the description when unlocked, the hint when hinted, the
    // button when neither.
    show(plantDescriptionLabel, unlocked);
    show(plantHintLabel, hinted);
    show(plantHintButton, !unlocked && !hinted);
}

void PlantOnePage::clickHintButton() {
    if (AdsManager* ads = AdsManager::Instance()) ads->Load();
    engine::Ref<PlantOnePage> self(this);
    PopupDialogue::Instance()->createPopupDialogue(
        Dialogues::getDialog("hintDialog"),
        [self] {
            if (PlantOnePage* page = self.get()) page->confirmHint();
        },
        PopupDialogue::caption("YES"));
}

void PlantOnePage::confirmHint() {
    engine::log::info("pop up for hint");
    // Set before ShowAd(), so that a callback arriving during that call already finds the request
    // marked.
    isActive = true;
    if (ChinaAdsManager* china = ChinaAdsManager::Instance()) china->plantName = plantName;
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAd(&object());
}

void PlantOnePage::OnAdsShowStart(const std::string&) { engine::log::info("Ovra Ads Start show."); }

void PlantOnePage::OnAdsShowClick(const std::string&) { engine::log::info("Ovra Ads  show click."); }

void PlantOnePage::OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) {
    AdsManager* ads = AdsManager::Instance();
    if (isActive && ads && placementId == ads->_unitId && state == AdsShowCompletionState::COMPLETED) {
        engine::log::info("Ovra Ads Rewarded Ad Completed");
        if (PlantManager* plants = PlantManager::Instance()) plants->showPlantHint(plantName);
        init();
    }
    // Cleared whatever the outcome, so one confirmation cannot earn a second hint.
    isActive = false;
}

void PlantOnePage::OnAdsShowFailure(const std::string&, AdsShowError error, const std::string& message) {
    // A request refused because one is already on its way: that one's reward still counts.
    if (error == AdsShowError::ALREADY_SHOWING) {
        engine::log::warning("Ovra Ads Show refused: " + message);
        return;
    }
    isActive = false;
    engine::log::error(std::string("Ovra Ads Show Failed: ") + engine::nameOf(error) + " - " + message);
}

namespace {
// Walks depth first, so a page's index follows the order of the scene tree; an inactive child ends
// the search of its whole branch.
void collect(engine::SceneObject& o, std::vector<engine::Ref<PlantOnePage>>& out) {
    for (auto& child : o.children()) {
        // A page hidden in the scene is not one of the book's. Its own flag: while the book
        // first becomes active, the creation step may run before the flags below it settle.
        if (!child->activeSelf()) continue;
        if (auto* page = child->getComponent<PlantOnePage>(); page && page->enabled()) out.emplace_back(page);
        collect(*child, out);
    }
}
}  // namespace

// Gathered before init(int) switches pages off: collect() passes over inactive objects, so a later
// gathering would lose the hidden pages.
void PlantPagesController::onCreate() {
    pages.clear();
    collect(object(), pages);
}

void PlantPagesController::init(int index) {
    for (size_t i = 0; i < pages.size(); ++i) {
        PlantOnePage* page = pages[i].get();
        // A page that is gone keeps its slot, so the indexes of the others do not shift.
        if (!page) continue;
        // With three pages, index 1 shows the second and hides the rest; -1 or 3 matches none and
        // hides them all.
        if (static_cast<int>(i) == index) {
            page->object().setActive(true);
            page->init();
        } else {
            page->object().setActive(false);
        }
    }
}

void registerPlantBookComponents(engine::ComponentRegistry& registry) {
    registry.add<PlantOnePage>("PlantOnePage").operation("clickHintButton", &PlantOnePage::clickHintButton);
    registry.add<PlantPagesController>("PlantPagesController");
}

}  // namespace game
