#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include <SDL.h>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/painter.h"
#include "engine/render/screen_overlay.h"
#include "engine/render/virtual_camera.h"

namespace engine {

Renderer::Renderer(Runtime& runtime, RenderBackend& backend) : m_runtime(runtime), m_backend(&backend) {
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
void Renderer::add(Drawable* d) {
    if (d->m_slot >= 0) return;
    d->m_slot = static_cast<int32_t>(m_drawables.size());
    d->m_registration = m_nextRegistration++;
    m_drawables.push_back(d);
}

void Renderer::remove(Drawable* d) {
    auto slot = static_cast<size_t>(d->m_slot);
    if (d->m_slot < 0 || slot >= m_drawables.size() || m_drawables[slot] != d) return;
    // Swap-remove: the list has no order; the draw order comes from the sort keys.
    Drawable* last = m_drawables.back();
    m_drawables[slot] = last;
    last->m_slot = static_cast<int32_t>(slot);
    m_drawables.pop_back();
    d->m_slot = -1;
    // A drawable gone mid-draw must not be drawn from the sorted list.
    for (Entry& e : m_sorted)
        if (e.drawable == d) e.drawable = nullptr;
}
void Renderer::add(VirtualCamera* v) { addOnce(m_rigs, v); }
void Renderer::remove(VirtualCamera* v) { std::erase(m_rigs, v); }

CanvasView Renderer::canvasView() const {
    Resolution2D s = screenSize();
    return CanvasView::fit(static_cast<float>(s.width), static_cast<float>(s.height));
}

void Renderer::updateViewBoxes() {
    m_viewBoxes.clear();
    Resolution2D s = screenSize();
    for (Camera* c : m_cameras) {
        if (!c->isActiveAndEnabled()) continue;
        WorldView v = c->view(static_cast<float>(s.width), static_cast<float>(s.height));
        Aabb box = v.worldBox();
        m_viewBoxes.push_back(box.expanded(box.max - box.min));
    }
    m_viewsKnown = true;
}

bool Renderer::nearView(const Aabb& box) const {
    if (!m_viewsKnown || m_viewBoxes.empty()) return true;
    for (const Aabb& v : m_viewBoxes)
        if (v.overlaps(box)) return true;
    return false;
}

void Renderer::lateFrame() {
    VirtualCamera::driveCameras(m_rigs, m_runtime.clock().deltaTime());
    updateViewBoxes();
    Resolution2D s = screenSize();
    Vec2 scale = m_backend->pointerScale();
    Vec2 p = m_runtime.input().pointerPosition();
    if (ScreenOverlay* ui = overlay())
        ui->routePointer(m_runtime.input(), {p.x * scale.x, p.y * scale.y}, static_cast<float>(s.width),
                         static_cast<float>(s.height));
    if (m_runtime.input().keyDown(Key::F12)) {
        std::filesystem::path dir =
            m_shotDir.empty() ? m_runtime.dataDirectory() / "screenshots" : std::filesystem::path(m_shotDir);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::time_t now = std::time(nullptr);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        m_pendingShot =
            (dir / ("seedling-" + std::string(stamp) + "-" + std::to_string(m_runtime.clock().frameCount()) + ".png"))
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
    const Aabb seen = view.worldBox();
    m_sorted.clear();
    for (Drawable* d : m_drawables) {
        if (!((camera.cullingMask >> (d->object().layer() & 31)) & 1u)) continue;
        Aabb bounds;
        if (d->worldBounds(bounds) && !bounds.overlaps(seen)) {
            ++m_stats.culled;
            continue;
        }
        m_sorted.push_back({d, d->sortingOrder, d->object().position().z, d->m_registration});
    }
    // Sorting order first, then farther (larger z) first, then registration order.
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.z != b.z) return a.z > b.z;
        return a.registration < b.registration;
    });
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        Drawable* d = m_sorted[i].drawable;
        if (d && d->isActiveAndEnabled()) {
            d->draw(painter, view);
            ++m_stats.drawn;
        }
    }
    m_sorted.clear();
    painter.setClip(nullptr);
}

void Renderer::drawFrame() {
    SDL_Renderer* sdl = m_backend->renderer();
    if (!sdl) return;
    m_stats = {};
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
    if (!m_drawing && m_pendingShot.empty()) return;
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
