// How the widgets look. Rectangles arrive in design pixels; the canvas view turns them into
// screen pixels.

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/painter.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

// Paints each widget by mapping its design rectangle through ctx.view and handing screen-space
// shapes to ctx.painter, with ctx.alpha multiplied into the colours. Text takes a second path:
// ctx.text.labelLayout returns a layout for an owner key, and drawText places its pieces inside
// the screen box. Corner radii and paddings given in design pixels don't pass through toScreen, so
// they are multiplied by ctx.view.scale by hand. Label also carries its fitted size from one draw
// to the next in m_fit.
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// Draws a laid-out text inside `px` (screen pixels).
void drawText(UiDrawContext& ctx, const TextLayout& layout, const RectF& px, TextAlign align, TextVerticalAlign valign,
              bool wrapped) {
    // Text taller than the box gives a negative offset when centred, so it spills equally both
    // ways: height 30 in a box of 20 starts 5 pixels above it.
    float y0 = valign == TextVerticalAlign::Top      ? px.y
               : valign == TextVerticalAlign::Bottom ? px.y + px.h - layout.height
                                                     : px.y + (px.h - layout.height) * 0.5f;
    float x0 = px.x;
    // An unwrapped layout was built without a box width, so the whole block is shifted here. A
    // wrapped one was given the width and alignment, and starts at the left edge.
    if (!wrapped) {
        if (align == TextAlign::Center) x0 = px.x + (px.w - layout.width) * 0.5f;
        else if (align == TextAlign::Right) x0 = px.x + px.w - layout.width;
    }
    for (const TextPiece& p : layout.pieces) {
        SDL_Texture* tex = ctx.text.texture(ctx.painter.sdl(), p);
        if (!tex) continue;
        int w = 0, h = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
        // Whole-pixel corners and the texture's own size keep the glyphs from being resampled.
        RectF dst{std::floor(x0 + p.x), std::floor(y0 + p.y), static_cast<float>(w), static_cast<float>(h)};
        ctx.painter.drawTexture(tex, dst, withAlpha(p.color, ctx.alpha));
    }
}

void drawPlainText(UiDrawContext& ctx, const void* owner, const std::string& text, Color color, float size,
                   const RectF& px, TextAlign align) {
    TextLayoutDef def;
    def.scale = ctx.view.scale;
    def.align = align;
    const TextLayout& l = ctx.text.labelLayout(owner, text, false, color, size, FontRegular, def);
    drawText(ctx, l, px, align, TextVerticalAlign::Middle, false);
}

void fillShape(UiDrawContext& ctx, const std::string& shape, const RectF& rect, float cornerRadius, Color c) {
    RectF px = ctx.view.toScreen(rect);
    // Any other name, "polygon" included, falls through to a plain rectangle.
    if (shape == "ellipse") ctx.painter.fillEllipse(px.center(), {px.w * 0.5f, px.h * 0.5f}, c);
    else if (shape == "rounded") ctx.painter.fillRoundedRect(px, cornerRadius * ctx.view.scale, c);
    else ctx.painter.fillRect(px, c);
}

}  // namespace

void Label::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    if (text.empty() || color.a <= 0) return;
    RectF px = ctx.view.toScreen(rect);
    TextLayoutDef def;
    def.scale = ctx.view.scale;
    // Zero stands for no wrapping, so a collapsed box is held at 1 pixel to keep wrapping on.
    def.maxWidth = wrap ? std::max(px.w, 1.0f) : 0;
    def.align = align;
    def.lineSpacing = lineSpacing;
    const int style = bold ? FontBold : FontRegular;
    // Fitting may lay the text out many times, so the size found is reused while these inputs stay
    // equal.
    const bool same = m_fit.size > 0 && m_fit.text == text && m_fit.fontSize == fontSize &&
                      m_fit.textScale == ctx.textScale && m_fit.width == px.w && m_fit.height == px.h &&
                      m_fit.viewScale == def.scale;
    if (!same) {
        // Down from the reader's size in steps of a twentieth of the authored one.
        float size = fontSize * std::max(1.0f, ctx.textScale);
        const float step = fontSize * 0.05f;
        // With fontSize 20 and textScale 1.5 this tries 30, 29 and so on to 21, then settles on 20
        // untested. The half-step margin absorbs rounding from the repeated subtraction.
        while (size > fontSize + step * 0.5f) {
            const TextLayout& l = ctx.text.labelLayout(this, text, rich(), color, size, style, def);
            // Height counts only from two lines up; a single line has to fit the width alone.
            if (l.width <= px.w + 0.5f && (l.lines <= 1 || l.height <= px.h + 0.5f)) break;
            size -= step;
        }
        m_fit = {text, fontSize, ctx.textScale, px.w, px.h, def.scale, std::max(size, fontSize)};
    }
    // Fetched again because the loop may have last laid out a rejected size, or not run at all.
    const TextLayout& l = ctx.text.labelLayout(this, text, rich(), color, m_fit.size, style, def);
    drawText(ctx, l, px, align, verticalAlign, wrap);
}

