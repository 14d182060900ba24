#pragma once
// A headless runtime drawing offscreen, with helpers to place things and read pixels back.

#include <memory>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "tests/support/test_runtime.h"

namespace testing_support {

struct RenderFixture {
    explicit RenderFixture(int width = engine::kDesignPixelsWide, int height = engine::kDesignPixelsHigh) {
        renderer = rt->addSystem<engine::Renderer>(*rt, std::make_unique<engine::OffscreenBackend>(width, height));
    }
    // A camera at `at` showing 2 * size metres of height.
    engine::Camera* camera(engine::Vec2 at = {}, float size = 5, engine::Color clear = {0, 0, 1, 1}) {
        auto* o = rt->createObject("Camera");
        o->setPosition({at.x, at.y, -10});
        auto* c = o->addComponent<engine::Camera>();
        c->orthographicSize = size;
        c->clearColor = clear;
        return c;
    }
    // Draws the current state and returns its pixels.
    engine::PixelBuffer draw() {
        renderer->drawFrame();
        engine::PixelBuffer px;
        EXPECT_TRUE(renderer->capture(px));
        return px;
    }

    TestRuntime rt;
    engine::Renderer* renderer = nullptr;
};

// Channels equal within 2/255.
inline bool sameColor(engine::Color a, engine::Color b, float tol = 2.5f / 255.0f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace testing_support
