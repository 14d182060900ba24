#include "game/world/screen_fitting.h"

#include <vector>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace game {

using namespace engine;

Resolution::Values Resolution::compute(int32_t screenWidth, int32_t screenHeight) {
    Values v;
    v.curScreenWidth = screenWidth;
    v.curScreenHeight = screenHeight;
    const auto w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    if (w <= 0 || h <= 0) return v;  // no screen: nothing to fit to
    v.ScreenRate = h / w;
    v.cameraRectHeightRate = v.DevelopHeigh / ((v.DevelopWidth / w) * h);
    v.cameraRectWidthRate = v.DevelopWidth / ((v.DevelopHeigh / h) * w);
    return v;
}

const Resolution::Values& Resolution::values() {
    static const Values v = compute(screen::width(), screen::height());
    return v;
}

RectF Resolution::fitViewport(const Values& v, RectF current) {
    if (v.curScreenWidth <= 0 || v.curScreenHeight <= 0) return current;
    if (v.DevelopRate > v.ScreenRate) return {(1 - v.cameraRectWidthRate) * 0.5f, 0, v.cameraRectWidthRate, 1};
    return {0, (1 - v.cameraRectHeightRate) * 0.5f, 1, v.cameraRectHeightRate};
}

void Resolution::FitCamera(Camera& camera) { camera.viewport = fitViewport(values(), camera.viewport); }

void Resolution::onCreate() {
    // Elsewhere the camera keeps its scene viewport (and the runtime letterboxes it).
#ifdef __ANDROID__
    if (Camera* main = Camera::main()) FitCamera(*main);
#endif
}

// The black bars come from the renderer, which clears the whole screen to black before the
// cameras draw (camera.h).
void Resolution::onStart() { screen::setSleepTimeout(screen::kNeverSleep); }

void ScaleWithCamera::onStart() {
    camera = Camera::main();
    originalScale = object().localScale().x;
    if (Camera* c = camera.get()) originalCameraSize = c->orthographicSize;
}

void ScaleWithCamera::onFrame() {
    Camera* c = camera.get();
    // A camera without a size at start gives no ratio to keep: the object stays as it is.
    if (!c || originalCameraSize == 0) return;
    currentScale = c->orthographicSize / originalCameraSize;
    object().setLocalScale({originalScale * currentScale, originalScale * currentScale, 1});
}

float ScrollScript::wrapped(float x, float dx, float startX, float len) {
    x += dx;
    if (x > startX + len) x -= len;
    else if (x < startX - len) x += len;
    return x;
}

void ScrollScript::onStart() {
    Vec3 p = object().position();
    startPosition = {p.x, p.y};
    length = 18.92f;
}

void ScrollScript::onFrame() {
    Vec3 p = object().position();
    p.x = wrapped(p.x, runtime().clock().deltaTime() * scrollSpeed, startPosition.x, length);
    object().setPosition(p);
}

namespace {
// A display mode is set only when it differs from the one in use: a held key must not
// re-apply it every frame (each switch can blank the screen).
void applyMode(int w, int h, bool full) {
    if (screen::width() == w && screen::height() == h && screen::fullScreen() == full) return;
    screen::setResolution(w, h, full);
}
}  // namespace

void DesktopDisplayKeys::onFrame() {
    Input& in = runtime().input();
    if (in.key(Key::Escape) && screen::fullScreen()) screen::setFullScreen(false);
    if (in.key(Key::B)) applyMode(1920, 1080, true);
    if (in.key(Key::C)) applyMode(screen::width(), screen::height(), true);
    if (in.key(Key::A)) {
        Renderer* r = runtime().system<Renderer>();
        std::vector<Resolution2D> modes = r ? r->backend().supportedResolutions() : std::vector<Resolution2D>{};
        if (modes.empty()) {
            if (!m_warnedNoModes) log::warning("the display lists no resolutions: the A key keeps the current one");
            m_warnedNoModes = true;
        } else {
            applyMode(modes.back().width, modes.back().height, true);
            if (!screen::fullScreen()) screen::setFullScreen(true);
        }
    }
}

void TestScene::test() { runtime().loadScene(1); }

}  // namespace game
