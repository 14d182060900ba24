// The keyboard and gamepad focus of the widgets' layer (see ui_layer.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/render/painter.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_layer.h"
#include "engine/ui/widget.h"

namespace engine {
namespace {

Vec2 centre(const RectF& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// A widget that blocks the pointer over (nearly) its whole canvas: what lies below it is out
// of reach while it is up.
bool isBackdrop(const UiNode& n, float canvasW, float canvasH) {
    // Only the area counts, not the position: on a 1920 x 1080 canvas the limit is 1,866,240, so a
    // panel of 1800 x 1040 is a backdrop and one of 1800 x 1000 is not. A Selectable is excluded
    // because it can take the focus itself.
    if (n.over || !n.widget->takesPointer() || dynamic_cast<Selectable*>(n.widget)) return false;
    return n.rect.w * n.rect.h >= 0.9f * canvasW * canvasH;
}

}  // namespace

std::vector<Selectable*> UiLayer::focusables() const {
    std::vector<Selectable*> out;
    // Walks from the topmost node down, so that a backdrop ends the search and hides everything
    // drawn before it, lower canvases included.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        const Vec2 design = m_designs[static_cast<size_t>(it->canvas)];
        if (isBackdrop(*it, design.x, design.y)) break;
        auto* s = dynamic_cast<Selectable*>(it->widget);
        if (!s || it->over || !s->navigable || !s->interactable || !s->isActiveAndEnabled()) continue;
        // Nested clips that do not overlap leave a clip of zero size, so nothing of the widget can
        // show.
        if (it->clipped && (it->clip.w <= 0 || it->clip.h <= 0)) continue;
        out.push_back(s);
    }
    // Back to draw order, which makes list.front() in navigate the first widget in the hierarchy.
    std::reverse(out.begin(), out.end());
    return out;
}

// The focused dropdown is tested by itself first, as it may have no node in the last layout.
bool UiLayer::holdsBack() const {
    Dropdown* d = dynamic_cast<Dropdown*>(m_focus.get());
    if (d && d->expanded && d->isActiveAndEnabled()) return true;
    for (auto& n : m_nodes)
        if (auto* dd = dynamic_cast<Dropdown*>(n.widget); dd && dd->expanded) return true;
    return false;
}

// The highlighted option belongs to the old focus, so it is dropped on a change; setting the same
// widget again keeps it. Null clears the focus.
void UiLayer::setFocus(Selectable* s) {
    if (m_focus.get() == s) return;
    m_focus = s;
    m_listFocus = -1;
}

// Settles the focus first and only then acts on keys, with an open dropdown taking them before
// anything else. It works on the nodes of the latest layout and does not lay out by itself.
void UiLayer::navigate(const Input& in) {
    m_showFocus = in.lastDevice() != InputDevice::Pointer;
    std::vector<Selectable*> list = focusables();
    // An open dropdown keeps the focus while its list is up, wherever it is.
    auto* open = dynamic_cast<Dropdown*>(m_focus.get());
    // From here on, a non-null open means that the focused dropdown's list is really up.
    if (open && (!open->expanded || !open->isActiveAndEnabled())) open = nullptr;
    auto listed = [&](Selectable* s) { return s && std::find(list.begin(), list.end(), s) != list.end(); };
    if (!open && !listed(m_focus.get())) {
        // Back from a panel, the focus is where it was before the panel opened.
        if (m_focus) m_focusHistory.emplace_back(m_focus.get());
        // References whose widget is gone are dropped. At most one entry was added above, so
        // removing a single one is enough to hold the history at 8.
        std::erase_if(m_focusHistory, [](const Ref<Selectable>& r) { return !r; });
        if (m_focusHistory.size() > 8) m_focusHistory.erase(m_focusHistory.begin());
        // The hovered widget comes first, then the latest history entry that can be reached, then
        // the first in the list. Say A has the focus when a panel opens over it: A is stored and
        // the panel's button P gets the focus. On closing, P is stored, but it is no longer
        // listed, so the search moves back to A.
        Selectable* next = listed(m_hovered.get()) ? m_hovered.get() : nullptr;
        for (auto it = m_focusHistory.rbegin(); !next && it != m_focusHistory.rend(); ++it)
            if (listed(it->get())) next = it->get();
        if (!next && !list.empty()) next = list.front();
        setFocus(next);
    }
    // Hover moves the focus only while the pointer was the last device used; otherwise a resting
    // mouse would pull it back after each arrow key.
    if (Selectable* h = m_hovered.get();
        h && !open && in.lastDevice() == InputDevice::Pointer && std::find(list.begin(), list.end(), h) != list.end())
        setFocus(h);
    Selectable* f = m_focus.get();
    // Suspending stops the keys, not the choice of focus made above.
    if (!f || suspended) return;
    const UiNode* node = nodeOf(f);
    if (!node) return;

    if (open) {
        int count = static_cast<int>(open->options.size());
        // A list opened by a click has no highlight yet, so it starts at the current value.
        if (m_listFocus < 0) m_listFocus = open->value();
        // The highlight stops at the ends: with 4 options, Down at 3 stays at 3 and Up at 0 stays
        // at 0.
        if (in.navDown(NavDirection::Down)) m_listFocus = std::min(count - 1, m_listFocus + 1);
        if (in.navDown(NavDirection::Up)) m_listFocus = std::max(0, m_listFocus - 1);
        if (in.submitDown()) {
            // Closed before setValue, so anything that call sets off finds the list already shut.
            // Back closes it without touching the value.
            open->expanded = false;
            open->setValue(m_listFocus);
            m_listFocus = -1;
        } else if (in.backDown()) {
            open->expanded = false;
            m_listFocus = -1;
        }
        // Keeps the arrows from also moving the focus while a list is up.
        return;
    }
    m_listFocus = -1;

    if (auto* slider = dynamic_cast<Slider*>(f)) {
        // A slider from 0 to 50 moves by 5 a press, or by 1 with wholeNumbers.
        float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10.0f;
        if (in.navDown(NavDirection::Right)) slider->setValue(slider->value() + step);
        if (in.navDown(NavDirection::Left)) slider->setValue(slider->value() - step);
    }
    if (in.submitDown()) {
        if (auto* b = dynamic_cast<Button*>(f)) b->click();
        else if (auto* t = dynamic_cast<Toggle*>(f)) t->setIsOn(!t->isOn());
        else if (auto* d = dynamic_cast<Dropdown*>(f)) {
            // Closes the others first, so that only one list is up at a time.
            for (auto& n : m_nodes)
                if (auto* other = dynamic_cast<Dropdown*>(n.widget); other && other != d) other->expanded = false;
            d->expanded = true;
            m_listFocus = d->value();
        }
        // A handler may have changed the scene, so node and list are not used after it.
        return;
    }
    // Sliders and the book take Left and Right for themselves.
    bool horizontalTaken = dynamic_cast<Slider*>(f) || dynamic_cast<PageCurlBook*>(f);
    const NavDirection dirs[] = {NavDirection::Up, NavDirection::Down, NavDirection::Left, NavDirection::Right};
    for (NavDirection d : dirs) {
        if (!in.navDown(d)) continue;
        if (horizontalTaken && (d == NavDirection::Left || d == NavDirection::Right)) continue;
        Vec2 from = centre(node->rect);
        // Design y grows upwards, hence +1 for Up.
        Vec2 axis = d == NavDirection::Up     ? Vec2{0, 1}
                    : d == NavDirection::Down ? Vec2{0, -1}
                    : d == NavDirection::Left ? Vec2{-1, 0}
                                              : Vec2{1, 0};
        Selectable* best = nullptr;
        float bestScore = std::numeric_limits<float>::max();
        for (Selectable* s : list) {
            const UiNode* n = nodeOf(s);
            if (s == f || !n) continue;
            Vec2 to = centre(n->rect) - from;
            float along = to.x * axis.x + to.y * axis.y;
            // Drops widgets behind, and those level with this one to within a pixel.
            if (along <= 1) continue;
            float across = std::fabs(to.x * axis.y - to.y * axis.x);
            // A widget in line (its span across the move overlaps this one's) wins over any
            // that is only nearer: Left from the last of a row of buttons stays in the row.
            const RectF& a = node->rect;
            const RectF& b = n->rect;
            const bool inLine =
                axis.x != 0 ? (b.y < a.y + a.h && a.y < b.y + b.h) : (b.x < a.x + a.w && a.x < b.x + b.w);
            float score = (inLine ? 0.0f : 1e6f) + along + 2.5f * across;
            if (score < bestScore) {
                bestScore = score;
                best = s;
            }
        }
        // With no candidate the focus stays put; it does not wrap round.
        if (best) setFocus(best);
        break;
    }
}

void UiLayer::drawFocus(Painter& painter) {
    Selectable* f = m_focus.get();
    if (!m_showFocus || !f || !f->isActiveAndEnabled()) return;
    const UiNode* n = nodeOf(f);
    if (!n) return;
    RectF r = n->rect;
    auto* d = dynamic_cast<Dropdown*>(f);
    // With the list open, the ring goes round the highlighted option, not the box.
    if (d && d->expanded && m_listFocus >= 0) r = Dropdown::optionRect(r, m_listFocus);
    const CanvasView& view = m_views[static_cast<size_t>(n->canvas)];
    RectF px = view.toScreen(r);
    // The minimum keeps the ring visible on small screens: at scale 0.5 it is 3 wide, not 2, and
    // at scale 2 it is 8.
    float t = std::max(3.0f, 4.0f * view.scale);  // ring width in screen pixels
    float gap = std::max(2.0f, 3.0f * view.scale);
    RectF outer{px.x - gap - t, px.y - gap - t, px.w + 2 * (gap + t), px.h + 2 * (gap + t)};
    // A dark edge round a bright ring: visible on light paper and on the dark sky alike.
    Color dark{0.1f, 0.07f, 0.03f, 0.85f};
    auto ring = [&](RectF o, float w, Color c) {
        // The side bars stop short of the top and bottom ones, so no corner is painted twice; with
        // a translucent colour it would come out darker.
        painter.fillRect({o.x, o.y, o.w, w}, c);
        painter.fillRect({o.x, o.y + o.h - w, o.w, w}, c);
        painter.fillRect({o.x, o.y + w, w, o.h - 2 * w}, c);
        painter.fillRect({o.x + o.w - w, o.y + w, w, o.h - 2 * w}, c);
    };
    ring({outer.x - 1.5f, outer.y - 1.5f, outer.w + 3, outer.h + 3}, 1.5f, dark);
    ring(outer, t, focusColor);
    // The inner edge is 1.5 wide and the gap at least 2, so it stays clear of the widget.
    ring({outer.x + t, outer.y + t, outer.w - 2 * t, outer.h - 2 * t}, 1.5f, dark);
}

}  // namespace engine
