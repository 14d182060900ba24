#pragma once
// The component types that scene files can name, with their field descriptions and the
// operations that scene files may wire to buttons.
//
//   registry.add<PlayerMovement>("PlayerMovement")
//       .field("runSpeed", &PlayerMovement::runSpeed)
//       .field("spawnPoints", &PlayerMovement::spawnPoints)
//       .operation("suicide", &PlayerMovement::suicide);

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/content/field.h"
#include "engine/core/component.h"

namespace engine {

// An operation that scene files may wire to a widget ("call openSetting on @Canvas/Settings").
// `bind` checks the argument against the operation's parameter and returns the call, bound to
// that component and argument, or sets `error`. The call does nothing once the component is gone.
struct OperationDesc {
    std::string name;
    std::string kind;  // what the argument must be: "nothing" or a field kind
    std::function<std::function<void()>(Component&, const nlohmann::json& argument, std::string& error)> bind;
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDesc> fields;
    std::vector<OperationDesc> operations;
    const FieldDesc* field(std::string_view fieldName) const {
        for (auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
    const OperationDesc* operation(std::string_view opName) const {
        for (auto& o : operations)
            if (o.name == opName) return &o;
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
            {std::move(name), FieldKind<M>::text(),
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

    // A public operation with no parameter or one of a field type (int, float, bool, string...).
    template <class Owner, class... Args>
    ComponentTypeBuilder& operation(std::string name, void (Owner::*fn)(Args...)) {
        static_assert(std::is_base_of_v<Owner, T>);
        static_assert(sizeof...(Args) <= 1, "scene-wired operations take at most one argument");
        OperationDesc op;
        op.name = std::move(name);
        if constexpr (sizeof...(Args) == 0) {
            op.kind = "nothing";
            op.bind = [fn](Component& c, const nlohmann::json& arg, std::string& error) -> std::function<void()> {
                if (!arg.is_null()) {
                    error = detail::expect("no argument", arg);
                    return {};
                }
                Ref<T> target(&static_cast<T&>(c));
                return [target, fn] {
                    if (T* t = target.get()) (t->*fn)();
                };
            };
        } else {
            using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            op.kind = FieldKind<Arg>::text();
            op.bind = [fn](Component& c, const nlohmann::json& arg, std::string& error) -> std::function<void()> {
                Arg value{};
                ReferenceResolver none;
                error = FieldReader<Arg>::read(arg, value, none);
                if (!error.empty()) return {};
                Ref<T> target(&static_cast<T&>(c));
                return [target, fn, value] {
                    if (T* t = target.get()) (t->*fn)(value);
                };
            };
        }
        m_type.operations.push_back(std::move(op));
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
    // Every type with its fields and operations, one per line, for level designers:
    // "Type", "  field: kind", "  call operation(kind)".
    std::string describe() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> m_types;
};

}  // namespace engine
