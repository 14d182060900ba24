#include "engine/ui/page_curl_book.h"

#include <algorithm>
#include <cmath>

#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/render/painter.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// The image's own content, or the first inside it (a content object may fill the image).
PageContent* contentOf(SceneObject* o) {
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (auto* p = dynamic_cast<PageContent*>(c.get()); p && !c->isDestroying()) return p;
    for (auto& child : o->children())
        if (PageContent* p = contentOf(child.get())) return p;
    return nullptr;
}

// The leaf's back, turned from the light, is a shade darker than a page lying flat.
constexpr Color kBackTone{0.95f, 0.94f, 0.92f, 1};

int sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

Color faded(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// A shadow across `area` (design pixels) fading from `strength` at its `darkLeft` side to
// nothing at the other, in bands about three screen pixels wide that share their edges
// exactly: each pixel is blended once, no seam twice, and no step in it is visible.
void gradient(UiDrawContext& ctx, RectF area, bool darkLeft, Color color, float strength) {
    if (area.w <= 0.5f || strength <= 0) return;
    RectF px = ctx.view.toScreen(area);
    int bands = std::clamp(static_cast<int>(px.w / 3), 1, 32);
    auto edge = [&](int i) { return px.x + px.w * static_cast<float>(i) / static_cast<float>(bands); };
    for (int i = 0; i < bands; ++i) {
        int k = darkLeft ? i : bands - 1 - i;  // k = 0 is the dark side
        float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(bands);
        float a = strength * (1 - t) * (1 - t);
        float x0 = edge(i), x1 = i + 1 == bands ? px.x + px.w : edge(i + 1);
        ctx.painter.fillRect({x0, px.y, x1 - x0, px.h}, faded(color, a * ctx.alpha));
    }
}

}  // namespace

void PageCurlBook::fields(Fields<PageCurlBook>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.field("leftPage", &PageCurlBook::leftPage)
        .field("rightPage", &PageCurlBook::rightPage)
        .field("leafFront", &PageCurlBook::leafFront)
        .field("leafBack", &PageCurlBook::leafBack)
        .field("leftBackground", &PageCurlBook::leftBackground)
        .field("rightBackground", &PageCurlBook::rightBackground)
        .field("pageCount", &PageCurlBook::pageCount, Range{0, 100000})
        .field("page", &PageCurlBook::page, Range{0, 100000})
        .field("cornerSize", &PageCurlBook::cornerSize, Range{1, 2000})
        .field("turnSeconds", &PageCurlBook::turnSeconds, Range{0.01, 10})
        .field("shadeColor", &PageCurlBook::shadeColor)
        .field("keys", &PageCurlBook::keys);
}

PageCurlBook::Pages PageCurlBook::pages() const {
    Pages p;
    auto rectOf = [](const Ref<SceneObject>& o) {
        const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
        return rt ? rt->rect() : RectF{};
    };
    p.left = rectOf(leftPage);
    p.right = rectOf(rightPage);
    return p;
}

float PageCurlBook::spineX() const {
    Pages p = pages();
    return (p.left.x + p.left.w + p.right.x) * 0.5f;
}

float PageCurlBook::restEdge() const {
    Pages p = pages();
    return m_side == PageSide::Right ? p.right.x + p.right.w : p.left.x;
}

float PageCurlBook::doneEdge() const {
    Pages p = pages();
    return m_side == PageSide::Right ? p.left.x : p.right.x + p.right.w;
}

void PageCurlBook::show(SceneObject* image, PageSide background, int index) {
    if (!image) return;
    const Image* look = (background == PageSide::Left ? leftBackground : rightBackground).get();
    if (auto* target = image->getComponent<Image>(); target && look) {
        target->color = look->color;
        target->shape = look->shape;
        target->cornerRadius = look->cornerRadius;
        target->parts = look->parts;
    }
    if (PageContent* content = contentOf(image)) content->showPage(index);
}

