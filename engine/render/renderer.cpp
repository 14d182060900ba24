/*
 * Draws the scene through its active cameras and keeps grids of cells so that only drawables near
 * a view are asked for their bounds. New and moved drawables wait in m_indexQueue until a camera
 * looks; indexPending then files them under the cells they cover. lateFrame prepares a frame: it
 * moves the cameras, refreshes the view boxes, wakes watches and routes the pointer. render draws,
 * starts any pending screenshot and presents. Each drawable stores its own places in these lists,
 * and the two must agree, because removal goes by the stored places.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <SDL.h>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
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

Renderer::~Renderer() { waitForScreenshots(); }

void Renderer::waitForScreenshots() {
    for (auto& f : m_shots) f.wait();
    m_shots.clear();
}

// Only the copy of the pixels is made on the calling thread; converting and writing them is left
// to a task. The task shares ownership of its buffers and has its own file name, so the next frame
// may paint over the surface meanwhile.
void Renderer::shootLastFrame(const std::string& file) {
    // Drops finished tasks so the list doesn't grow with each shot. The destructor of a std::async
    // future waits for its task, so erasing an unfinished one would stall the frame.
    std::erase_if(
        m_shots, [](std::future<void>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // Our own pixels: a copy of the rows, converted with the encoding. Else the renderer's
    // read-back (a GPU's; its cost is the driver's).
    struct Raw {
        int width = 0, height = 0;
        uint32_t format = 0;
        std::unique_ptr<uint32_t[]> pixels;  // not zeroed first: every one is copied over
        size_t count = 0;
    };
    auto raw = std::make_shared<Raw>();
    auto px = std::make_shared<PixelBuffer>();
    if (SDL_Surface* s = m_backend->directSurface()) {
        if (SDL_Renderer* r = m_backend->renderer()) SDL_RenderFlush(r);  // queued text lands first
        raw->width = s->w;
        raw->height = s->h;
        raw->format = s->format->format;
        raw->count = static_cast<size_t>(s->w) * static_cast<size_t>(s->h);
        raw->pixels.reset(new uint32_t[raw->count]);
        // Row by row, because the pitch may exceed the pixels: a surface 101 wide has 404 bytes of
        // pixels a row but may use 416.
        for (int y = 0; y < s->h; ++y)
            std::memcpy(raw->pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(s->w),
                        static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                        static_cast<size_t>(s->w) * 4);
    } else if (!capture(*px)) {
        log::error(std::string("screenshot: cannot read the frame: ") + SDL_GetError());
        return;
    }
    auto encode = [raw, px, file] {
        // Behind the game in the queue for the processor: on a single core the encoding
        // otherwise takes frames' worth of time from the game at once.
        lowerThreadPriority();
        // A width above zero marks the direct surface's copy; after a read-back `raw` is empty and
        // `px` is already filled.
        if (raw->width > 0) {
            px->width = raw->width;
            px->height = raw->height;
            px->rgba.resize(raw->count * 4);
            if (SDL_ConvertPixels(raw->width, raw->height, raw->format, raw->pixels.get(), raw->width * 4,
                                  SDL_PIXELFORMAT_RGBA32, px->rgba.data(), raw->width * 4) != 0) {
                log::error(std::string("screenshot: cannot convert the frame: ") + SDL_GetError());
                return;
            }
            // A window's surface has no alpha: the picture is opaque.
            for (size_t i = 3; i < px->rgba.size(); i += 4) px->rgba[i] = 255;
        }
        if (Status saved = px->savePng(file)) log::info("screenshot: " + file);
        else log::error("screenshot: " + saved.error());
    };
    if constexpr (!kThreadsAvailable) return encode();  // a page without threads encodes now
    // The future must be kept: dropped here, it would wait for the encoding on the spot.
    m_shots.push_back(std::async(std::launch::async, std::move(encode)));
}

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
// m_slot is both the "already added" mark and the place in m_drawables. Registration numbers only
// grow, so a drawable removed and added again comes after its equals in the draw order.
void Renderer::add(Drawable* d) {
    if (d->m_slot >= 0) return;
    d->m_slot = static_cast<int32_t>(m_drawables.size());
    d->m_registration = m_nextRegistration++;
    m_drawables.push_back(d);
    d->object().watchTransform(true);
    // Indexed at the next look: its fields are usually set just after it is enabled.
    queueIndex(d);
}

void Renderer::queueIndex(Drawable* d) {
    if (d->m_queueSlot >= 0) return;
    d->m_queueSlot = static_cast<int32_t>(m_indexQueue.size());
    m_indexQueue.push_back(d);
}

// Fills the gap with the last entry instead of shifting the rest: taking A out of [A, B, C] leaves
// [C, B], and C's slot becomes 0.
void Renderer::unqueueIndex(Drawable* d) {
    if (d->m_queueSlot < 0) return;
    Drawable* last = m_indexQueue.back();
    m_indexQueue[static_cast<size_t>(d->m_queueSlot)] = last;
    last->m_queueSlot = d->m_queueSlot;
    m_indexQueue.pop_back();
    // Has to follow the write to `last`: when d is the last entry itself, both are one object and
    // -1 must win.
    d->m_queueSlot = -1;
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
    d->object().watchTransform(false);
    unindex(d);
    unqueueIndex(d);
    // A drawable gone mid-draw must not be drawn from the sorted list.
    for (Entry& e : m_sorted)
        if (e.drawable == d) e.drawable = nullptr;
}

namespace {
// One key per cell, x in the high half. The casts through uint32_t keep a negative y from
// spreading its sign over x: (1, -1) gives 0x00000001FFFFFFFF. gatherNear unpacks it again.
uint64_t cellKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}
// floor puts -0.3 in cell -1, where truncation would put it in cell 0 together with 0.3. The clamp
// keeps far coordinates within int32_t, outside which the cast is undefined.
int32_t cellOf(float metres, float size) {
    return static_cast<int32_t>(std::clamp(std::floor(metres / size), -1.0e9f, 1.0e9f));
}
// Where cell (x, y) is among a drawable's cells, column by column.
size_t cellPlace(const int32_t cells[4], int32_t x, int32_t y) {
    // For cells {2, 5, 3, 7} a column has 3 cells, so (3, 6) is at 1 * 3 + 1 = 4.
    return static_cast<size_t>(x - cells[0]) * static_cast<size_t>(cells[3] - cells[1] + 1) +
           static_cast<size_t>(y - cells[1]);
}
}  // namespace

// Takes d out of each cell's list without a search, since its slot array says where it sits in
// each. The entry that fills the gap gets its slot for that cell rewritten, or its own removal
// would later miss.
void Renderer::unindex(Drawable* d) {
    if (d->m_cells[2] < d->m_cells[0] && d->m_everySlot < 0) return;  // never listed, or left already
    const uint32_t* slots = d->cellSlots();
    for (int32_t x = d->m_cells[0]; x <= d->m_cells[2]; ++x)
        for (int32_t y = d->m_cells[1]; y <= d->m_cells[3]; ++y) {
            auto it = m_cells.find(cellKey(x, y));
            if (it == m_cells.end()) continue;
            auto& list = it->second;
            const uint32_t slot = slots[cellPlace(d->m_cells, x, y)];
            if (slot < list.size() && list[slot] == d) {
                Drawable* last = list.back();
                list[slot] = last;
                last->cellSlots()[cellPlace(last->m_cells, x, y)] = slot;
                list.pop_back();
            }
            // Dropping empty cells keeps m_cells.size() equal to the occupied cells, which
            // gatherNear compares a region with.
            if (list.empty()) m_cells.erase(it);
        }
    // An inverted range means "in no cell": loops over it run zero times, and a second unindex
    // returns at once.
    d->m_cells[0] = d->m_cells[1] = 0;
    d->m_cells[2] = d->m_cells[3] = -1;
    if (d->m_everySlot >= 0) {
        Drawable* last = m_everyFrame.back();
        m_everyFrame[static_cast<size_t>(d->m_everySlot)] = last;
        last->m_everySlot = d->m_everySlot;
        m_everyFrame.pop_back();
        d->m_everySlot = -1;
    }
}

// Files d under each cell its bounds touch. It goes to m_everyFrame instead if it has no bounds,
// if they don't follow its object, or if they cover too many cells. Inverted bounds give a count
// of zero: d is then in neither list, and no search finds it until it is indexed again.
void Renderer::index(Drawable* d) {
    ++m_listed;
    Aabb b;
    const bool bounded = d->worldBounds(b) && d->boundsFollowObject();
    d->m_indexedAt = d->object().position().xy();  // read too, so that its next move is reported again
    int32_t cells[4] = {0, 0, -1, -1};
    if (bounded && b.min.x <= b.max.x && b.min.y <= b.max.y) {
        cells[0] = cellOf(b.min.x, kCellSize);
        cells[1] = cellOf(b.min.y, kCellSize);
        cells[2] = cellOf(b.max.x, kCellSize);
        cells[3] = cellOf(b.max.y, kCellSize);
    }
    // In 64 bits, because cells clamped to a billion either way can span two billion per side.
    // Cells 2 to 3 by 5 to 7 give 2 * 3 = 6.
    const int64_t count = (int64_t{cells[2]} - cells[0] + 1) * (int64_t{cells[3]} - cells[1] + 1);
    const bool every = !bounded || count > kMaxCellsPerDrawable;
    // The m_everySlot test matters for empty bounds: a drawable in m_everyFrame holds the same
    // inverted range, and would otherwise stay listed there.
    if (!every && d->m_everySlot < 0 && std::equal(cells, cells + 4, d->m_cells)) return;  // same cells
    // Must run before m_cells and the slot array change, as it reads the old ones.
    unindex(d);
    if (every) {
        d->m_everySlot = static_cast<int32_t>(m_everyFrame.size());
        m_everyFrame.push_back(d);
        return;
    }
    std::copy(cells, cells + 4, d->m_cells);
    // A heap array that is large enough is reused. cellSlots() is asked for only after this
    // choice, since the array may have been replaced.
    if (count <= Drawable::kInlineCells) {
        d->m_cellSlotsHeap.reset();
        d->m_cellSlotsHeapSize = 0;
    } else if (d->m_cellSlotsHeapSize < count) {
        d->m_cellSlotsHeap = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
        d->m_cellSlotsHeapSize = static_cast<int32_t>(count);
    }
    uint32_t* slots = d->cellSlots();
    for (int32_t x = cells[0]; x <= cells[2]; ++x)
        for (int32_t y = cells[1]; y <= cells[3]; ++y) {
            auto& list = m_cells[cellKey(x, y)];
            slots[cellPlace(cells, x, y)] = static_cast<uint32_t>(list.size());
            list.push_back(d);
        }
}

// Moves the watches of a moved object to their new cells at once, but only queues its drawables.
// An object destroyed since its move comes back null and is skipped.
void Renderer::queueMoved() {
    m_runtime.takeMovedObjects(m_moved);
    for (auto& ref : m_moved) {
        SceneObject* o = ref.get();
        if (!o) continue;
        const Vec2 at = o->position().xy();  // read, so that its next move is reported again
        if (!m_watchesOf.empty()) moveWatches(o);
        for (auto& c : o->components()) {
            auto* d = dynamic_cast<Drawable*>(c.get());
            // The distance counts from where d was last indexed, not from its previous step, so
            // small moves add up until they pass kMoveSlack. Drawables in m_everyFrame or in no
            // cell are queued on each move.
            if (d && d->m_slot >= 0) {
                // A small move of a listed one changes nothing a search around a view would find.
                if (d->m_everySlot < 0 && d->m_cells[2] >= d->m_cells[0] &&
                    Vec2::distance(at, d->m_indexedAt) < kMoveSlack)
                    continue;
                queueIndex(d);
            }
        }
    }
    m_moved.clear();
}

void Renderer::indexPending() {
    queueMoved();
    for (Drawable* d : m_indexQueue) {
        d->m_queueSlot = -1;
        if (d->m_slot >= 0) index(d);
    }
    m_indexQueue.clear();
}

// Collects each candidate once, though it may be listed in several cells: the stamp marks those
// already taken, and raising it makes old marks stale without a pass to clear them. The result is
// coarse, by whole cells, so the caller still has to test bounds.
void Renderer::gatherNear(const Aabb& region, std::vector<Drawable*>& out) {
    out.clear();
    ++m_queryStamp;
    out.insert(out.end(), m_everyFrame.begin(), m_everyFrame.end());
    for (Drawable* d : m_everyFrame) d->m_queryStamp = m_queryStamp;
    const int32_t x0 = cellOf(region.min.x, kCellSize), x1 = cellOf(region.max.x, kCellSize);
    const int32_t y0 = cellOf(region.min.y, kCellSize), y1 = cellOf(region.max.y, kCellSize);
    const auto visit = [&](const std::vector<Drawable*>& list) {
        for (Drawable* d : list)
            if (d->m_queryStamp != m_queryStamp) {
                d->m_queryStamp = m_queryStamp;
                out.push_back(d);
            }
    };
    // A region wider than the grid has cells walks the cells there are instead.
    if ((int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1) > static_cast<int64_t>(m_cells.size())) {
        for (auto& [key, list] : m_cells) {
            const auto x = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
            const auto y = static_cast<int32_t>(static_cast<uint32_t>(key));
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) visit(list);
        }
        return;
    }
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            if (auto it = m_cells.find(cellKey(x, y)); it != m_cells.end()) visit(it->second);
}

// Registers a callback that runs once, when the object's surroundings come near a view; a negative
// reach counts as zero. The id holds the use count above the slot: slot 3 on its second use gives
// 2 * 2^32 + 3. Slots are reused, and the count tells an old id from the new owner's.
uint64_t Renderer::watchNearView(SceneObject& object, float reach, std::function<void()> wake) {
    uint32_t slot;
    if (!m_freeWatches.empty()) {
        slot = m_freeWatches.back();
        m_freeWatches.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_watches.size());
        m_watches.emplace_back();
    }
    Watch& w = m_watches[slot];
    w.object = Ref<SceneObject>(&object);
    w.reach = std::max(reach, 0.0f);
    w.wake = std::move(wake);
    w.live = true;
    ++w.uses;
    object.watchTransform(true);
    (void)object.position();  // read, so that its next move is reported
    m_watchesOf.emplace(&object, slot);
    cellWatch(slot);
    return (static_cast<uint64_t>(w.uses) << 32) | slot;
}

// An id already released or woken fails the check and does nothing. The cells are found from the
// range stored in the watch, so this also works once the object is gone.
void Renderer::unwatchNearView(uint64_t id) {
    const auto slot = static_cast<uint32_t>(id);
    if (slot >= m_watches.size()) return;
    Watch& w = m_watches[slot];
    if (!w.live || w.uses != static_cast<uint32_t>(id >> 32)) return;
    uncellWatch(slot);
    if (SceneObject* o = w.object.get()) {
        o->watchTransform(false);
        auto [from, to] = m_watchesOf.equal_range(o);
        for (auto it = from; it != to; ++it)
            if (it->second == slot) {
                m_watchesOf.erase(it);
                break;
            }
    } else {
        // Without the object there is no key to look up, so the whole map is searched by slot.
        std::erase_if(m_watchesOf, [&](const auto& e) { return e.second == slot; });
    }
    w.object = {};
    w.wake = nullptr;
    w.live = false;
    m_freeWatches.push_back(slot);
}

Aabb Renderer::watchBox(const Watch& w) const {
    const SceneObject* o = w.object.get();
    const Vec2 at = o ? o->position().xy() : Vec2{};
    return Aabb{at, at}.expanded({w.reach, w.reach});
}

// The range is stored because uncellWatch must later visit these same cells, not those around the
// object's new position.
void Renderer::cellWatch(uint32_t slot) {
    Watch& w = m_watches[slot];
    const Aabb b = watchBox(w);
    w.cells[0] = cellOf(b.min.x, kCellSize);
    w.cells[1] = cellOf(b.min.y, kCellSize);
    w.cells[2] = cellOf(b.max.x, kCellSize);
    w.cells[3] = cellOf(b.max.y, kCellSize);
    for (int32_t x = w.cells[0]; x <= w.cells[2]; ++x)
        for (int32_t y = w.cells[1]; y <= w.cells[3]; ++y) m_watchCells[cellKey(x, y)].push_back(slot);
}

void Renderer::uncellWatch(uint32_t slot) {
    Watch& w = m_watches[slot];
    for (int32_t x = w.cells[0]; x <= w.cells[2]; ++x)
        for (int32_t y = w.cells[1]; y <= w.cells[3]; ++y) {
            auto it = m_watchCells.find(cellKey(x, y));
            if (it == m_watchCells.end()) continue;
            std::erase(it->second, slot);
            if (it->second.empty()) m_watchCells.erase(it);
        }
    w.cells[0] = w.cells[1] = 0;
    w.cells[2] = w.cells[3] = -1;
}

// The old cells go first, since cellWatch overwrites the range that names them. Only m_watchCells
// changes here, so the iterators into m_watchesOf stay valid.
void Renderer::moveWatches(SceneObject* moved) {
    auto [from, to] = m_watchesOf.equal_range(moved);
    for (auto it = from; it != to; ++it) {
        uncellWatch(it->second);
        cellWatch(it->second);
    }
}

// Collects the slots before it runs the first callback, because a callback may add or cancel
// watches and so change the lists walked here.
void Renderer::wakeNearViews() {
    if (m_watches.size() == m_freeWatches.size()) return;
    m_waking.clear();
    if (m_viewBoxes.empty()) {
        // No camera to judge by: nothing may rest.
        for (uint32_t slot = 0; slot < m_watches.size(); ++slot)
            if (m_watches[slot].live) m_waking.push_back(slot);
    } else {
        for (const Aabb& v : m_viewBoxes) {
            const int32_t x0 = cellOf(v.min.x, kCellSize), x1 = cellOf(v.max.x, kCellSize);
            const int32_t y0 = cellOf(v.min.y, kCellSize), y1 = cellOf(v.max.y, kCellSize);
            for (int32_t x = x0; x <= x1; ++x)
                for (int32_t y = y0; y <= y1; ++y) {
                    auto it = m_watchCells.find(cellKey(x, y));
                    if (it == m_watchCells.end()) continue;
                    for (uint32_t slot : it->second)
                        if (watchBox(m_watches[slot]).overlaps(v)) m_waking.push_back(slot);
                }
        }
        // A box across several cells or views is collected more than once, and unique drops only
        // neighbours, hence the sort: [4, 2, 4] becomes [2, 4].
        std::sort(m_waking.begin(), m_waking.end());
        m_waking.erase(std::unique(m_waking.begin(), m_waking.end()), m_waking.end());
    }
    for (uint32_t slot : m_waking) {
        Watch& w = m_watches[slot];
        if (!w.live) continue;
        // Moved out before unwatchNearView clears it, and called last: the callback may register a
        // new watch, which can reuse this slot or reallocate m_watches and leave `w` dangling.
        std::function<void()> wake = std::move(w.wake);
        unwatchNearView((static_cast<uint64_t>(w.uses) << 32) | slot);
        if (wake) wake();
    }
}

void Renderer::add(VirtualCamera* v) { addOnce(m_rigs, v); }
void Renderer::remove(VirtualCamera* v) { std::erase(m_rigs, v); }

CanvasView Renderer::canvasView() const {
    Resolution2D s = screenSize();
    return CanvasView::fit(static_cast<float>(s.width), static_cast<float>(s.height));
}

// Each box is a camera's view expanded by its full width and height, so things count as near
// before they are seen. m_viewHalfSize takes the largest half per axis: views of 16 x 9 and 10 x
// 12 give (8, 6).
void Renderer::updateViewBoxes() {
    m_viewBoxes.clear();
    m_viewHalfSize = {};
    Resolution2D s = screenSize();
    for (Camera* c : m_cameras) {
        if (!c->isActiveAndEnabled()) continue;
        WorldView v = c->view(static_cast<float>(s.width), static_cast<float>(s.height));
        Aabb box = v.worldBox();
        m_viewBoxes.push_back(box.expanded(box.max - box.min));
        m_viewHalfSize = {std::max(m_viewHalfSize.x, 0.5f * (box.max.x - box.min.x)),
                          std::max(m_viewHalfSize.y, 0.5f * (box.max.y - box.min.y))};
    }
    m_viewsKnown = true;
}

// Says yes while the views are unknown or no camera is active, so that nothing is taken for far
// away on a guess.
bool Renderer::nearView(const Aabb& box) const {
    if (!m_viewsKnown || m_viewBoxes.empty()) return true;
    for (const Aabb& v : m_viewBoxes)
        if (v.overlaps(box)) return true;
    return false;
}

// The order matters: the rigs move the cameras before the view boxes are taken, and queueMoved
// puts the watches in their new cells before wakeNearViews searches them.
void Renderer::lateFrame() {
    VirtualCamera::driveCameras(m_rigs, m_runtime.clock().deltaTime());
    // Also with drawing off: the list of moved objects must not grow without end. The grid
    // itself is brought up to date only when a camera looks (a run that draws nothing, or
    // objects made and gone between two looks, cost it no work).
    queueMoved();
    updateViewBoxes();
    wakeNearViews();
    Resolution2D s = screenSize();
    Vec2 scale = m_backend->pointerScale();
    Vec2 p = m_runtime.input().pointerPosition();
    if (ScreenOverlay* ui = overlay())
        ui->routePointer(m_runtime.input(), {p.x * scale.x, p.y * scale.y}, static_cast<float>(s.width),
                         static_cast<float>(s.height));
    // The screenshot key, unless the game has bound the action to others.
    const Input& in = m_runtime.input();
    if (in.binding("screenshot") ? in.actionDown("screenshot") : in.keyDown(Key::F12)) {
        std::filesystem::path dir =
            m_shotDir.empty() ? m_runtime.dataDirectory() / "screenshots" : std::filesystem::path(m_shotDir);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::time_t now = std::time(nullptr);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        // Only names the shot; render reads the frame. The frame count keeps apart two shots taken
        // within one second.
        m_pendingShot =
            (dir / ("seedling-" + std::string(stamp) + "-" + std::to_string(m_runtime.clock().frameCount()) + ".png"))
                .string();
    }
}

void Renderer::drawCamera(Camera& camera, Resolution2D screen) {
    // Comes before the view is computed, because a handler may move the camera or switch it off.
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
    indexPending();
    // Near the view, bounds are asked afresh: a sway or a pulse there shows at once.
    gatherNear(seen.expanded((seen.max - seen.min) * 0.5f), m_near);
    m_stats.asked += static_cast<int>(m_near.size());
    for (Drawable* d : m_near) {
        Aabb bounds;
        const bool bounded = d->worldBounds(bounds);
        // Grown out of its cells without moving (a new outline, a sway): listed again.
        if (bounded && d->m_everySlot < 0 &&
            (cellOf(bounds.min.x, kCellSize) < d->m_cells[0] || cellOf(bounds.min.y, kCellSize) < d->m_cells[1] ||
             cellOf(bounds.max.x, kCellSize) > d->m_cells[2] || cellOf(bounds.max.y, kCellSize) > d->m_cells[3]))
            index(d);
        // Bit n lets layer n through: a mask of 5 (binary 101) draws layers 0 and 2. The & 31
        // keeps the shift in range and folds layer 33 onto bit 1.
        if (!((camera.cullingMask >> (d->object().layer() & 31)) & 1u)) continue;
        if (bounded && !bounds.overlaps(seen)) continue;
        m_sorted.push_back({d, d->sortingOrder, d->object().position().z, d->m_registration});
    }
    // Includes drawables the grid never offered and those the mask hid: with 100 registered and 12
    // sorted, this camera adds 88.
    m_stats.culled += static_cast<int>(m_drawables.size() - m_sorted.size());
    m_near.clear();
    // Sorting order first, then farther (larger z) first, then registration order.
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Entry& a, const Entry& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.z != b.z) return a.z > b.z;
        return a.registration < b.registration;
    });
    // Drawing one may remove another, whose entry `remove` then sets to null, so each is read only
    // when its turn comes.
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
    // Counts the indexing since the previous frame began drawing; what this frame's cameras index
    // shows up in the next one.
    m_stats.listed = std::exchange(m_listed, 0);
    Resolution2D screen = screenSize();
    Painter painter(sdl, m_backend->directSurface());
    painter.setClip(nullptr);
    std::vector<Camera*> cams;
    for (Camera* c : m_cameras)
        if (c->isActiveAndEnabled()) cams.push_back(c);
    // Cameras with a higher depth draw later, over the others; a stable sort keeps equal ones in
    // the order they were added.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // The black under the cameras shows as bars; skip it when the first camera covers all.
    float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    // A camera with onPreRender handlers doesn't count as covering, since a handler could still
    // switch it off or change its view.
    bool covered = !cams.empty() && cams[0]->clearFlags == CameraClear::SolidColor &&
                   cams[0]->pixelRect(sw, sh) == RectF{0, 0, sw, sh} && cams[0]->onPreRender.empty();
    if (!covered) painter.clear(Color::black());
    // A handler or a draw may destroy a camera whose turn is still to come; its Ref then gives
    // null where a plain pointer would dangle.
    std::vector<Ref<Camera>> refs(cams.begin(), cams.end());
    for (auto& c : refs)
        if (Camera* cam = c.get()) drawCamera(*cam, screen);
    if (ScreenOverlay* ui = overlay()) ui->drawOverlay(painter, sw, sh);
}

// A pending shot gets its frame even with drawing off. It is read before present, after which SDL
// leaves the back buffer's contents undefined.
void Renderer::render() {
    if (!m_drawing && m_pendingShot.empty()) return;
    drawFrame();
    if (!m_pendingShot.empty()) {
        shootLastFrame(m_pendingShot);
        m_pendingShot.clear();
    }
    m_backend->present();
}

// Draws a new frame without presenting it and returns only when the file is written or has failed,
// unlike the screenshot key's background task.
Status Renderer::saveScreenshot(const std::string& file) {
    drawFrame();
    PixelBuffer px;
    const Status saved =
        capture(px) ? px.savePng(file) : Error{std::string("cannot read the frame: ") + SDL_GetError()};
    if (saved) log::info("screenshot: " + file);
    else log::error("screenshot: " + saved.error());
    return saved;
}

}  // namespace engine
