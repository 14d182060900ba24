#pragma once
// A headless runtime drawing offscreen, with helpers to place things and read pixels back.

#include <cmath>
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

inline constexpr engine::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1},
    kBlack{0, 0, 0, 1};

// Screen pixel of a world point for the default camera (at the origin, size 5) on 1334 x 750:
// 75 pixels per metre, the origin at (667, 375); it sees x in +-8.893 m, y in +-5 m.
inline int px(float worldX) { return static_cast<int>(std::lround(667 + worldX * 75)); }
inline int py(float worldY) { return static_cast<int>(std::lround(375 - worldY * 75)); }

// Channels equal within 2/255.
inline bool sameColor(engine::Color a, engine::Color b, float tol = 2.5f / 255.0f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace testing_support
