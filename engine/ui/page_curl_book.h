#pragma once
// A book on the canvas: two page images side by side (left and right of the spine) and a
// leaf that turns over them, dragged by a page corner or turned by the Left/Right keys.
//
// The control keeps the current page p (the right-hand page; the left one is p - 1) and a
// page count. It never draws page content itself: each page image is a scene object that
// carries a PageContent (or holds one inside it), and the control asks it for a page index at fixed moments:
//
//   refresh (start, refresh(), after a turn completes or falls back):  left p - 1, right p
//   a right turn starts (only while p + 1 < pageCount): right image p + 2 (revealed underneath),
//                                                    leaf front p, leaf back p + 1
//   a left turn starts (only while p >= 2):          left image p - 3 (revealed underneath),
//                                                    leaf front p - 1, leaf back p - 2
//
// Before each call the image gets the plain background of its side (the look of the
// `leftBackground` or `rightBackground` image). An index outside the content's pages is
// still passed on: the content shows an empty page for it.
//
// The turning leaf is two more page images of its own (`leafFront`, `leafBack`), shown only
// while a turn is under way, so its two faces are real pages (with their own content
// objects) rather than pictures of pages. The fold runs vertically through the point midway
// between the leaf's outer edge (which follows the dragged corner) and the page's outer
// edge. Each part of the spread is drawn once, clipped by rectangles (ClipArea): the page
// underneath beyond the fold, the leaf's front between the spine and the leaf's edge, and
// its back (the page that will lie on the other side) between that edge and the fold. So
// every page is drawn upright and readable, and a turn costs no more than a still spread. The curl is shading laid over
// the pages (drawsOverChildren): a darkening towards the fold on the leaf's back, the shadow the leaf throws on the
// page underneath, a thin crease, a narrow strip of plain paper just before the fold (where the
// leaf bends out of sight, so the print of the back and of the page beyond never meet), and a
// lifted corner that follows the pointer's height. The back's paper is a shade darker while it turns.
//
// A press within `cornerSize` of an outer corner (top or bottom) of a page starts a drag;
// releasing with the leaf's edge past the spine completes the turn (p changes by 2),
// otherwise the leaf falls back. Both, and the key turns, are animated on unscaled time: the
// book is read while the game is paused. `spineCrossed` is raised each time the dragged
// point's horizontal position, measured from the spine, changes sign between two updates
// (and once as a key turn's leaf passes the spine), for the page-turn sound.

#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/signal.h"
#include "engine/ui/image.h"
#include "engine/ui/widget.h"

namespace engine {

class Image;
class RectTransform;

// What a page image shows: the page `index`, or an empty page for an index it does not have.
class PageContent {
public:
    virtual ~PageContent() = default;
    virtual void showPage(int index) = 0;
};

// Clips its object's drawing and pointer (and everything under it) to `area` while `on`.
class ClipArea : public Widget {
public:
    bool on = false;
    RectF area;  // design pixels
    bool clipsTo(RectF& clip) const override {
        if (on) clip = area;
        return on;
    }
};

enum class PageSide { Left, Right };

class PageCurlBook : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (page_curl_book.cpp).
    static void fields(Fields<PageCurlBook>& f);

    Ref<SceneObject> leftPage, rightPage;  // the spread's page images
    Ref<SceneObject> leafFront, leafBack;  // the turning leaf's two faces
    Ref<Image> leftBackground, rightBackground;
    int pageCount = 0;
    int page = 0;               // p: the right-hand page of the spread shown
    float cornerSize = 110;     // design pixels around a corner where a press grabs the leaf
    float turnSeconds = 0.45f;  // a whole turn's animation, real seconds
    Color shadeColor{0.16f, 0.11f, 0.05f, 1};
    bool keys = true;  // Left/Right turn the pages

    Signal<> spineCrossed;

    // Shows the spread of the current page on both images.
    void refresh();
    // Starts a turn by the corner at `at` (design pixels) of that side's page; false when no
    // turn may start (busy, at the first or last spread).
    bool beginDrag(PageSide side, Vec2 at);
    // Moves the dragged corner to `at`.
    void dragTo(Vec2 at);
    // Lets go: completes the turn when the leaf's edge is past the spine, else falls back.
    void release();
    // An animated turn to the next (Right) or previous (Left) spread, as the arrow keys do.
    bool turn(PageSide side);

    bool dragging() const { return m_state == State::Dragging; }
    bool busy() const { return m_state != State::Idle; }
    PageSide turningSide() const { return m_side; }
    // The leaf's outer edge, in design pixels (x); meaningful while busy.
    float leafEdge() const { return m_edge; }
    float spineX() const;

    bool drawsOverChildren() const override { return true; }
    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    void drawOverChildren(UiDrawContext& ctx, const RectF& rect) override;
    bool takesPointer() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

    void onStart() override;
    void onFrame() override;
    // Hidden mid-turn: the leaf lands at once where it was going (a drag falls back).
    void onDisable() override;

private:
    enum class State { Idle, Dragging, Settling, KeyTurn };
    struct Pages {
        RectF left, right;
    };
    Pages pages() const;
    void show(SceneObject* image, PageSide background, int index);
    void placeLeaf();
    void finish(bool completed);
    void hideLeaf();
    float restEdge() const;  // where the leaf lies before the turn
    float doneEdge() const;  // where it lies once turned

    State m_state = State::Idle;
    PageSide m_side = PageSide::Right;
    float m_edge = 0;      // leaf's outer edge x, design pixels
    float m_target = 0;    // settling towards this edge
    float m_cornerY = 0;   // the grabbed corner's height
    float m_pointerY = 0;  // the dragged point's height
    bool m_complete = false;
    int m_sideOfSpine = 0;  // sign of the dragged point from the spine at the last update
};

}  // namespace engine
