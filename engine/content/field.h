#pragma once
// Field descriptions: each component class lists its scene-settable fields once, and the
// scene loader (and the tests) fill them from JSON. A field the file leaves out keeps the
// class's initial value. Supported member types: bool, int, float, double, std::string,
// enums (as integers), Vec2, Vec3, Color, Ref<SceneObject>, Ref<SomeComponent>, and
// std::vector of any of these.
//
// References are written as paths: "@World/SpawnPoints" (an object) or
// "@Canvas/Book#PlantPagesController" (a component of that type on that object). They are
// resolved after every object of the file exists.

#include <functional>
#include <limits>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_io.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

class Component;
class ComponentRegistry;

// Looks up the target of a reference path; set by the loader for the file being read.
struct ReferenceResolver {
    // Object at "A/B" (without '@'), or nullptr.
    std::function<SceneObject*(std::string_view path)> findObject;
    // Deferred work: run after the whole file is built; returns an error text or "".
    std::vector<std::function<std::string()>>* deferred = nullptr;
    // The component types of the load, for fields that name operations.
    const ComponentRegistry* registry = nullptr;
};

// Reads a value of the member's type from JSON; returns an error text or "".
template <class T, class Enable = void>
struct FieldReader;

namespace detail {
inline std::string expect(const char* what, const nlohmann::json& j) {
    return std::string("expected ") + what + ", got " + jsonExcerpt(j);
}
// "@Path/To/Object#Type" -> path, type.
inline bool splitReference(const nlohmann::json& j, std::string& path, std::string& type) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty() || s[0] != '@') return false;
    size_t hash = s.find('#');
    path = s.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
    type = hash == std::string::npos ? "" : s.substr(hash + 1);
    return !path.empty();
}
Component* findComponentByTypeName(SceneObject& o, const std::string& type);
}  // namespace detail

template <>
struct FieldReader<bool> {
    static constexpr const char* kind = "a boolean";
    static std::string read(const nlohmann::json& j, bool& out, ReferenceResolver&) {
        if (!j.is_boolean()) return detail::expect(kind, j);
        out = j.get<bool>();
        return {};
    }
};

template <class T>
struct FieldReader<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* kind = "an integer";
    static std::string read(const nlohmann::json& j, T& out, ReferenceResolver&) {
        if (!j.is_number_integer()) return detail::expect(kind, j);
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                return "integer out of range: " + jsonExcerpt(j);
            out = static_cast<T>(v);
            return {};
        }
        auto v = j.get<long long>();
        if (!std::in_range<T>(v)) return "integer out of range: " + jsonExcerpt(j);
        out = static_cast<T>(v);
        return {};
    }
};

template <class T>
struct FieldReader<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr const char* kind = "an integer";
    static std::string read(const nlohmann::json& j, T& out, ReferenceResolver&) {
        if (!j.is_number_integer()) return detail::expect(kind, j);
        out = static_cast<T>(j.get<int>());
        return {};
    }
};

template <class T>
struct FieldReader<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* kind = "a number";
    static std::string read(const nlohmann::json& j, T& out, ReferenceResolver&) {
        if (!j.is_number()) return detail::expect(kind, j);
        out = j.get<T>();
        return {};
    }
};

template <>
struct FieldReader<std::string> {
    static constexpr const char* kind = "a string";
    static std::string read(const nlohmann::json& j, std::string& out, ReferenceResolver&) {
        if (!j.is_string()) return detail::expect(kind, j);
        out = j.get<std::string>();
        return {};
    }
};

namespace detail {
inline std::string readFloats(const nlohmann::json& j, float* out, size_t min, size_t max, const char* kind) {
    if (!j.is_array() || j.size() < min || j.size() > max) return expect(kind, j);
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return expect(kind, j);
        out[i] = j[i].get<float>();
    }
    return {};
}
}  // namespace detail

