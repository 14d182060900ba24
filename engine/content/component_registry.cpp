#include "engine/content/component_registry.h"

#include "engine/core/hex.h"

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

std::string ComponentRegistry::describe() const {
    std::string out;
    for (auto& [name, type] : m_types) {
        out += name + "\n";
        for (const FieldDesc& f : type->fields) out += "  " + f.name + ": " + f.kind + "\n";
        for (const OperationDesc& op : type->operations) out += "  call " + op.name + "(" + op.kind + ")\n";
    }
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
        if (!parseHexColor(j.get_ref<const std::string&>(), out)) return detail::expect(kind, j);
        return {};
    }
    float v[4] = {1, 1, 1, 1};
    auto e = detail::readFloats(j, v, 3, 4, kind);
    if (e.empty()) out = {v[0], v[1], v[2], v[3]};
    return e;
}

}  // namespace engine