void PageCurlBook::hideLeaf() {
    if (SceneObject* o = leafFront.get()) o->setActive(false);
    if (SceneObject* o = leafBack.get()) o->setActive(false);
    for (SceneObject* o : {leftPage.get(), rightPage.get()})
        if (auto* c = o ? o->getComponent<ClipArea>() : nullptr) c->on = false;
}

void PageCurlBook::refresh() {
    show(leftPage.get(), PageSide::Left, page - 1);
    show(rightPage.get(), PageSide::Right, page);
}

void PageCurlBook::onStart() {
    for (SceneObject* o : {leafFront.get(), leafBack.get()})
        if (o && !o->getComponent<RectTransform>()) o->addComponent<RectTransform>();
    for (SceneObject* o : {leftPage.get(), rightPage.get(), leafFront.get(), leafBack.get()})
        if (o && !o->getComponent<ClipArea>()) o->addComponent<ClipArea>();
    if (!busy()) {
        hideLeaf();
        refresh();
    }
}

bool PageCurlBook::beginDrag(PageSide side, Vec2 at) {
    if (busy()) return false;
    if (side == PageSide::Right ? page >= pageCount : page < 1) return false;
    m_side = side;
    m_state = State::Dragging;
    m_complete = false;
    // The leaf's two faces first: they must exist before the image underneath changes.
    for (SceneObject* o : {leafFront.get(), leafBack.get()})
        if (o) o->setActive(true);
    if (side == PageSide::Right) {
        show(rightPage.get(), PageSide::Right, page + 2);
        show(leafFront.get(), PageSide::Right, page);
        show(leafBack.get(), PageSide::Left, page + 1);
    } else {
        show(leftPage.get(), PageSide::Left, page - 3);
        show(leafFront.get(), PageSide::Left, page - 1);
        show(leafBack.get(), PageSide::Right, page - 2);
    }
    if (auto* look = leafBack ? leafBack->getComponent<Image>() : nullptr) look->color = look->color * kBackTone;
    Pages p = pages();
    m_edge = restEdge();
    m_cornerY = at.y < p.right.y + p.right.h * 0.5f ? p.right.y : p.right.y + p.right.h;
    m_pointerY = at.y;
    m_sideOfSpine = side == PageSide::Right ? 1 : -1;
    placeLeaf();
    return true;
}

void PageCurlBook::dragTo(Vec2 at) {
    if (m_state != State::Dragging) return;
    Pages p = pages();
    m_edge = std::clamp(at.x, p.left.x, p.right.x + p.right.w);
    m_pointerY = std::clamp(at.y, p.right.y, p.right.y + p.right.h);
    int s = sign(at.x - spineX());
    if (s != 0 && s != m_sideOfSpine) {
        m_sideOfSpine = s;
        spineCrossed.emit();
    }
    placeLeaf();
}

void PageCurlBook::release() {
    if (m_state != State::Dragging) return;
    float spine = spineX();
    m_complete = m_side == PageSide::Right ? m_edge < spine : m_edge > spine;
    m_target = m_complete ? doneEdge() : restEdge();
    m_state = State::Settling;
}

bool PageCurlBook::turn(PageSide side) {
    Pages p = pages();
    Vec2 corner{side == PageSide::Right ? p.right.x + p.right.w : p.left.x, p.right.y};
    if (!beginDrag(side, corner)) return false;
    m_state = State::KeyTurn;
    m_complete = true;
    m_target = doneEdge();
    return true;
}

void PageCurlBook::finish(bool completed) {
    if (completed) page += m_side == PageSide::Right ? 2 : -2;
    m_state = State::Idle;
    hideLeaf();
    refresh();
}

