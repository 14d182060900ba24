/*
 * Flattens the active canvases into one list of widget nodes in draw order, and uses that list
 * both for drawing and for finding what lies under the pointer. The layout step rebuilds nodes and
 * views from nothing, and routing and drawing each begin with it, so a node pointer is good only
 * until the next layout. Drawing runs forwards through the list and hit testing backwards, so what
 * is painted last is hit first. Between frames only the hovered and pressed widgets and the
 * pressed list option are remembered.
 */
#include "engine/ui/ui_layer.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/render/painter.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

namespace engine {
namespace {

// Rectangles that do not meet give size 0, not a negative one: spans 0 to 10 and 20 to 30 give x0
// = 20, x1 = 10 and width 0.
RectF intersect(const RectF& a, const RectF& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Appends the object's widgets, then its children's, depth first. The clip is passed by value, so
// narrowing it affects this subtree and not the siblings.
void collect(SceneObject& o, const RectF& parentRect, int canvas, bool isRoot, bool clipped, RectF clip,
             std::vector<UiNode>& out) {
    if (!o.activeInHierarchy() || o.isDestroying()) return;
    // The root is exempt, or a canvas with overrideSorting would be skipped in its own pass too.
    if (!isRoot)
        if (auto* own = o.getComponent<Canvas>(); own && own->overrideSorting && own->enabled())
            return;  // drawn on its own
    // A canvas inside a canvas is part of the outer one's drawing.
    RectF rect = parentRect;
    // A root canvas fills its design size whatever its own RectTransform says; the transform is
    // only told the result.
    if (!isRoot)
        if (auto* rt = o.getComponent<RectTransform>()) rect = rt->layout(parentRect);
    if (auto* rt = o.getComponent<RectTransform>()) rt->setRect(rect);
    // Positions rather than pointers mark this object's nodes, since the vector may reallocate
    // while the children are added.
    size_t first = out.size();
    for (auto& c : o.components())
        if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled() && !w->isDestroying()) {
            RectF own;
            if (w->clipsTo(own)) {
                clip = clipped ? intersect(clip, own) : own;
                clipped = true;
            }
            out.push_back(UiNode{w, rect, canvas, false, {}, false});
        }
    size_t last = out.size();
    // Applied after the loop, so a clipping component also limits widgets that come before it on
    // the same object.
    for (size_t i = first; i < last; ++i) {
        out[i].clipped = clipped;
        out[i].clip = clip;
    }
    for (auto& ch : o.children()) collect(*ch, rect, canvas, false, clipped, clip, out);
    // The second entry follows all the children's nodes, which puts it on top of them. Hit testing
    // and nodeOf pass over such entries.
    for (size_t i = first; i < last; ++i)
        if (out[i].widget->drawsOverChildren()) {
            UiNode again = out[i];
            again.over = true;
            out.push_back(again);
        }
}

// Climbs from the widget hit to the nearest active Selectable, so a press on a picture inside a
// button reaches the button. The object holding the canvas is still searched before the climb
// ends.
Selectable* selectableFor(Widget* w) {
    for (SceneObject* o = &w->object(); o; o = o->parent()) {
        for (auto& c : o->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->isActiveAndEnabled()) return s;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace

UiLayer::UiLayer(Runtime& runtime, FontDef fonts) : m_text(std::make_unique<TextRenderer>(std::move(fonts))) {
    for (Canvas* c : runtime.findAll<Canvas>())
        if (c->isActiveAndEnabled()) add(c);
}

UiLayer::~UiLayer() = default;

void UiLayer::drawOverlay(Painter& painter, float screenWidth, float screenHeight) {
    // Cached text textures belong to one SDL renderer, so they must go before anything is drawn
    // with another.
    if (painter.sdl() != m_lastSdl) {
        m_text->dropTextures();
        m_lastSdl = painter.sdl();
    }
    draw(painter, screenWidth, screenHeight);
}

void UiLayer::add(Canvas* c) {
    if (std::find(m_canvases.begin(), m_canvases.end(), c) == m_canvases.end()) m_canvases.push_back(c);
}

void UiLayer::remove(Canvas* c) { std::erase(m_canvases, c); }

void UiLayer::layout(float sw, float sh) {
    m_nodes.clear();
    m_views.clear();
    std::vector<Canvas*> order;
    for (Canvas* c : m_canvases) {
        SceneObject* parent = c->object().parent();
        // A nested canvas without its own sorting is collected with the outer one; listing it here
        // would draw it twice. The search begins at the parent so that the canvas does not find
        // itself.
        if (parent && parent->getComponentInParent<Canvas>() && !c->overrideSorting) continue;
        if (c->isActiveAndEnabled()) order.push_back(c);
    }
    // Stable, so canvases of equal order keep their place in m_canvases: orders 0, 5, 0 draw as
    // first, third, second.
    std::stable_sort(order.begin(), order.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : order) {
        // Read before the push, so it is the index of the view added next, which each node of this
        // canvas stores.
        int index = static_cast<int>(m_views.size());
        m_views.push_back(CanvasView::fit(sw, sh, c->designSize.x, c->designSize.y));
        collect(c->object(), {0, 0, c->designSize.x, c->designSize.y}, index, true, false, {}, m_nodes);
    }
}

UiLayer::Hit UiLayer::hitTest(Vec2 screen) const {
    Hit hit;
    // An open dropdown list lies over everything.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        auto* d = dynamic_cast<Dropdown*>(it->widget);
        if (!d || !d->expanded) continue;
        int i = d->optionAt(it->rect, m_views[static_cast<size_t>(it->canvas)].toDesign(screen));
        if (i >= 0) {
            hit.list = d;
            hit.option = i;
            hit.widget = d;
            hit.selectable = d;
            hit.node = &*it;
            return hit;
        }
    }
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        if (it->over || !it->widget->takesPointer()) continue;
        // Each canvas has its own scale, so the point is mapped anew for each node.
        Vec2 p = m_views[static_cast<size_t>(it->canvas)].toDesign(screen);
        if (!it->rect.contains(p) || (it->clipped && !it->clip.contains(p))) continue;
        hit.widget = it->widget;
        // May be null while widget is set: a plain blocking picture swallows the press without
        // reacting to it.
        hit.selectable = selectableFor(it->widget);
        hit.node = &*it;
        return hit;
    }
    return hit;
}

Widget* UiLayer::widgetAt(Vec2 screen) const { return hitTest(screen).widget; }

const UiNode* UiLayer::nodeOf(const Selectable* s) const {
    for (auto& n : m_nodes)
        if (n.widget == s && !n.over) return &n;
    return nullptr;
}

void UiLayer::route(const Input& input, Vec2 screen, float sw, float sh) {
    layout(sw, sh);
    Hit hit = hitTest(screen);
    auto eventFor = [&](Selectable* s) {
        PointerEvent e;
        // Without a node in this layout the event keeps its default position and rectangle.
        if (const UiNode* n = nodeOf(s)) {
            e.rect = n->rect;
            e.position = m_views[static_cast<size_t>(n->canvas)].toDesign(screen);
        }
        return e;
    };

    Selectable* hover = hit.selectable;
    if (m_hovered.get() != hover) {
        if (auto* old = m_hovered.get()) old->m_hovered = false;
        m_hovered = hover;
    }
    // Set on each call, not just on a change: onDisable clears the flag, and a widget switched off
    // and on between two calls would otherwise stay unhovered.
    if (hover) hover->m_hovered = true;

    if (input.pointerDown()) {
        // A press anywhere but on an open dropdown closes it.
        for (auto& n : m_nodes)
            if (auto* d = dynamic_cast<Dropdown*>(n.widget); d && d->expanded && d != hit.selectable)
                d->expanded = false;
        // A press on a list is kept apart from m_pressed, so the dropdown itself gets no down, up
        // or click from it.
        if (hit.list) {
            m_listPress = hit.list;
            m_listOption = hit.option;
        } else if (hit.selectable && hit.selectable->interactable) {
            m_pressed = hit.selectable;
            hit.selectable->m_pressed = true;
            hit.selectable->onPointerDown(eventFor(hit.selectable));
        }
    } else if (input.pointerHeld()) {
        // Drags go to the widget that was pressed, even when the pointer has left it.
        if (Selectable* p = m_pressed.get(); p && p->isActiveAndEnabled()) p->onPointerDrag(eventFor(p));
    }

    // Not an else branch: a press and release within one frame must both be handled.
    if (input.pointerUp()) {
        if (Dropdown* d = m_listPress.get()) {
            // Pressing option 2 and releasing on 3 chooses nothing and leaves the list open.
            if (hit.list == d && hit.option == m_listOption && d->isActiveAndEnabled()) {
                d->expanded = false;
                d->setValue(hit.option);
            }
            m_listPress.reset();
            m_listOption = -1;
        }
        if (Selectable* p = m_pressed.get()) {
            // The press is cleared before the callbacks, so they already see the widget as
            // released.
            p->m_pressed = false;
            m_pressed.reset();
            if (p->isActiveAndEnabled()) {
                PointerEvent e = eventFor(p);
                p->onPointerUp(e);
                // Tested again because onPointerUp may have just disabled the widget.
                if (hit.selectable == p && !hit.list && p->isActiveAndEnabled() && p->interactable)
                    p->onPointerClick(e);
            }
        }
    }
}

void UiLayer::draw(Painter& painter, float sw, float sh) {
    layout(sw, sh);
    bool clipping = false;
    RectF clip;
    for (auto& n : m_nodes) {
        const CanvasView& view = m_views[static_cast<size_t>(n.canvas)];
        if (n.clipped) {
            // Wholly outside its clip: nothing of it would show.
            if (n.rect.x >= n.clip.x + n.clip.w || n.rect.x + n.rect.w <= n.clip.x || n.rect.y >= n.clip.y + n.clip.h ||
                n.rect.y + n.rect.h <= n.clip.y)
                continue;
            RectF px = view.toScreen(n.clip);
            // The painter's clip changes only when the pixel rectangle differs from the one in
            // force.
            if (!clipping || !(px == clip)) {
                // Skips before touching the painter, so clip goes on matching what the painter has
                // set.
                if (px.w <= 0 || px.h <= 0) continue;  // clipped away entirely
                painter.setClip(&px);
                clip = px;
                clipping = true;
            }
        } else if (clipping) {
            painter.setClip(nullptr);
            clipping = false;
        }
        UiDrawContext ctx{painter, *m_text, view};
        if (n.over) n.widget->drawOverChildren(ctx, n.rect);
        else n.widget->drawWidget(ctx, n.rect);
    }
    // Lifted before the lists are drawn, which may extend past any clip, and so that none is left
    // on the painter.
    if (clipping) painter.setClip(nullptr);
    for (auto& n : m_nodes)
        if (auto* d = dynamic_cast<Dropdown*>(n.widget); d && d->expanded) {
            UiDrawContext ctx{painter, *m_text, m_views[static_cast<size_t>(n.canvas)]};
            d->drawList(ctx, n.rect);
        }
    // Comes after the lists, which are the last to use the text renderer in this pass.
    m_text->endFrame();
}

}  // namespace engine
