#pragma once
// Field descriptions: each component class lists its scene-settable fields once, with the
// range or the names a value may take, and the scene loader (and the tests) fill them from
// JSON through the validated readers below. A field the file leaves out keeps the class's
// initial value; so does a field whose value is refused (a lenient load goes on without it).
//
// Supported member types: bool, integers, float, double, std::string, enums (by name, from a
// table), Vec2, Vec3, Color, Ref<SceneObject>, Ref<SomeComponent>, and std::vector of these.
// Every number is refused when it is not finite or falls outside its declared range: values
// from a file reach Box2D, the renderer and the mixer, and none of them survives 1e300.
//
// References are written as paths: "@World/SpawnPoints" (an object) or
// "@Canvas/Book#PlantPagesController" (a component of that type on that object). They are
// resolved after every object of the file exists.
//
// Only the forward declaration of the JSON type is needed here; the reading lives in field.cpp.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/result.h"
#include "engine/core/scene_object.h"

namespace engine {

class Component;
class ComponentRegistry;

// The closed interval a number (or each coordinate of a vector) must fall in.
struct Range {
    double min = -1e6, max = 1e6;
};

// Ranges that recur in scene files. World units are metres, angles degrees.
inline constexpr Range kAnyNumber{-1e6, 1e6};      // the default for a number without its own range
inline constexpr Range kPositionRange{-1e6, 1e6};  // metres or design pixels
inline constexpr Range kDegreesRange{-1e7, 1e7};
inline constexpr Range kSizeRange{0.001, 1e4};  // radii, widths: positive and bounded
inline constexpr Range kExtentRange{0, 1e4};    // sizes that may be zero (hidden)
inline constexpr Range kScaleRange{-1e4, 1e4};
inline constexpr Range kNonNegative{0, 1e6};      // damping, speeds, durations
inline constexpr Range kUnitRange{0, 1};          // fractions, colour channels
inline constexpr Range kSortingRange{-1e6, 1e6};  // sorting orders (often negative)
inline constexpr Range kFontSizeRange{1, 1000};

// Names and values of an enum field, as the file writes them.
struct EnumNames {
    std::vector<std::pair<std::string, int>> entries;
    const std::string* nameOf(int value) const;
};
template <class E>
using EnumTable = std::initializer_list<std::pair<const char*, E>>;
template <class E>
std::shared_ptr<const EnumNames> enumNames(EnumTable<E> table) {
    auto n = std::make_shared<EnumNames>();
    for (auto& [name, value] : table) n->entries.emplace_back(name, static_cast<int>(value));
    return n;
}

// Looks up the target of a reference path; set by the loader for the file being read.
struct ReferenceResolver {
    // Object at "A/B" (without '@'), or nullptr.
    std::function<SceneObject*(std::string_view path)> findObject;
    // Deferred work: run after the whole file is built.
    std::vector<std::function<Status()>>* deferred = nullptr;
    // The component types of the load, for fields that name operations.
    const ComponentRegistry* registry = nullptr;
    // Set by a reader whose deferred work reads the whole component at once (the animator's
    // state machine): its faults then name the component, and the key in their own text.
    bool deferredNamesComponent = false;
};

// The validated readers every field goes through. Each returns the value read, or the
// error text (which names what was expected and shows the value, cut short); the ones that
// fill storage in place return a Status and write only on success.
namespace read {
// The value as the file has it, cut short: an error line never carries a huge value.
std::string shown(const nlohmann::json& j);
// A name from the file, cut as `shown` cuts a value.
std::string cut(std::string_view text);
// "expected <what>, got <value>".
std::string expect(std::string_view what, const nlohmann::json& j);
// "[0.001, 10000]" and "a number in [0.001, 10000]".
std::string rangeText(Range r);
std::string numberKind(Range r);
std::string enumKind(const EnumNames& names);

bool isNull(const nlohmann::json& j);
Result<bool> boolean(const nlohmann::json& j);
Result<double> number(const nlohmann::json& j, Range r);
Result<long long> integer(const nlohmann::json& j, long long min, long long max);
Result<std::string> text(const nlohmann::json& j);
// A list of `min`..`max` numbers, each within `r`, into `out`; `kind` names the whole for messages.
Status numbers(const nlohmann::json& j, float* out, size_t min, size_t max, Range r, std::string_view kind);
Result<Vec2> vec2(const nlohmann::json& j, Range r);
// [x, y] or [x, y, z]; a missing z is `defaultZ`.
Result<Vec3> vec3(const nlohmann::json& j, Range r, float defaultZ = 0);
Result<Color> color(const nlohmann::json& j);
// The value of the name the file gives.
Result<int> enumeration(const nlohmann::json& j, const EnumNames& names);
// "@Path/To/Object#Type" -> path, type; null -> empty path.
struct Reference {
    std::string path, type;
};
Result<Reference> reference(const nlohmann::json& j, std::string_view kind);
// The number of elements of a list (0 for anything else).
size_t listSize(const nlohmann::json& j);
// Calls `each` for every element of a list (`kind` names it in messages) of at most
// `maxCount`; an element's error comes back as "[i]: error", or "<label> i: error".
Status list(const nlohmann::json& j, size_t maxCount, std::string_view kind,
            const std::function<Status(const nlohmann::json&, size_t)>& each, std::string_view label = {});
// Calls `each` for every key of an object, in file order; "key: error" on a fault. With
// `keys`, any other key is refused first: `unknown field "colour"`.
Status members(const nlohmann::json& j, std::string_view kind, std::initializer_list<std::string_view> keys,
               const std::function<Status(const std::string& key, const nlohmann::json& value)>& each);
// Stores a value read into `out` (a double into a float member, say), or passes its failure on:
//   return read::into(key.time, read::number(v, kKeyTimeRange));
template <class T, class V>
Status into(T& out, Result<V> value) {
    if (!value) return Error{value.error()};
    out = static_cast<T>(std::move(*value));
    return {};
}
// The value under `key` of an object, or nullptr.
const nlohmann::json* find(const nlohmann::json& j, std::string_view key);

// Longest list a scene file may give a field.
inline constexpr size_t kMaxListSize = 1u << 16;
}  // namespace read

// What a field's reader needs besides the value: a range for numbers, the names of an enum.
struct NoLimits {};

// Reads a value of the member's type from JSON into the member, which keeps its value on a failure.
//   using Limits = ...;  static Limits defaultLimits();  static std::string kind(const Limits&);
//   static Status read(const json&, T& out, ReferenceResolver&, const Limits&);
template <class T, class Enable = void>
struct FieldReader;

namespace detail {
Component* findComponentByTypeName(SceneObject& o, const std::string& type);
}  // namespace detail

template <>
struct FieldReader<bool> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) { return "a boolean"; }
    static Status read(const nlohmann::json& j, bool& out, ReferenceResolver&, const Limits&) {
        return read::into(out, read::boolean(j));
    }
};

