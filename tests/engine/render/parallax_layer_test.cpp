// A parallax layer keeps its share of the main camera's motion on each axis.

#include "engine/render/parallax_layer.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

TEST(ParallaxLayer, KeepsItsShareOfTheCamerasMotionOnEachAxis) {
    TestRuntime rt;
    SceneObject* cam = rt->createObject("Camera");
    cam->setPosition({3, 1, -10});
    cam->addComponent<Camera>();
    SceneObject* layer = rt->createObject("Hills");
    layer->setPosition({-2, 0.5f, 7});
    layer->addComponent<ParallaxLayer>()->follow = {0.25f, 1.0f};
    rt.frames(1);
    // The camera moves from (3, 1) to (11, -3), 8 right and 4 down. The layer takes a quarter of
    // the 8, from x -2 to 0, and all of the 4, from y 0.5 to -3.5. The frame run before it fixes
    // the start.
    cam->setPosition({11, -3, -10});
    rt.frames(1);
    EXPECT_NEAR(layer->position().x, -2 + 8 * 0.25f, 1e-4f);
    EXPECT_NEAR(layer->position().y, 0.5f - 4, 1e-4f);
    EXPECT_NEAR(layer->position().z, 7, 1e-6f) << "its depth stays";
}

}  // namespace