void Image::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    Color c = color;
    if (auto* s = getComponent<Selectable>()) c = c * s->stateTint();
    // The fade goes in once here; both paths below use c as it is, and a second withAlpha would
    // fade twice.
    c = withAlpha(c, ctx.alpha);
    if (c.a <= 0) return;
    if (parts.empty()) {
        fillShape(ctx, shape, rect, cornerRadius, c);
        return;
    }
    std::vector<Vec2> outline;
    for (const ImagePart& part : parts) {
        Color pc = part.color * c;
        if (pc.a <= 0) continue;
        if (part.shape == "polygon") {
            outline.clear();
            // Points are fractions of the widget: x 0.5 in a rectangle at 100, 40 wide, lands on
            // 120 before the view is applied.
            for (Vec2 p : part.points)
                outline.push_back(ctx.view.toScreen(Vec2{rect.x + p.x * rect.w, rect.y + p.y * rect.h}));
            std::vector<uint16_t> triangles = triangulate(outline);
            if (!triangles.empty()) ctx.painter.fillTriangles(outline, triangles, pc);
            continue;
        }
        RectF area{rect.x + part.area.x * rect.w, rect.y + part.area.y * rect.h, part.area.w * rect.w,
                   part.area.h * rect.h};
        fillShape(ctx, part.shape, area, part.cornerRadius, pc);
    }
}

void Toggle::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    RectF px = ctx.view.toScreen(rect);
    float side = std::min(px.w, px.h);
    // A square at the left edge, centred vertically: 100 by 30 gives side 30, while 20 by 30 gives
    // side 20, moved down 5.
    RectF box{px.x, px.y + (px.h - side) * 0.5f, side, side};
    Color tint = stateTint();
    ctx.painter.fillRoundedRect(box, side * 0.15f, withAlpha(boxColor * tint, ctx.alpha));
    if (isOn()) {
        float inset = side * 0.22f;
        RectF check{box.x + inset, box.y + inset, side - 2 * inset, side - 2 * inset};
        ctx.painter.fillRoundedRect(check, side * 0.08f, withAlpha(checkColor * tint, ctx.alpha));
    }
}

void Slider::handleSpan(const RectF& rect, float& left, float& right) {
    float radius = rect.h * 0.5f;
    left = rect.x + radius;
    right = rect.x + rect.w - radius;
    // The ends sit half a height inside the rectangle so the round handle stays within it. When it
    // is narrower than tall they would cross, so both collapse to the middle: width 10, height 20
    // gives 5 and 5.
    if (right < left) left = right = rect.x + rect.w * 0.5f;
}

void Slider::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    float l = 0, r = 0;
    handleSpan(rect, l, r);
    float t = normalizedValue();
    float trackH = std::max(rect.h * 0.3f, 2.0f);
    RectF track{l, rect.y + (rect.h - trackH) * 0.5f, r - l, trackH};
    RectF fill{l, track.y, (r - l) * t, trackH};
    Color tint = stateTint();
    float radius = trackH * 0.5f * ctx.view.scale;
    ctx.painter.fillRoundedRect(ctx.view.toScreen(track), radius, withAlpha(trackColor, ctx.alpha));
    if (fill.w > 0)
        ctx.painter.fillRoundedRect(ctx.view.toScreen(fill), radius, withAlpha(fillColor * tint, ctx.alpha));
    Vec2 handle = ctx.view.toScreen(Vec2{l + (r - l) * t, rect.y + rect.h * 0.5f});
    float hr = rect.h * 0.5f * ctx.view.scale;
    // The full-size translucent disc goes first, leaving a dark rim around the smaller handle.
    ctx.painter.fillEllipse(handle, {hr, hr}, withAlpha(Color{0, 0, 0, 0.25f}, ctx.alpha));
    ctx.painter.fillEllipse(handle, {hr * 0.85f, hr * 0.85f}, withAlpha(handleColor * tint, ctx.alpha));
}

void Dropdown::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    RectF px = ctx.view.toScreen(rect);
    Color tint = stateTint();
    ctx.painter.fillRoundedRect(px, 6 * ctx.view.scale, withAlpha(boxColor * tint, ctx.alpha));
    float arrow = px.h * 0.25f;
    Vec2 c{px.x + px.w - px.h * 0.5f, px.y + px.h * 0.5f};
    Vec2 tri[3] = {{c.x - arrow, c.y - arrow * 0.5f}, {c.x + arrow, c.y - arrow * 0.5f}, {c.x, c.y + arrow * 0.6f}};
    ctx.painter.fillConvex(tri, withAlpha(textColor, ctx.alpha));
    // Leaves out the square at the right that holds the arrow: 200 by 40 at scale 1 leaves 150 for
    // text after the left padding of 10.
    RectF textArea{px.x + 10 * ctx.view.scale, px.y, px.w - px.h - 10 * ctx.view.scale, px.h};
    drawPlainText(ctx, this, selectedText(), textColor, fontSize * ctx.textScale, textArea, TextAlign::Left);
}

void Dropdown::drawList(UiDrawContext& ctx, const RectF& rect) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        RectF row = ctx.view.toScreen(optionRect(rect, i));
        // A value outside the option indices highlights no row.
        ctx.painter.fillRect(row, withAlpha(i == value() ? highlightColor : listColor, ctx.alpha));
        RectF textArea{row.x + 10 * ctx.view.scale, row.y, row.w - 20 * ctx.view.scale, row.h};
        // One cached layout per row: the owner key only has to be unique and stable.
        drawPlainText(ctx, &options[static_cast<size_t>(i)], options[static_cast<size_t>(i)], textColor,
                      fontSize * ctx.textScale, textArea, TextAlign::Left);
    }
}

}  // namespace engine
