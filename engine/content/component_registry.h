#pragma once
// The component types that scene files can name, with their field descriptions and the
// operations that scene files may wire to buttons. The program (the launcher, a test) owns
// a registry and hands it to the scene loader; there is no process-wide one.
//
//   registry.add<PlayerMovement>("PlayerMovement")
//       .field("runSpeed", &PlayerMovement::runSpeed, kNonNegative)
//       .field("spawnPoints", &PlayerMovement::spawnPoints)
//       .enumField("mode", &PlayerMovement::mode, {{"walk", Mode::Walk}, {"swim", Mode::Swim}})
//       .operation("suicide", &PlayerMovement::suicide);
//
// A class may instead describe its fields beside itself: it declares
// `static void fields(Fields<PlayerMovement>& f);` and `add` calls it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/content/field.h"
#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"

namespace engine {

// An operation that scene files may wire to a widget ("call openSetting on @Canvas/Settings").
// `bind` checks the argument against the operation's parameter and returns the call, bound to
// that component and argument, or why the argument does not fit. The call does nothing once the
// component is gone.
struct OperationDesc {
    std::string name;
    std::string kind;  // what the argument must be: "nothing" or a field kind
    std::function<Result<std::function<void()>>(Component&, const nlohmann::json& argument)> bind;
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

    // A member filled straight from the file, with the type's default range (numbers: finite
    // and within +-1e6) or the given one: `.field("radius", &CircleCollider::radius, kSizeRange)`.
    template <class Owner, class M>
    ComponentTypeBuilder& field(std::string name, M Owner::*member) {
        static_assert(!std::is_enum_v<M>, "an enum field needs its names: use enumField");
        return field(std::move(name), member, FieldReader<M>::defaultLimits());
    }
    template <class Owner, class M>
    ComponentTypeBuilder& field(std::string name, M Owner::*member, typename FieldReader<M>::Limits limits) {
        static_assert(std::is_base_of_v<Owner, T>);
        m_type.fields.push_back(
            {std::move(name), FieldReader<M>::kind(limits),
             [member, limits](Component& c, const nlohmann::json& j, ReferenceResolver& r) -> Status {
                 return FieldReader<M>::read(j, static_cast<T&>(c).*member, r, limits);
             }});
        return *this;
    }
    // An enum member by name: `.enumField("align", &Label::align, {{"left", TextAlign::Left}, ...})`.
    template <class Owner, class E>
    ComponentTypeBuilder& enumField(std::string name, E Owner::*member, EnumTable<E> names) {
        static_assert(std::is_enum_v<E>);
        return field(std::move(name), member, enumNames(names));
    }

    // A field that goes through the component's setter, so that a live object follows
    // (a body's damping, a collider's size); read and checked like a member field.
    template <class Owner, class V>
    ComponentTypeBuilder& setter(std::string name, void (Owner::*set)(V)) {
        using Value = std::decay_t<V>;
        static_assert(!std::is_enum_v<Value>, "an enum setter needs its names: use enumSetter");
        return setter(std::move(name), set, FieldReader<Value>::defaultLimits());
    }
    template <class Owner, class V>
    ComponentTypeBuilder& setter(std::string name, void (Owner::*set)(V),
                                 typename FieldReader<std::decay_t<V>>::Limits limits) {
        static_assert(std::is_base_of_v<Owner, T>);
        using Value = std::decay_t<V>;
        m_type.fields.push_back({std::move(name), FieldReader<Value>::kind(limits),
                                 [set, limits](Component& c, const nlohmann::json& j, ReferenceResolver& r) -> Status {
                                     Value v{};
                                     Status done = FieldReader<Value>::read(j, v, r, limits);
                                     if (done) (static_cast<T&>(c).*set)(v);
                                     return done;
                                 }});
        return *this;
    }
    template <class Owner, class E>
    ComponentTypeBuilder& enumSetter(std::string name, void (Owner::*set)(E), EnumTable<E> names) {
        static_assert(std::is_enum_v<E>);
        return setter(std::move(name), set, enumNames(names));
    }

    // A genuinely composite value (a list of calls, a state machine) with its own reader,
    // which reads its parts through the validated readers of field.h.
    ComponentTypeBuilder& custom(std::string name, std::string kind,
                                 std::function<Status(T&, const nlohmann::json&, ReferenceResolver&)> fn) {
        m_type.fields.push_back(
            {std::move(name), std::move(kind), [fn](Component& c, const nlohmann::json& j, ReferenceResolver& r) {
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
            op.bind = [fn](Component& c, const nlohmann::json& arg) -> Result<std::function<void()>> {
                if (!read::isNull(arg)) return Error{read::expect("no argument", arg)};
                Ref<T> target(&static_cast<T&>(c));
                return std::function<void()>([target, fn] {
                    if (T* t = target.get()) (t->*fn)();
                });
            };
        } else {
            using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            static_assert(!std::is_enum_v<Arg>, "operations take no enum arguments");
            op.kind = FieldReader<Arg>::kind(FieldReader<Arg>::defaultLimits());
            op.bind = [fn](Component& c, const nlohmann::json& arg) -> Result<std::function<void()>> {
                Arg value{};
                ReferenceResolver none;
                if (Status done = FieldReader<Arg>::read(arg, value, none, FieldReader<Arg>::defaultLimits()); !done)
                    return Error{done.error()};
                Ref<T> target(&static_cast<T&>(c));
                return std::function<void()>([target, fn, value] {
                    if (T* t = target.get()) (t->*fn)(value);
                });
            };
        }
        m_type.operations.push_back(std::move(op));
        return *this;
    }

    // The same type seen as one of its bases, to add the base's fields.
    template <class B>
    ComponentTypeBuilder<B> base() {
        static_assert(std::is_base_of_v<B, T>);
        return ComponentTypeBuilder<B>(m_type);
    }

private:
    ComponentType& m_type;
};

namespace detail {
template <class T, class B>
void describeFields(void (*fn)(ComponentTypeBuilder<B>&), ComponentType& type) {
    static_assert(std::is_base_of_v<B, T>);
    ComponentTypeBuilder<B> b(type);
    fn(b);
}
}  // namespace detail

class ComponentRegistry {
public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // Adds (or replaces) a type. A class that declares `static void fields(Fields<X>&)`
    // (X the class or a base) gets those fields at once; more may be chained on.
    template <class T>
    ComponentTypeBuilder<T> add(std::string name) {
        auto& type = m_types[name];
        type = std::make_unique<ComponentType>();
        type->name = name;
        type->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        if constexpr (requires { &T::fields; }) detail::describeFields<T>(&T::fields, *type);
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