void PageCurlBook::onFrame() {
    if (m_state == State::Idle) {
        if (!keys) return;
        const Input& in = runtime().input();
        if (in.keyDown(Key::Right)) turn(PageSide::Right);
        else if (in.keyDown(Key::Left)) turn(PageSide::Left);
        return;
    }
    if (m_state == State::Dragging) return;
    Pages p = pages();
    float travel = p.right.x + p.right.w - p.left.x;
    float step = travel / std::max(turnSeconds, 0.01f) * runtime().clock().unscaledDeltaTime();
    float before = m_edge;
    if (m_edge < m_target) m_edge = std::min(m_target, m_edge + step);
    else m_edge = std::max(m_target, m_edge - step);
    float spine = spineX();
    if (m_state == State::KeyTurn && sign(before - spine) != sign(m_edge - spine) && sign(m_edge - spine) != 0)
        spineCrossed.emit();
    // The lifted corner settles back down as the leaf lands.
    m_pointerY += (m_cornerY - m_pointerY) * std::min(1.0f, 10 * runtime().clock().unscaledDeltaTime());
    if (m_edge == m_target) finish(m_complete);
    else placeLeaf();
}

void PageCurlBook::onDisable() {
    Selectable::onDisable();
    if (!busy()) return;
    if (m_state == State::Dragging) m_complete = false;
    finish(m_complete);
}

void PageCurlBook::placeLeaf() {
    Pages p = pages();
    const RectTransform* own = getComponent<RectTransform>();
    RectF book = own ? own->rect() : RectF{};
    float w = p.right.w, h = p.right.h;
    float e = m_edge;
    // Each part of the spread is drawn once: the page underneath beyond the fold, the
    // leaf's front between the spine and its edge, its back between its edge and the fold.
    RectF front, back, frontClip, backClip, underClip;
    SceneObject* under = nullptr;
    if (m_side == PageSide::Right) {
        float spine = p.right.x, outer = p.right.x + p.right.w;
        float fold = (e + outer) * 0.5f;
        front = p.right;
        frontClip = {spine, p.right.y, std::max(0.0f, e - spine), h};
        back = {e, p.right.y, w, h};
        backClip = {e, p.right.y, std::max(0.0f, fold - e), h};
        underClip = {fold, p.right.y, std::max(0.0f, outer - fold), h};
        under = rightPage.get();
    } else {
        float spine = p.left.x + p.left.w, outer = p.left.x;
        float fold = (outer + e) * 0.5f;
        front = p.left;
        frontClip = {e, p.left.y, std::max(0.0f, spine - e), h};
        back = {e - w, p.left.y, w, h};
        backClip = {fold, p.left.y, std::max(0.0f, e - fold), h};
        underClip = {outer, p.left.y, std::max(0.0f, fold - outer), h};
        under = leftPage.get();
    }
    if (auto* c = under ? under->getComponent<ClipArea>() : nullptr) {
        c->on = true;
        c->area = underClip;
    }
    auto place = [&](SceneObject* o, const RectF& r, const RectF& clip) {
        if (!o) return;
        if (auto* rt = o->getComponent<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->pivot = {0, 0};
            rt->position = {r.x - book.x, r.y - book.y};
            rt->size = {r.w, r.h};
        }
        if (auto* c = o->getComponent<ClipArea>()) {
            c->on = true;
            c->area = clip;
        }
    };
    place(leafFront.get(), front, frontClip);
    place(leafBack.get(), back, backClip);
}

void PageCurlBook::onPointerDown(const PointerEvent& e) {
    Pages p = pages();
    auto near = [&](float x, const RectF& r) {
        return std::abs(e.position.x - x) <= cornerSize &&
               (std::abs(e.position.y - r.y) <= cornerSize || std::abs(e.position.y - (r.y + r.h)) <= cornerSize);
    };
    if (near(p.right.x + p.right.w, p.right)) beginDrag(PageSide::Right, e.position);
    else if (near(p.left.x, p.left)) beginDrag(PageSide::Left, e.position);
}

void PageCurlBook::onPointerDrag(const PointerEvent& e) { dragTo(e.position); }

void PageCurlBook::onPointerUp(const PointerEvent& e) {
    dragTo(e.position);
    release();
}

void PageCurlBook::drawWidget(UiDrawContext&, const RectF&) {}

