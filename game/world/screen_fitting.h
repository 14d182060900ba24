#pragma once
// Fitting the picture to the screen. The scenes are laid out for 1334 x 750 design pixels:
// `Resolution` letterboxes the main camera to that aspect (bars black), keeps the screen
// awake; `ScaleWithCamera` keeps an object's on-screen size while the camera zooms;
// `ScrollScript` scrolls a background endlessly; `DesktopDisplayKeys` switches resolution
// and full screen with keys (title scene only: A walks in the game); `TestScene` loads the
// game scene.

#include <cstdint>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/view.h"

namespace engine {
class Camera;
}

namespace game {

class Resolution : public engine::Component {
public:
    // The values of one screen size; all divisions in floating point.
    struct Values {
        float DevelopWidth = 1334;
        float DevelopHeigh = 750;
        float DevelopRate = 750.0f / 1334.0f;
        int32_t curScreenHeight = 0;
        int32_t curScreenWidth = 0;
        float ScreenRate = 0;
        float cameraRectHeightRate = 0;
        float cameraRectWidthRate = 0;
    };
    static Values compute(int32_t screenWidth, int32_t screenHeight);
    // The class-wide values: the screen size at first use, never updated afterwards (a later
    // rotation or resize does not refit).
    static const Values& values();
    // The viewport that fits the design aspect into a screen with these values; a zero-sized
    // screen gives `current` back unchanged.
    static engine::RectF fitViewport(const Values& v, engine::RectF current);

    // Fits the camera's viewport with the class-wide values.
    static void FitCamera(engine::Camera& camera);

    void onCreate() override;
    void onStart() override;
};

class ScaleWithCamera : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    float originalScale = 1;
    float originalCameraSize = 0;
    float currentScale = 1;

    void onStart() override;
    void onFrame() override;
};

class ScrollScript : public engine::Component {
public:
    // Its scene-file fields, with their ranges (world_components.cpp).
    static void fields(engine::Fields<ScrollScript>& f);
    float scrollSpeed = 5;  // metres per second, positive to the right
    engine::Vec2 startPosition{};
    float length = 18.92f;  // one repeat of the background

    // x after moving `dx` from `x`, wrapped back by one length past either end.
    static float wrapped(float x, float dx, float startX, float length);

    void onStart() override;
    void onFrame() override;
};

class DesktopDisplayKeys : public engine::Component {
public:
    void onFrame() override;

private:
    bool m_warnedNoModes = false;
};

class TestScene : public engine::Component {
public:
    void test();
};

}  // namespace game
