#pragma once
// A dropdown: a list of option texts and the chosen index.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/signal.h"

namespace engine {

class Dropdown : public Component {
public:
    std::vector<std::string> options;
    Signal<int> onValueChanged;
    bool expanded = false;  // the option list is open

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

private:
    int clampIndex(int v) const {
        if (options.empty()) return 0;
        return v < 0 ? 0 : (v >= static_cast<int>(options.size()) ? static_cast<int>(options.size()) - 1 : v);
    }
    int m_value = 0;
};

}  // namespace engine