template <class T>
struct FieldReader<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    using Limits = Range;
    static Limits defaultLimits() {
        return {static_cast<double>(std::numeric_limits<T>::lowest()),
                static_cast<double>(std::numeric_limits<T>::max())};
    }
    static std::string kind(const Limits& r) {
        constexpr double intMin = std::numeric_limits<int>::lowest(), intMax = std::numeric_limits<int>::max();
        return r.min <= intMin && r.max >= intMax ? "an integer" : "an integer in " + read::rangeText(r);
    }
    static Status read(const nlohmann::json& j, T& out, ReferenceResolver&, const Limits& r) {
        static_assert(sizeof(T) <= sizeof(int) || std::is_signed_v<T>, "unsigned 64-bit fields are not supported");
        // Clamp the declared range to the type: a value outside the type is refused, never wrapped.
        long long lo = r.min <= static_cast<double>(std::numeric_limits<T>::lowest())
                           ? static_cast<long long>(std::numeric_limits<T>::lowest())
                           : static_cast<long long>(r.min);
        long long hi = r.max >= static_cast<double>(std::numeric_limits<T>::max())
                           ? static_cast<long long>(std::numeric_limits<T>::max())
                           : static_cast<long long>(r.max);
        return read::into(out, read::integer(j, lo, hi));
    }
};

// Enums are read by name; a table comes with each enum field (ComponentTypeBuilder::enumField).
template <class T>
struct FieldReader<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Limits = std::shared_ptr<const EnumNames>;
    static Limits defaultLimits() { return nullptr; }
    static std::string kind(const Limits& names) { return names ? read::enumKind(*names) : "a name"; }
    static Status read(const nlohmann::json& j, T& out, ReferenceResolver&, const Limits& names) {
        if (!names) return Error{"the field has no table of names"};
        return read::into(out, read::enumeration(j, *names));
    }
};

template <class T>
struct FieldReader<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    using Limits = Range;
    static Limits defaultLimits() { return kAnyNumber; }
    static std::string kind(const Limits& r) { return read::numberKind(r); }
    static Status read(const nlohmann::json& j, T& out, ReferenceResolver&, const Limits& r) {
        return read::into(out, read::number(j, r));
    }
};

// A string field takes any text, or only the names given: `.field("shape", &Image::shape,
// oneOf({"rect", "rounded", "ellipse"}))`.
template <>
struct FieldReader<std::string> {
    using Limits = std::shared_ptr<const EnumNames>;
    static Limits defaultLimits() { return nullptr; }
    static std::string kind(const Limits& names) { return names ? read::enumKind(*names) : "a string"; }
    static Status read(const nlohmann::json& j, std::string& out, ReferenceResolver&, const Limits& names) {
        if (!names) return read::into(out, read::text(j));
        Result<int> index = read::enumeration(j, *names);
        if (!index) return Error{index.error()};
        out = names->entries[static_cast<size_t>(*index)].first;
        return {};
    }
};
std::shared_ptr<const EnumNames> oneOf(std::initializer_list<const char*> names);