void PageCurlBook::drawOverChildren(UiDrawContext& ctx, const RectF&) {
    if (!busy()) return;
    Pages p = pages();
    float e = m_edge;
    bool right = m_side == PageSide::Right;
    float outer = right ? p.right.x + p.right.w : p.left.x;
    float fold = (e + outer) * 0.5f;
    float flap = std::abs(fold - e);
    if (flap < 0.5f) return;
    float y = p.right.y, h = p.right.h;
    // The page underneath lies in the leaf's shadow, darkest right at the fold: it parts the
    // leaf's back from the page beyond, whose lines would otherwise seem to run on.
    float under = std::min(flap * 0.6f, 90.0f);
    gradient(ctx, right ? RectF{fold, y, under, h} : RectF{fold - under, y, under, h}, right, shadeColor, 0.6f);
    // The leaf's back faces away from the light (its paper is toned down as the turn starts),
    // the more so where it curls down into the fold.
    // Paper does not fold sharp: next to the fold it bends down out of sight, so the back's
    // print stops a little short of it and the lines of the two pages never meet.
    float bend = std::min(flap * 0.12f, 16.0f);
    const Image* backLook = (right ? leftBackground : rightBackground).get();
    Color backPaper{0.97f, 0.94f, 0.86f, 1};
    if (backLook)
        backPaper = backLook->parts.empty() ? backLook->color : backLook->parts.front().color * backLook->color;
    RectF bendArea = right ? RectF{fold - bend, y, bend, h} : RectF{fold, y, bend, h};
    ctx.painter.fillRect(ctx.view.toScreen(bendArea), faded(backPaper * kBackTone, ctx.alpha));
    float curl = std::min(flap * 0.7f, 75.0f);
    gradient(ctx, right ? RectF{fold - curl, y, curl, h} : RectF{fold, y, curl, h}, !right, shadeColor, 0.4f);
    // The crease itself, a thin line where the paper bends over.
    float creaseW = 2 / std::max(ctx.view.scale, 0.01f);
    ctx.painter.fillRect(ctx.view.toScreen(RectF{fold - creaseW * 0.5f, y, creaseW, h}),
                         faded(shadeColor, 0.35f * ctx.alpha));
    // Its edge throws a thin shadow on the page it lies over.
    float edge = std::min(flap * 0.3f, 22.0f);
    gradient(ctx, right ? RectF{e - edge, y, edge, h} : RectF{e, y, edge, h}, !right, shadeColor, 0.35f);

    // The held corner lifts towards the pointer: a dog-ear folded back over the leaf.
    float lift = std::min({std::abs(m_pointerY - m_cornerY) * 0.4f, h * 0.14f, flap * 0.6f});
    if (lift < 2) return;
    float dir = right ? 1.0f : -1.0f;          // into the leaf, away from its edge
    float up = m_cornerY <= y ? 1.0f : -1.0f;  // away from the corner's page edge
    Vec2 a = ctx.view.toScreen(Vec2{e, m_cornerY});
    Vec2 b = ctx.view.toScreen(Vec2{e + dir * lift, m_cornerY});
    Vec2 c = ctx.view.toScreen(Vec2{e, m_cornerY + up * lift});
    Vec2 folded = ctx.view.toScreen(Vec2{e + dir * lift, m_cornerY + up * lift});
    Vec2 hole[3] = {a, b, c};
    ctx.painter.fillConvex(hole, faded(shadeColor, 0.2f * ctx.alpha));
    Color paper{0.97f, 0.94f, 0.86f, 1};
    if (const Image* look = leftBackground.get())
        paper = look->parts.empty() ? look->color : look->parts.front().color * look->color;
    Vec2 ear[3] = {b, folded, c};
    ctx.painter.fillConvex(ear, faded(paper * Color{0.93f, 0.92f, 0.9f, 1}, ctx.alpha));
    Vec2 crease[3] = {b, c, {(b.x + c.x) * 0.5f * 0.9f + folded.x * 0.1f, (b.y + c.y) * 0.5f * 0.9f + folded.y * 0.1f}};
    ctx.painter.fillConvex(crease, faded(shadeColor, 0.25f * ctx.alpha));
}

}  // namespace engine
