#pragma once
// The plant book's pages. Each page image of the book control holds one PlantPagesController
// with a PlantOnePage per plant, every controller the same plants in the same order; the
// control asks a controller for a page index and the controller shows that one page.
//
// A page shows its plant in one of three looks, read from the plant registry each time it
// refreshes: Unlocked (picture in its colours, description; wins over a hint), Hinted (black
// silhouette, hint text) or Locked (silhouette, hint button). The hint button asks whether
// to watch an advertisement; on YES the ad broker shows one with the page's object as the
// listener, and a report that it was watched to the end for the broker's rewarded placement
// marks the plant hinted. On the mainland-China path the China manager grants the hint
// itself and sends "updatePlant", which refreshes every started page.

#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/page_curl_book.h"
#include "game/ads/ads_manager.h"

namespace engine {
class Image;
class RichLabel;
class Button;
}  // namespace engine

namespace game {

class PlantOnePage : public engine::Component, public IAdsShowListener {
public:
    static void fields(engine::Fields<PlantOnePage>& f);
    std::string plantName;  // the registry's name; empty: the object's name
    engine::Ref<engine::Image> plantImage;
    engine::Ref<engine::RichLabel> plantDescriptionLabel;
    engine::Ref<engine::RichLabel> plantHintLabel;
    engine::Ref<engine::Button> plantHintButton;

    // Refreshes the page from the plant registry.
    void init();
    // Prepares the rewarded placement and asks "hintDialog"; YES starts the advertisement.
    void clickHintButton();
    // A hint advertisement asked for here has not ended yet.
    bool hintRunning() const { return isActive; }

    void OnAdsShowStart(const std::string& placementId) override;
    void OnAdsShowClick(const std::string& placementId) override;
    void OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) override;
    void OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) override;

protected:
    void onCreate() override;
    void onStart() override;

private:
    void confirmHint();
    bool isActive = false;
};

class PlantPagesController : public engine::Component, public engine::PageContent {
public:
    // Shows page `index` (refreshed) and hides the others; any other index hides them all.
    void init(int index);
    void showPage(int index) override { init(index); }
    const std::vector<engine::Ref<PlantOnePage>>& collectedPages() const { return pages; }

protected:
    void onCreate() override;

private:
    std::vector<engine::Ref<PlantOnePage>> pages;  // active ones at creation, hierarchy order
};

}  // namespace game

namespace engine {
class ComponentRegistry;
}

namespace game {
// Registers the plant book's types.
void registerPlantBookComponents(engine::ComponentRegistry& registry);

}  // namespace game
