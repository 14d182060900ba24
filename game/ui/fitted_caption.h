#pragma once
// FittedCaption (on a tab, a small panel with one line of caption): the caption grows with the
// reader's text size only as far as the tab's height takes its line, with `padding` kept
// between the font's line (its ascent and descent, as the font gives them) and the tab's top and
// bottom edges, and that line is centred between them. A label alone fits its width only, so a
// single line at 150 % would run over a short tab's edges. Measured as the tab is drawn (before
// its caption), again only when the text, the text size or the tab's size changed: a run that
// paints nothing measures nothing. The caption's new place shows from the next drawing on.
//
// Scene file: {"type": "FittedCaption", "caption": "@PlantBook/Title/Caption#Label", "padding": 4}
// (the caption's own rectangle is set here: it fills the tab less the padding at the sides).

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/ref.h"
#include "engine/ui/widget.h"

namespace engine {
class Label;
}  // namespace engine

namespace game {

class FittedCaption : public engine::Widget {
public:
    static void fields(engine::Fields<FittedCaption>& f);
    engine::Ref<engine::Label> caption;
    float padding = 4;  // design pixels

    void drawWidget(engine::UiDrawContext& ctx, const engine::RectF& rect) override;

protected:
    void onStart() override;

private:
    float m_authored = 0;  // the caption's font size as the scene set it
    struct Made {
        std::string text;
        float textScale = 0, width = 0, height = 0;
    } m_made;
};

}  // namespace game
