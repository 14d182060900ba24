/*
 * Turns JSON values into checked C++ values, or into an error that says what was expected and
 * quotes what was found. The scalar readers test the JSON type first and the range second, and the
 * vector and colour readers build on number(). list() and members() walk containers, hand each
 * part to a callback and prefix its error with the position or key, so nested faults read as a
 * path. Nothing here keeps state between calls.
 */
#include "engine/content/field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/hex.h"
#include "engine/core/json_io.h"

namespace engine {

// Returns a pointer into entries, valid only while they stay unchanged. If two names share a
// value, the first listed wins.
const std::string* EnumNames::nameOf(int value) const {
    for (auto& [name, v] : entries)
        if (v == value) return &name;
    return nullptr;
}

// Each name's value is its position in the list; the string FieldReader relies on this when it
// uses the value as an index into entries.
std::shared_ptr<const EnumNames> oneOf(std::initializer_list<const char*> names) {
    auto n = std::make_shared<EnumNames>();
    int i = 0;
    for (const char* name : names) n->entries.emplace_back(name, i++);
    return n;
}

namespace read {
namespace {
constexpr size_t kShownLength = 60;

std::string numberText(double v) {
    char buf[32];
    // Whole numbers print in full, so 1000000 does not become 1e+06 as %g would have it. The 1e15
    // bound is tested first and keeps the cast within long long; infinities and NaN fail it and go
    // to %g.
    if (std::fabs(v) < 1e15 && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

// Values are quoted through the one excerpt writer of the runtime: never whole, never deep.
std::string shown(const nlohmann::json& j) { return jsonExcerpt(j, kShownLength); }

std::string cut(std::string_view text) {
    if (text.size() <= kShownLength) return std::string(text);
    // The dots count towards the limit: a 100-byte name becomes 57 bytes plus "...", 60 in all.
    std::string s(text.substr(0, kShownLength - 3));
    s += "...";
    return s;
}

std::string expect(std::string_view what, const nlohmann::json& j) {
    std::string s = "expected ";
    s += what;
    s += ", got ";
    s += shown(j);
    return s;
}

std::string rangeText(Range r) {
    std::string s = "[";
    s += numberText(r.min);
    s += ", ";
    s += numberText(r.max);
    s += "]";
    return s;
}
std::string numberKind(Range r) { return "a number in " + rangeText(r); }

std::string enumKind(const EnumNames& names) {
    std::string s = "one of ";
    for (size_t i = 0; i < names.entries.size(); ++i) {
        if (i) s += ", ";
        s += "\"" + names.entries[i].first + "\"";
    }
    return s;
}

bool isNull(const nlohmann::json& j) { return j.is_null(); }

Result<bool> boolean(const nlohmann::json& j) {
    if (!j.is_boolean()) return Error{expect("true or false", j)};
    return j.get<bool>();
}

Result<double> number(const nlohmann::json& j, Range r) {
    if (!j.is_number()) return Error{expect(numberKind(r), j)};
    double v = j.get<double>();
    // NaN fails both comparisons, so it is refused with the infinities.
    if (!std::isfinite(v) || !(v >= r.min && v <= r.max)) return Error{expect(numberKind(r), j)};
    return v;
}

Result<long long> integer(const nlohmann::json& j, long long min, long long max) {
    // Built only when a value is refused. The full int range is described without its bounds,
    // which would tell the reader nothing useful.
    auto what = [&] {
        if (min == std::numeric_limits<int>::lowest() && max == std::numeric_limits<int>::max())
            return std::string("an integer");
        return "an integer in " + rangeText({static_cast<double>(min), static_cast<double>(max)});
    };
    // Tests how the number is stored, not its value: 3.0 is a floating-point number in JSON and is
    // refused.
    if (!j.is_number_integer()) return Error{expect(what(), j)};
    // The sign of each bound is tested before its cast to unsigned. Without that, a min of -5
    // would turn into a huge number and refuse everything, and a max of -1 would let everything
    // through.
    if (j.is_number_unsigned()) {
        auto v = j.get<unsigned long long>();
        // JSON reads every whole number from 0 up as unsigned: the lower bound holds here too.
        if (max < 0 || v > static_cast<unsigned long long>(max) ||
            (min > 0 && v < static_cast<unsigned long long>(min)))
            return Error{expect(what(), j)};
        return static_cast<long long>(v);
    }
    auto v = j.get<long long>();
    if (v < min || v > max) return Error{expect(what(), j)};
    return static_cast<long long>(v);
}

Result<std::string> text(const nlohmann::json& j) {
    if (!j.is_string()) return Error{expect("a string", j)};
    return j.get<std::string>();
}

// Values gather in v and reach out only once all have passed, so a bad element leaves out
// untouched. A list shorter than max leaves the remaining slots of out as they were. v has eight
// slots, so max must not exceed 8.
Status numbers(const nlohmann::json& j, float* out, size_t min, size_t max, Range r, std::string_view kind) {
    auto what = [&] { return std::string(kind) + ", each " + numberKind(r); };
    if (!j.is_array() || j.size() < min || j.size() > max) return Error{expect(what(), j)};
    float v[8] = {};
    for (size_t i = 0; i < j.size() && i < 8; ++i) {
        Result<double> d = number(j[i], r);
        if (!d) return Error{expect(what(), j)};
        v[i] = static_cast<float>(*d);
    }
    for (size_t i = 0; i < j.size(); ++i) out[i] = v[i];
    return {};
}

Result<Vec2> vec2(const nlohmann::json& j, Range r) {
    float v[2] = {0, 0};
    if (Status s = numbers(j, v, 2, 2, r, "[x, y]"); !s) return Error{s.error()};
    return Vec2{v[0], v[1]};
}

Result<Vec3> vec3(const nlohmann::json& j, Range r, float defaultZ) {
    // The default z is placed beforehand because numbers() writes only the elements present: [3,
    // 4] with a default of 0 gives (3, 4, 0).
    float v[3] = {0, 0, defaultZ};
    if (Status s = numbers(j, v, 2, 3, r, "[x, y] or [x, y, z]"); !s) return Error{s.error()};
    return Vec3{v[0], v[1], v[2]};
}

Result<Color> color(const nlohmann::json& j) {
    static const char* kind = "[r, g, b] or [r, g, b, a] (0..1) or \"#rrggbb[aa]\"";
    if (j.is_string()) {
        Color c;
        if (!parseHexColor(j.get_ref<const std::string&>(), c)) return Error{expect(kind, j)};
        return c;
    }
    // Starting from ones makes a three-element colour opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    float v[4] = {1, 1, 1, 1};
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return Error{expect(kind, j)};
    for (size_t i = 0; i < j.size(); ++i) {
        Result<double> d = number(j[i], kUnitRange);
        if (!d) return Error{expect(kind, j)};
        v[i] = static_cast<float>(*d);
    }
    return Color{v[0], v[1], v[2], v[3]};
}

// Names must match exactly, including case. A value that is not a string gets the same error as an
// unknown name, listing the accepted ones.
Result<int> enumeration(const nlohmann::json& j, const EnumNames& names) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        for (auto& [name, value] : names.entries)
            if (name == s) return value;
    }
    return Error{expect(enumKind(names), j)};
}

Result<Reference> reference(const nlohmann::json& j, std::string_view kind) {
    // Null is a valid answer meaning "no target"; deferReference() recognises it by the empty path
    // and resets the field.
    if (j.is_null()) return Reference{};
    if (!j.is_string()) return Error{expect(kind, j)};
    const std::string& s = j.get_ref<const std::string&>();
    // The length test must come first, as it makes s[1] valid. "@#Type" is refused because its
    // empty path would otherwise pass for null.
    if (s.size() < 2 || s[0] != '@' || s[1] == '#') return Error{expect(kind, j)};
    size_t hash = s.find('#');
    // In "@A/B#T" the hash is at 4, so the path is the 3 characters from index 1, "A/B", and the
    // type is "T". Without a hash the type is empty.
    return Reference{s.substr(1, hash == std::string::npos ? std::string::npos : hash - 1),
                     hash == std::string::npos ? "" : s.substr(hash + 1)};
}

// The array test matters because size() on an object counts its members and on a plain value gives
// 1.
size_t listSize(const nlohmann::json& j) { return j.is_array() ? j.size() : 0; }

Status list(const nlohmann::json& j, size_t maxCount, std::string_view kind,
            const std::function<Status(const nlohmann::json&, size_t)>& each, std::string_view label) {
    if (!j.is_array()) return Error{expect(kind, j)};
    // Checked before the first callback, so an oversized list costs no per-element work.
    if (j.size() > maxCount)
        return Error{"expected " + std::string(kind) + " of at most " + std::to_string(maxCount) + " values, got " +
                     std::to_string(j.size())};
    // Stops at the first error, by which time earlier elements have already been passed to the
    // callback; a caller that wants all or nothing must collect them aside, as the vector
    // FieldReader does.
    for (size_t i = 0; i < j.size(); ++i)
        if (Status s = each(j[i], i); !s) {
            // For element 2, an empty label gives "[2]: " and the label "key" gives "key 2: ".
            std::string where = label.empty() ? std::string("[") : std::string(label) + " ";
            where += std::to_string(i);
            where += label.empty() ? "]: " : ": ";
            return Error{where + s.error()};
        }
    return {};
}

Status members(const nlohmann::json& j, std::string_view kind, std::initializer_list<std::string_view> keys,
               const std::function<Status(const std::string& key, const nlohmann::json& value)>& each) {
    if (!j.is_object()) return Error{expect(kind, j)};
    // An empty key list turns this check off. It runs as a separate pass so that an unknown key is
    // refused before the callback has acted on any other.
    if (keys.size())
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                return Error{"unknown field \"" + cut(it.key()) + "\""};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (Status s = each(it.key(), it.value()); !s) return Error{cut(it.key()) + ": " + s.error()};
    return {};
}

// A key that is present with a null value yields a pointer to that null, which differs from
// nullptr for an absent key. The pointer refers into j and must not outlive it.
const nlohmann::json* find(const nlohmann::json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

}  // namespace read
}  // namespace engine
