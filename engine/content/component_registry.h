#pragma once
// The component types that scene files can name, with their field descriptions.
//
//   registry.add<PlayerMovement>("PlayerMovement")
//       .field("runSpeed", &PlayerMovement::runSpeed)
//       .field("spawnPoints", &PlayerMovement::spawnPoints);

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/field.h"
#include "engine/core/component.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDesc> fields;
    const FieldDesc* field(std::string_view fieldName) const {
        for (auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
};

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : m_type(type) {}
    template <class Owner, class M>
    ComponentTypeBuilder& field(std::string name, M Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        m_type.fields.push_back(
            {std::move(name), FieldReader<M>::kind,
             [member](Component& c, const nlohmann::json& j, ReferenceResolver& r) -> std::string {
                 return FieldReader<M>::read(j, static_cast<T&>(c).*member, r);
             }});
        return *this;
    }
    // A field with its own reader (a setter, a conversion).
    ComponentTypeBuilder& custom(std::string name, std::string kind,
                                 std::function<std::string(T&, const nlohmann::json&, ReferenceResolver&)> fn) {
        m_type.fields.push_back({std::move(name), std::move(kind),
                                 [fn](Component& c, const nlohmann::json& j, ReferenceResolver& r) {
                                     return fn(static_cast<T&>(c), j, r);
                                 }});
        return *this;
    }

private:
    ComponentType& m_type;
};

class ComponentRegistry {
public:
    // The registry the scene loader uses.
    static ComponentRegistry& global();

    template <class T>
    ComponentTypeBuilder<T> add(std::string name) {
        auto& type = m_types[name];
        type = std::make_unique<ComponentType>();
        type->name = name;
        type->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        return ComponentTypeBuilder<T>(*type);
    }
    const ComponentType* find(std::string_view name) const {
        auto it = m_types.find(name);
        return it == m_types.end() ? nullptr : it->second.get();
    }
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> m_types;
};

// Registers the runtime's own component types (widgets, physics, rendering, audio...).
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace engine