template <>
struct FieldReader<Vec2> {
    static constexpr const char* kind = "[x, y]";
    static std::string read(const nlohmann::json& j, Vec2& out, ReferenceResolver&) {
        float v[2] = {0, 0};
        auto e = detail::readFloats(j, v, 2, 2, kind);
        if (e.empty()) out = {v[0], v[1]};
        return e;
    }
};

template <>
struct FieldReader<Vec3> {
    static constexpr const char* kind = "[x, y] or [x, y, z]";
    static std::string read(const nlohmann::json& j, Vec3& out, ReferenceResolver&) {
        float v[3] = {0, 0, 0};
        auto e = detail::readFloats(j, v, 2, 3, kind);
        if (e.empty()) out = {v[0], v[1], v[2]};
        return e;
    }
};

template <>
struct FieldReader<Color> {
    static constexpr const char* kind = "[r, g, b] or [r, g, b, a] (0..1) or \"#rrggbb[aa]\"";
    static std::string read(const nlohmann::json& j, Color& out, ReferenceResolver&);
};

namespace detail {
// A reference field is filled once the whole file is built, so it may name objects that come
// later. `resolve(object, type)` sets `out` from the object found at the path, or says why not.
template <class R, class Resolve>
std::string deferReference(const nlohmann::json& j, R& out, ReferenceResolver& r, const char* kind, Resolve resolve) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    std::string path, type;
    if (!splitReference(j, path, type)) return expect(kind, j);
    r.deferred->push_back([target = &out, find = r.findObject, path, type, resolve]() -> std::string {
        SceneObject* o = find(path);
        if (!o) return "dangling reference @" + path;
        return resolve(*o, path, type, *target);
    });
    return {};
}
}  // namespace detail

template <>
struct FieldReader<Ref<SceneObject>> {
    static constexpr const char* kind = "an object reference \"@Path/To/Object\"";
    static std::string read(const nlohmann::json& j, Ref<SceneObject>& out, ReferenceResolver& r) {
        return detail::deferReference(j, out, r, kind,
                                      [](SceneObject& o, const std::string&, const std::string&, Ref<SceneObject>& target) {
                                          target = &o;
                                          return std::string();
                                      });
    }
};

template <class T>
struct FieldReader<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject> && std::is_base_of_v<Tracked, T>>> {
    static constexpr const char* kind = "a component reference \"@Path/To/Object#Type\"";
    static std::string read(const nlohmann::json& j, Ref<T>& out, ReferenceResolver& r) {
        return detail::deferReference(
            j, out, r, kind, [](SceneObject& o, const std::string& path, const std::string& type, Ref<T>& target) {
                T* c = type.empty() ? o.getComponent<T>() : dynamic_cast<T*>(detail::findComponentByTypeName(o, type));
                if (!c) return "@" + path + " has no component" + (type.empty() ? std::string() : " " + type) + " of the field's type";
                target = c;
                return std::string();
            });
    }
};

template <class T>
struct FieldReader<std::vector<T>> {
    static constexpr const char* kind = "a list";
    static std::string read(const nlohmann::json& j, std::vector<T>& out, ReferenceResolver& r) {
        if (!j.is_array()) return detail::expect(kind, j);
        out.clear();
        // Sized up front: deferred references point into the elements.
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            auto e = FieldReader<T>::read(j[i], out[i], r);
            if (!e.empty()) return std::string("[").append(std::to_string(i)).append("]: ").append(e);
        }
        return {};
    }
};

// One settable field of a component class.
// The kind of value a field takes, as tools and messages show it ("a list, each a number").
template <class M>
struct FieldKind {
    static std::string text() { return FieldReader<M>::kind; }
};
template <class T>
struct FieldKind<std::vector<T>> {
    static std::string text() { return "a list, each " + FieldKind<T>::text(); }
};

struct FieldDesc {
    std::string name;
    std::string kind;  // for messages and tools
    std::function<std::string(Component&, const nlohmann::json&, ReferenceResolver&)> apply;
};

}  // namespace engine
