/*
 * Lists the registered component types for people and finds a live component on an object by its
 * type name.
 */
#include "engine/content/component_registry.h"

namespace engine {

// The map keeps its keys ordered, so the names come out sorted.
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
// Returns the first match in the object's component order, passing over components already being
// destroyed; null when none is left.
Component* findComponentByTypeName(SceneObject& o, const std::string& type) {
    for (auto& c : o.components())
        if (c->typeName() == type && !c->isDestroying()) return c.get();
    return nullptr;
}
}  // namespace detail

}  // namespace engine
