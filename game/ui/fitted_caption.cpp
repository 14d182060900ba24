#include "game/ui/fitted_caption.h"

#include <algorithm>
#include <vector>

#include "engine/content/component_registry.h"
#include "engine/core/scene_object.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {

using namespace engine;

void FittedCaption::fields(Fields<FittedCaption>& f) {
    f.field("caption", &FittedCaption::caption).field("padding", &FittedCaption::padding, Range{0, 100});
}

void FittedCaption::onStart() {
    if (Label* l = caption.get()) m_authored = l->fontSize;
}

void FittedCaption::drawWidget(UiDrawContext& ctx, const RectF& r) {
    Label* l = caption.get();
    if (!l || m_authored <= 0 || r.w <= 0 || r.h <= 0) return;
    const float scale = std::max(1.0f, ctx.textScale);
    if (m_made.text == l->getText() && m_made.textScale == scale && m_made.width == r.w && m_made.height == r.h) return;
    m_made = {l->getText(), scale, r.w, r.h};

    // Measured in design pixels (layout scale 1), as the reader's size asks and then down in
    // steps of a twentieth of the authored size, as a label fits its width.
    TextLayoutDef def;
    const int style = l->bold ? FontBold : FontRegular;
    TextLayout laid;
    float top = 0, bottom = 0;  // the font's line within the laid-out line: ascent to descent
    auto measure = [&](float size) {
        laid = {};
        std::vector<TextSpan> spans = {{l->getText(), style, l->color, size}};
        if (l->rich()) spans = parseRichText(l->getText(), l->color, size);
        for (TextSpan& span : spans) span.style |= style;
        ctx.text.layout(spans, def, laid);
        top = laid.pieces.empty() ? 0 : laid.pieces.front().y;
        bottom = laid.pieces.empty() ? laid.height : top;
        for (const TextPiece& p : laid.pieces) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y + p.h);
        }
    };
    const float room = r.h - 2 * padding;
    const float step = m_authored * 0.05f;
    float size = m_authored * scale;
    for (measure(size); bottom - top > room + 0.5f && size - step >= 1; measure(size)) size -= step;
    // The label multiplies its size by the text scale (and may still shrink it to fit its width).
    l->fontSize = size / scale;

    // The label centres its laid-out line (the line skip); the font's line is centred instead,
    // so a face whose skip adds space below still sits in the middle.
    auto* rt = l->getComponent<RectTransform>();
    if (!rt) rt = l->object().addComponent<RectTransform>();
    rt->stretch(padding, 0, padding, 0);
    rt->position.y = (top + bottom) * 0.5f - laid.height * 0.5f;
}

}  // namespace game