template <>
struct FieldReader<Vec2> {
    using Limits = Range;
    static Limits defaultLimits() { return kAnyNumber; }
    static std::string kind(const Limits& r) { return "[x, y], each " + read::numberKind(r); }
    static Status read(const nlohmann::json& j, Vec2& out, ReferenceResolver&, const Limits& r) {
        return read::into(out, read::vec2(j, r));
    }
};

template <>
struct FieldReader<Vec3> {
    using Limits = Range;
    static Limits defaultLimits() { return kAnyNumber; }
    static std::string kind(const Limits& r) { return "[x, y] or [x, y, z], each " + read::numberKind(r); }
    static Status read(const nlohmann::json& j, Vec3& out, ReferenceResolver&, const Limits& r) {
        return read::into(out, read::vec3(j, r));
    }
};

template <>
struct FieldReader<Color> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) { return "[r, g, b] or [r, g, b, a] (0..1) or \"#rrggbb[aa]\""; }
    static Status read(const nlohmann::json& j, Color& out, ReferenceResolver&, const Limits&) {
        return read::into(out, read::color(j));
    }
};

namespace detail {
// A reference field is filled once the whole file is built, so it may name objects that come
// later. `resolve(object, path, type, out)` sets `out` from the object found at the path, or says why not.
template <class R, class Resolve>
Status deferReference(const nlohmann::json& j, R& out, ReferenceResolver& r, std::string_view kind, Resolve resolve) {
    Result<read::Reference> ref = read::reference(j, kind);
    if (!ref) return Error{ref.error()};
    if (ref->path.empty()) {
        out.reset();
        return {};
    }
    if (!r.deferred) return Error{"a reference cannot be resolved here"};
    r.deferred->push_back(
        [target = &out, find = r.findObject, path = ref->path, type = ref->type, resolve]() -> Status {
            SceneObject* o = find(path);
            if (!o) return Error{"dangling reference @" + read::cut(path)};
            return resolve(*o, path, type, *target);
        });
    return {};
}
}  // namespace detail

template <>
struct FieldReader<Ref<SceneObject>> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) { return "an object reference \"@Path/To/Object\""; }
    static Status read(const nlohmann::json& j, Ref<SceneObject>& out, ReferenceResolver& r, const Limits& s) {
        return detail::deferReference(
            j, out, r, kind(s), [](SceneObject& o, const std::string&, const std::string&, Ref<SceneObject>& target) {
                target = &o;
                return Status{};
            });
    }
};

template <class T>
struct FieldReader<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject> && std::is_base_of_v<Tracked, T>>> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) { return "a component reference \"@Path/To/Object#Type\""; }
    static Status read(const nlohmann::json& j, Ref<T>& out, ReferenceResolver& r, const Limits& s) {
        return detail::deferReference(
            j, out, r, kind(s),
            [](SceneObject& o, const std::string& path, const std::string& type, Ref<T>& target) -> Status {
                T* c = type.empty() ? o.getComponent<T>() : dynamic_cast<T*>(detail::findComponentByTypeName(o, type));
                if (!c) {
                    std::string e = "@";
                    e += read::cut(path);
                    e += " has no component";
                    if (!type.empty()) {
                        e += ' ';
                        e += read::cut(type);
                    }
                    e += " of the field's type";
                    return Error{std::move(e)};
                }
                target = c;
                return {};
            });
    }
};

// A list takes its elements' limits: `.field("points", &Path::points, kPositionRange)`.
template <class T>
struct FieldReader<std::vector<T>> {
    using Limits = typename FieldReader<T>::Limits;
    static Limits defaultLimits() { return FieldReader<T>::defaultLimits(); }
    static std::string kind(const Limits& s) { return "a list, each " + FieldReader<T>::kind(s); }
    static Status read(const nlohmann::json& j, std::vector<T>& out, ReferenceResolver& r, const Limits& s) {
        std::vector<T> values;
        Status listed = read::list(j, read::kMaxListSize, "a list", [&](const nlohmann::json& element, size_t i) {
            // Sized up front: deferred references point into the elements, and a move keeps them.
            if (i == 0) values.resize(read::listSize(j));
            return FieldReader<T>::read(element, values[i], r, s);
        });
        if (listed) out = std::move(values);
        return listed;
    }
};

// One settable field of a component class.
struct FieldDesc {
    std::string name;
    std::string kind;  // for messages and tools: "a number in [0.001, 10000]"
    std::function<Status(Component&, const nlohmann::json&, ReferenceResolver&)> apply;
};

}  // namespace engine
