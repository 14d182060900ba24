#pragma once
// A dropdown: a list of option texts and the chosen index. A click opens the list below
// it (drawn over every canvas); a click on an option chooses it, anywhere else closes it.

#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/ui/widget.h"

namespace engine {

class Dropdown : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Dropdown>& f);
    std::vector<std::string> options;
    Signal<int> onValueChanged;
    bool expanded = false;  // the option list is open
    Color boxColor = Color::white();
    Color textColor = Color::black();
    Color listColor{0.96f, 0.96f, 0.96f, 1};
    Color highlightColor{0.75f, 0.87f, 1, 1};
    float fontSize = 28;

    int value() const { return m_value; }
    // Clamped to the options; fires onValueChanged when it changes.
    void setValue(int v) {
        v = clampIndex(v);
        if (v == m_value) return;
        m_value = v;
        onValueChanged.emit(m_value);
    }
    void setValueWithoutNotify(int v) { m_value = clampIndex(v); }
    void clearOptions() {
        options.clear();
        m_value = 0;
    }
    void addOptions(const std::vector<std::string>& more) { options.insert(options.end(), more.begin(), more.end()); }
    std::string selectedText() const {
        return m_value >= 0 && m_value < static_cast<int>(options.size()) ? options[m_value] : std::string();
    }

    void onPointerClick(const PointerEvent&) override {
        if (interactable) expanded = !expanded;
    }
    void onDisable() override {
        Selectable::onDisable();
        expanded = false;
    }
    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    // The open list, drawn after every canvas.
    void drawList(UiDrawContext& ctx, const RectF& rect);
    // Option `i`'s row under a dropdown at `rect` (design pixels).
    static RectF optionRect(const RectF& rect, int i) {
        return {rect.x, rect.y - rect.h * static_cast<float>(i + 1), rect.w, rect.h};
    }
    // The option row at `p`, or -1.
    int optionAt(const RectF& rect, Vec2 p) const {
        for (int i = 0; i < static_cast<int>(options.size()); ++i)
            if (optionRect(rect, i).contains(p)) return i;
        return -1;
    }

private:
    int clampIndex(int v) const {
        if (options.empty()) return 0;
        return v < 0 ? 0 : (v >= static_cast<int>(options.size()) ? static_cast<int>(options.size()) - 1 : v);
    }
    int m_value = 0;
};

}  // namespace engine
