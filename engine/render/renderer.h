#pragma once
// The renderer system: each frame it moves the cameras that virtual cameras drive, routes
// the pointer to the screen overlay (the widgets, screen_overlay.h), then draws: the whole
// screen black (the bars outside a camera's viewport stay so), every active camera by depth,
// the overlay on top.
// Screenshots (PNG) are taken from the drawn frame before it is presented; F12's are encoded
// and written off the game thread (the frame only pays for a copy of its pixels).
//
// Each camera draws only the drawables whose world bounds touch its view, sorted by sorting
// order, then farther z first, then registration order. Registration is O(1): a drawable
// keeps its slot in the list, so teardown of thousands stays linear. Drawables are found
// through a grid of world cells (see drawable.h), so a bigger world costs no more per frame.
// With drawing off (a headless run that takes no picture) the pointer is still routed and the
// virtual cameras still move, so play is the same; only the pixels are skipped.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/render_backend.h"
#include "engine/render/view.h"

namespace engine {

class Camera;
class Drawable;
class ScreenOverlay;
class VirtualCamera;

class Renderer : public RuntimeSystem {
public:
    // What the last drawFrame did, summed over its cameras.
    struct FrameStats {
        int drawn = 0;   // draw calls made
        int culled = 0;  // drawables skipped as outside a camera's view
        int asked = 0;   // drawables asked for their bounds (those near a view)
        int listed = 0;  // drawables put in the grid again since the frame before (moved)
    };

    // Draws through a backend owned elsewhere (the window), or one it owns (offscreen).
    Renderer(Runtime& runtime, RenderBackend& backend);
    Renderer(Runtime& runtime, std::unique_ptr<RenderBackend> backend);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderBackend& backend() const { return *m_backend; }
    Resolution2D screenSize() const { return m_backend->outputSize(); }
    CanvasView canvasView() const;
    // The overlay among the runtime's systems, or nullptr.
    ScreenOverlay* overlay() const;

    void lateFrame() override;
    void render() override;
    // Draws the current state without presenting it (screenshots, benchmarks).
    void drawFrame();
    // Off: render() draws and presents nothing (unless F12 asked for a picture);
    // saveScreenshot and drawFrame still draw.
    void setDrawing(bool on) { m_drawing = on; }
    bool drawing() const { return m_drawing; }
    const FrameStats& lastFrameStats() const { return m_stats; }
    // True when `box` (world metres) lies within one view size of some camera's view, as the
    // cameras stood after the last late step; true too before the first one or with no
    // camera (nothing to judge by). For things that may rest while far from every view.
    bool nearView(const Aabb& box) const;
    // Half the width and height (metres) of the largest camera view, as of the last late step;
    // zero before it or with no camera (for what must stay awake beyond the near zone).
    Vec2 viewHalfSize() const { return m_viewHalfSize; }
    // Something that rests while far from every view (a spring bone's sway) and wants to hear
    // when a camera comes near: `wake` runs once, in a late step, as soon as the box of `reach`
    // metres around the object's position lies within one view size of some camera's view (or
    // no camera is left to judge by). The box follows the object as it moves. Kept in a grid of
    // cells as drawables are, so what rests costs nothing a frame. Unwatching an ended watch is
    // fine; `wake` must not watch again from inside.
    uint64_t watchNearView(SceneObject& object, float reach, std::function<void()> wake);
    void unwatchNearView(uint64_t id);
    size_t nearViewWatches() const { return m_watches.size() - m_freeWatches.size(); }
    // The pixels of the last drawn frame.
    bool capture(PixelBuffer& out) const { return m_backend->readPixels(out); }
    // Draws the current state and writes it as a PNG; a failure is logged too.
    Status saveScreenshot(const std::string& file);
    // Copies the last drawn frame now and writes it as a PNG off the game thread (logged
    // there when done); what F12 does.
    void shootLastFrame(const std::string& file);
    // Until every picture shootLastFrame took is written.
    void waitForScreenshots();
    // Where F12 writes its pictures (default: <data directory>/screenshots).
    void setScreenshotDirectory(std::string dir) { m_shotDir = std::move(dir); }

    // Registration, done by the components themselves while enabled.
    void add(Camera* c);
    void remove(Camera* c);
    void add(Drawable* d);
    void remove(Drawable* d);
    void add(VirtualCamera* v);
    void remove(VirtualCamera* v);
    const std::vector<Camera*>& cameras() const { return m_cameras; }
    const std::vector<VirtualCamera*>& virtualCameras() const { return m_rigs; }

private:
    // The grid: cells of kCellSize metres by their (x, y) index; drawables without bounds,
    // with bounds too large for the grid or that may change anywhere go in m_everyFrame.
    static constexpr float kCellSize = 8.0f;
    // Room for the ground or rock under a long stretch of world (256 cells: 128 m by 16 m).
    static constexpr int kMaxCellsPerDrawable = 256;
    static constexpr float kMoveSlack = 1.0f;  // metres a listed drawable moves before it is listed again
    void queueMoved();                         // the drawables of objects moved since the last call into the queue
    void indexPending();                       // that, then the queue into the grid
    void index(Drawable* d);
    void unindex(Drawable* d);
    void queueIndex(Drawable* d);    // into the queue indexed at the next look, once
    void unqueueIndex(Drawable* d);  // out of it, constant time
    void gatherNear(const Aabb& region, std::vector<Drawable*>& out);
    std::unordered_map<uint64_t, std::vector<Drawable*>> m_cells;
    // Near-view watches, by slot; the id carries the slot's use count, so a stale id does nothing.
    struct Watch {
        Ref<SceneObject> object;
        float reach = 0;
        std::function<void()> wake;
        int32_t cells[4] = {0, 0, -1, -1};
        uint32_t uses = 0;
        bool live = false;
    };
    Aabb watchBox(const Watch& w) const;
    void cellWatch(uint32_t slot);
    void uncellWatch(uint32_t slot);
    void moveWatches(SceneObject* moved);
    void wakeNearViews();
    std::vector<Watch> m_watches;
    std::vector<uint32_t> m_freeWatches;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_watchCells;
    std::unordered_multimap<const SceneObject*, uint32_t> m_watchesOf;
    std::vector<uint32_t> m_waking;
    std::vector<Drawable*> m_everyFrame;
    std::vector<Drawable*> m_indexQueue;  // registered or moved: (re)indexed before the next look
    std::vector<Ref<SceneObject>> m_moved;
    std::vector<Drawable*> m_near;
    uint32_t m_queryStamp = 0;
    int m_listed = 0;  // index() calls since the last drawn frame

    struct Entry {
        Drawable* drawable;
        int sortingOrder;
        float z;
        uint64_t registration;
    };
    void seedFromScene();
    void updateViewBoxes();
    void drawCamera(Camera& camera, Resolution2D screen);

    Runtime& m_runtime;
    std::unique_ptr<RenderBackend> m_owned;
    RenderBackend* m_backend;
    std::vector<Camera*> m_cameras;
    std::vector<Drawable*> m_drawables;
    std::vector<VirtualCamera*> m_rigs;
    std::vector<Entry> m_sorted;
    std::vector<Aabb> m_viewBoxes;  // each active camera's view, grown by its own size
    bool m_viewsKnown = false;
    Vec2 m_viewHalfSize{};
    uint64_t m_nextRegistration = 0;
    FrameStats m_stats;
    bool m_drawing = true;
    std::string m_pendingShot;
    std::vector<std::future<void>> m_shots;  // pictures being encoded
    std::string m_shotDir;
};

}  // namespace engine
