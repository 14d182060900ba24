#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/render/virtual_camera.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/painter.h"
#include "engine/render/screen_overlay.h"

namespace engine {

Renderer::Renderer(Runtime& runtime, RenderBackend& backend)
    : m_runtime(runtime), m_backend(&backend) {
    seedFromScene();
}

Renderer::Renderer(Runtime& runtime, std::unique_ptr<RenderBackend> backend)
    : m_runtime(runtime), m_owned(std::move(backend)), m_backend(m_owned.get()) {
    seedFromScene();
}

Renderer::~Renderer() = default;

ScreenOverlay* Renderer::overlay() const { return m_runtime.system<ScreenOverlay>(); }

void Renderer::seedFromScene() {
    // Components enabled before the renderer existed registered with nobody.
    for (Camera* c : m_runtime.findAll<Camera>())
        if (c->isActiveAndEnabled()) add(c);
    for (Drawable* d : m_runtime.findAll<Drawable>())
        if (d->isActiveAndEnabled()) add(d);
    for (VirtualCamera* v : m_runtime.findAll<VirtualCamera>())
        if (v->isActiveAndEnabled()) add(v);
}

template <class T>
static void addOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void Renderer::add(Camera* c) { addOnce(m_cameras, c); }
void Renderer::remove(Camera* c) { std::erase(m_cameras, c); }
void Renderer::add(Drawable* d) { addOnce(m_drawables, d); }
void Renderer::remove(Drawable* d) {
    std::erase(m_drawables, d);
    std::erase(m_sorted, d);
}
void Renderer::add(VirtualCamera* v) { addOnce(m_rigs, v); }
void Renderer::remove(VirtualCamera* v) { std::erase(m_rigs, v); }

CanvasView Renderer::canvasView() const {
    Resolution2D s = screenSize();
    return CanvasView::fit(static_cast<float>(s.width), static_cast<float>(s.height));
}

void Renderer::lateFrame() {
    VirtualCamera::driveCameras(m_rigs, m_runtime.clock().deltaTime());
    Resolution2D s = screenSize();
    Vec2 scale = m_backend->pointerScale();
    Vec2 p = m_runtime.input().pointerPosition();
    if (ScreenOverlay* ui = overlay())
        ui->routePointer(m_runtime.input(), {p.x * scale.x, p.y * scale.y}, static_cast<float>(s.width),
                         static_cast<float>(s.height));
    if (m_runtime.input().keyDown(Key::F12)) {
        std::filesystem::path dir = m_shotDir.empty() ? m_runtime.dataDirectory() / "screenshots" : std::filesystem::path(m_shotDir);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::time_t now = std::time(nullptr);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        m_pendingShot = (dir / ("seedling-" + std::string(stamp) + "-" +
                                std::to_string(m_runtime.clock().frameCount()) + ".png"))
                            .string();
    }
}

void Renderer::drawCamera(Camera& camera, Resolution2D screen) {
    camera.onPreRender.emit(camera);
    if (!camera.isActiveAndEnabled()) return;
    WorldView view = camera.view(static_cast<float>(screen.width), static_cast<float>(screen.height));
    if (view.pixels.w <= 0 || view.pixels.h <= 0) return;
    Painter painter(m_backend->renderer(), m_backend->directSurface());
    painter.setClip(&view.pixels);
    if (camera.clearFlags == CameraClear::SolidColor) {
        Color c = camera.clearColor;
        c.a = 1;
        painter.fillRect(view.pixels, c);
    }
    m_sorted.clear();
    for (Drawable* d : m_drawables)
        if ((camera.cullingMask >> (d->object().layer() & 31)) & 1u) m_sorted.push_back(d);
    // Sorting order first, then farther (larger z) first; ties keep registration order.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](Drawable* a, Drawable* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->object().position().z > b->object().position().z;
    });
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        Drawable* d = m_sorted[i];
        if (d && d->isActiveAndEnabled()) d->draw(painter, view);
    }
    painter.setClip(nullptr);
}

void Renderer::drawFrame() {
    SDL_Renderer* sdl = m_backend->renderer();
    if (!sdl) return;
    Resolution2D screen = screenSize();
    Painter painter(sdl, m_backend->directSurface());
    painter.setClip(nullptr);
    std::vector<Camera*> cams;
    for (Camera* c : m_cameras)
        if (c->isActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // The black under the cameras shows as bars; skip it when the first camera covers all.
    float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    bool covered = !cams.empty() && cams[0]->clearFlags == CameraClear::SolidColor &&
                   cams[0]->pixelRect(sw, sh) == RectF{0, 0, sw, sh} && cams[0]->onPreRender.empty();
    if (!covered) painter.clear(Color::black());
    std::vector<Ref<Camera>> refs(cams.begin(), cams.end());
    for (auto& c : refs)
        if (Camera* cam = c.get()) drawCamera(*cam, screen);
    if (ScreenOverlay* ui = overlay()) ui->drawOverlay(painter, sw, sh);
}

void Renderer::render() {
    drawFrame();
    if (!m_pendingShot.empty()) {
        PixelBuffer px;
        if (capture(px)) {
            std::string err = px.savePng(m_pendingShot);
            if (err.empty()) log::info("screenshot: " + m_pendingShot);
            else log::error("screenshot: " + err);
        } else {
            log::error(std::string("screenshot: cannot read the frame: ") + SDL_GetError());
        }
        m_pendingShot.clear();
    }
    m_backend->present();
}

std::string Renderer::saveScreenshot(const std::string& file) {
    drawFrame();
    PixelBuffer px;
    std::string err;
    if (!capture(px)) err = std::string("cannot read the frame: ") + SDL_GetError();
    else err = px.savePng(file);
    if (err.empty()) log::info("screenshot: " + file);
    else log::error("screenshot: " + err);
    return err;
}

}  // namespace engine
