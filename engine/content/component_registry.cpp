#include "engine/content/component_registry.h"

#include <charconv>

namespace engine {

ComponentRegistry& ComponentRegistry::global() {
    static ComponentRegistry registry;
    return registry;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : m_types) out.push_back(k);
    return out;
}

namespace detail {
Component* findComponentByTypeName(SceneObject& o, const std::string& type) {
    for (auto& c : o.components())
        if (c->typeName() == type && !c->isDestroying()) return c.get();
    return nullptr;
}
}  // namespace detail

std::string FieldReader<Color>::read(const nlohmann::json& j, Color& out, ReferenceResolver&) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return detail::expect(kind, j);
        float ch[4] = {1, 1, 1, 1};
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            unsigned v = 0;
            auto r = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, v, 16);
            if (r.ec != std::errc() || r.ptr != s.data() + 3 + i * 2) return detail::expect(kind, j);
            ch[i] = static_cast<float>(v) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return {};
    }
    float v[4] = {1, 1, 1, 1};
    auto e = detail::readFloats(j, v, 3, 4, kind);
    if (e.empty()) out = {v[0], v[1], v[2], v[3]};
    return e;
}

}  // namespace engine
