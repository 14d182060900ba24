#pragma once
// A small game-like scene for the plant book: the translator, the narration canvas (it takes
// the popups), the game menus with the HUD and the book, the ad managers and the desktop
// test ad network, drawn offscreen at the design size (a design pixel is an output pixel).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/content/scene_loader.h"
#include "engine/platform/ad_networks.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/page_curl_book.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"
#include "game/save/plant_manager.h"
#include "game/ui/plant_book.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace book_test {

struct BookScene {
    explicit BookScene(const std::string& adSetting = "video=2,skip-after=1,load-delay=0.2") {
        auto script = engine::parseAdScript(adSetting);
        EXPECT_TRUE(script) << script.error();
        network = rt->addSystem<engine::TestAdNetwork>(*rt, script ? *script : engine::AdScript{});
        renderer = rt->addSystem<engine::Renderer>(
            *rt, std::make_unique<engine::OffscreenBackend>(engine::kDesignPixelsWide, engine::kDesignPixelsHigh));
        renderer->setDrawing(false);  // each picture is drawn when it is taken; the frames between need none
        auto* cam = rt->createObject("Main Camera");
        cam->setPosition({0, 0, -10});
        cam->addComponent<engine::Camera>()->clearColor = {0.55f, 0.75f, 0.62f, 1};
        auto* loc = rt->createObject("Localization");
        loc->addComponent<Translator>();
        loc->addComponent<TranslationLoader>();
        auto* prefabs = rt->system<engine::PrefabFactory>();
        for (const char* p : {"UI/GameCanvas", "UI/GameMenus", "Managers/Ads"}) {
            engine::LoadResult made = prefabs->instantiate(p);
            EXPECT_TRUE(made.ok) << p << (made.errors.empty() ? "" : ": " + made.errors.front());
        }
        rt.frames(2);
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        plants = PlantManager::Instance();
        layer = rt->findPath("GameMenus/BookLayer");
        book = layer ? layer->getComponentInChildren<engine::PageCurlBook>(true) : nullptr;
        EXPECT_NE(book, nullptr);
    }
    // The page of `plant` that the image `path` (under the book) shows.
    PlantOnePage* page(const std::string& image, const std::string& plant) {
        engine::SceneObject* o = rt->findPath("GameMenus/BookLayer/PlantBook/Book/" + image + "/Plants/" + plant);
        return o ? o->getComponent<PlantOnePage>() : nullptr;
    }
    bool shown(const engine::Component* c) { return c && c->object().activeInHierarchy(); }

    testing_support::TestRuntime rt;
    engine::TestAdNetwork* network = nullptr;
    engine::Renderer* renderer = nullptr;
    PlantManager* plants = nullptr;
    engine::SceneObject* layer = nullptr;
    engine::PageCurlBook* book = nullptr;
};

}  // namespace book_test
