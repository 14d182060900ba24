// The JSON copy of the record: toJson and fromJson.

#include "game/save/save_codec.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/json_io.h"

#include "game/save/save_layout.h"

namespace game {

using namespace save_layout;

namespace {

nlohmann::ordered_json floatJson(float f) {
    if (!std::isfinite(f)) return nullptr;
    // The shortest text that reads back as this float, held as the double of that text, so the
    // JSON shows "0.1" and not the double nearest to 0.1f.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, end, d);
    (void)ec;
    return d;
}

nlohmann::ordered_json listJson(const Dictionary& d) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["Keys"] = nlohmann::ordered_json::array();
    out["Values"] = nlohmann::ordered_json::array();
    if (d.Keys)
        for (const auto& k : *d.Keys) out["Keys"].push_back(k);
    if (d.Values)
        for (bool v : *d.Values) out["Values"].push_back(v);
    return out;
}

using Json = nlohmann::ordered_json;

// "\"name\"", built by appending: GCC 12 warns falsely on some operator+ chains.
std::string quoted(const char* name) { return std::string("\"").append(name).append("\""); }

const Json& field(const Json& object, const char* name, const char* where) {
    auto it = object.find(name);
    if (it == object.end()) fail(std::string(where) + " has no member \"" + name + "\"");
    return *it;
}

void onlyMembers(const Json& object, std::initializer_list<const char*> names, const char* where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* n : names) known = known || it.key() == n;
        if (!known) fail(std::string(where) + " has an unknown member \"" + it.key() + "\"");
    }
}

int32_t jsonInt32(const Json& object, const char* name) {
    const Json& v = field(object, name, "the record");
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        int64_t i = v.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(i);
    } else if (v.is_number_unsigned() &&
               v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<int32_t>(v.get<uint64_t>());
    }
    fail(quoted(name) + " is not a 32-bit integer");
}

float jsonFloat(const Json& object, const char* name, const char* where) {
    const Json& v = field(object, name, where);
    if (!v.is_number()) fail(quoted(name) + " is not a number");
    double d = v.get<double>();
    // Rounds to nearest: values a little past the largest float still give it, the rest give inf.
    auto f = static_cast<float>(d);
    if (!std::isfinite(f)) fail(quoted(name) + " is out of range for a 32-bit float");
    return f;
}

bool jsonBool(const Json& object, const char* name) {
    const Json& v = field(object, name, "the record");
    if (!v.is_boolean()) fail(quoted(name) + " is not true or false");
    return v.get<bool>();
}

Dictionary jsonDictionary(const Json& object, const char* name) {
    const Json& d = field(object, name, "the record");
    if (!d.is_object()) fail(quoted(name) + " is not an object");
    onlyMembers(d, {"Keys", "Values"}, name);
    Dictionary out;
    const Json& keys = field(d, "Keys", name);
    const Json& values = field(d, "Values", name);
    if (!keys.is_null()) {
        if (!keys.is_array()) fail("\"" + std::string(name) + ".Keys\" is not an array");
        out.Keys.emplace();
        for (const Json& k : keys) {
            if (!k.is_string()) fail("\"" + std::string(name) + ".Keys\" holds something other than a string");
            out.Keys->push_back(k.get<std::string>());
        }
    }
    if (!values.is_null()) {
        if (!values.is_array()) fail("\"" + std::string(name) + ".Values\" is not an array");
        out.Values.emplace();
        for (const Json& v : values) {
            if (!v.is_boolean()) fail("\"" + std::string(name) + ".Values\" holds something other than true or false");
            out.Values->push_back(v.get<bool>());
        }
    }
    return out;
}

}  // namespace

std::string toJson(const SerializedGame& g) {
    Json j = Json::object();
    j["progress"] = g.progress;
    j["playerPosition"] = {{"x", floatJson(g.playerPosition.x)},
                           {"y", floatJson(g.playerPosition.y)},
                           {"z", floatJson(g.playerPosition.z)}};
    j["isPlayerUnderground"] = g.isPlayerUnderground;
    auto maps = dictionaries(g);
    for (size_t i = 0; i < maps.size(); ++i) j[kDictionaryFields[i]] = listJson(*maps[i]);
    j["isTutorialHidden"] = g.isTutorialHidden;
    j["musicParam"] = floatJson(g.musicParam);
    j["isGameFinished"] = g.isGameFinished;
    j["serializationTime"] = floatJson(g.serializationTime);
    j["version"] = g.version;
    j["isValid"] = g.isValid;
    return j.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

SerializedGame fromJson(std::string_view text) {
    std::string error;
    auto parsed = engine::parseJson(text, "", error);
    if (!parsed) fail("not valid JSON (" + error + ")");
    Json j = std::move(*parsed);
    if (!j.is_object()) fail("the JSON is not an object");
    onlyMembers(j,
                {"progress", "playerPosition", "isPlayerUnderground", "plantUnlocked", "plantHinted", "isTriggered",
                 "isTutorialHidden", "musicParam", "isGameFinished", "serializationTime", "version", "isValid"},
                "the record");
    SerializedGame g;
    g.progress = jsonInt32(j, "progress");
    const Json& p = field(j, "playerPosition", "the record");
    if (!p.is_object()) fail("\"playerPosition\" is not an object");
    onlyMembers(p, {"x", "y", "z"}, "playerPosition");
    g.playerPosition = {jsonFloat(p, "x", "playerPosition"), jsonFloat(p, "y", "playerPosition"),
                        jsonFloat(p, "z", "playerPosition")};
    g.isPlayerUnderground = jsonBool(j, "isPlayerUnderground");
    auto maps = dictionaries(g);
    for (size_t i = 0; i < maps.size(); ++i) *maps[i] = jsonDictionary(j, kDictionaryFields[i]);
    g.isTutorialHidden = jsonBool(j, "isTutorialHidden");
    g.musicParam = jsonFloat(j, "musicParam", "the record");
    g.isGameFinished = jsonBool(j, "isGameFinished");
    g.serializationTime = jsonFloat(j, "serializationTime", "the record");
    g.version = jsonInt32(j, "version");
    g.isValid = jsonBool(j, "isValid");
    return g;
}

}  // namespace game
