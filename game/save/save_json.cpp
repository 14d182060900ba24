// The JSON copy of the record: toJson and fromJson.

#include "game/save/save_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/json_io.h"

#include "game/save/save_layout.h"

namespace game {

using namespace save_layout;

namespace {

// A NaN or infinity has no JSON number, so it becomes null, which jsonFloat refuses on reading.
// For 0.1f, to_chars gives "0.1" and from_chars the double nearest to that; a plain cast to double
// would print 0.10000000149011612.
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

using Json = nlohmann::ordered_json;

// "\"name\"", built by appending: GCC 12 warns falsely on some operator+ chains.
std::string quoted(const char* name) { return std::string("\"").append(name).append("\""); }

// The reference points into object and lives only as long as it does. The code relies on fail not
// returning, since the end iterator must not be dereferenced.
const Json& field(const Json& object, const char* name, const char* where) {
    auto it = object.find(name);
    if (it == object.end()) fail(std::string(where) + " has no member \"" + name + "\"");
    return *it;
}

// Paired with field, this makes the member set exact: field refuses a missing name, this a surplus
// one.
void onlyMembers(const Json& object, std::initializer_list<const char*> names, const char* where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* n : names) known = known || it.key() == n;
        if (!known) fail(std::string(where) + " has an unknown member \"" + it.key() + "\"");
    }
}

int32_t jsonInt32(const Json& object, const char* name) {
    const Json& v = field(object, name, "the record");
    // The library holds a parsed non-negative integer as unsigned and counts unsigned as integer
    // too, so 5 takes the second branch and -5 the first. 2147483648 is over the limit and reaches
    // fail, as does 5.0, which is held as a floating-point number.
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

// Whole numbers such as 3 are accepted as well as 3.0. A value like 1e39 turns into infinity in
// the cast and is refused.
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

// A null list leaves its optional unset, while [] gives one that is set but empty. The two lists
// are read independently, and their lengths are not compared here.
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

// The copy is written straight into its text, without building the document first (a save's
// maps hold thousands of names), in exactly the form the library's pretty printer gives the same
// object: four spaces a level, UTF-8 kept as it is, invalid UTF-8 replaced. A string that needs
// escaping and every number go through the library itself, so the two cannot differ.
class JsonText {
public:
    explicit JsonText(size_t expected) { m_out.reserve(expected); }

    // One m_first flag is enough for nested containers: next has already cleared it for the parent
    // before a child opens, and close leaves it false because the child just closed counts as an
    // element.
    void open(char bracket) {
        m_out += bracket;
        ++m_depth;
        m_first = true;
    }
    void close(char bracket) {
        // The depth drops first so that the closing bracket lines up with the line that opened it.
        // An empty container gets no line break and stays "[]" or "{}".
        --m_depth;
        if (!m_first) newline();
        m_out += bracket;
        m_first = false;
    }
    // The next member's name, or nothing for the next element of an array.
    void next(const char* name = nullptr) {
        if (!m_first) m_out += ',';
        m_first = false;
        newline();
        // The name goes in unescaped, so it must contain nothing that JSON would escape.
        if (name) m_out.append("\"").append(name).append("\": ");
    }
    void string(const std::string& s) {
        const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes of 0x80 and up, found in every non-ASCII UTF-8 character, fail this test and
            // send the whole string through the library, which puts U+FFFD in place of invalid
            // sequences instead of throwing.
            return u >= 0x20 && u < 0x7f && c != '"' && c != '\\';
        });
        if (plain) m_out.append("\"").append(s).append("\"");
        else m_out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    void boolean(bool b) { m_out += b ? "true" : "false"; }
    void integer(int32_t i) { m_out += std::to_string(i); }
    void number(float f) { m_out += floatJson(f).dump(); }
    // An unset list is written as [] just like an empty one, so jsonDictionary reads it back as
    // set and empty.
    void list(const char* name, const Dictionary& d) {
        next(name);
        open('{');
        next("Keys");
        open('[');
        if (d.Keys)
            for (const std::string& k : *d.Keys) next(), string(k);
        close(']');
        next("Values");
        open('[');
        if (d.Values)
            for (bool v : *d.Values) next(), boolean(v);
        close(']');
        close('}');
    }
    std::string take() { return std::move(m_out); }

private:
    void newline() {
        m_out += '\n';
        m_out.append(4 * static_cast<size_t>(m_depth), ' ');
    }
    std::string m_out;
    int m_depth = 0;
    bool m_first = true;
};

}  // namespace

std::string toJson(const SerializedGame& g) {
    size_t expected = 1024;
    for (const Dictionary* d : dictionaries(g)) {
        // Entries sit three levels deep, so a name costs a line break, 12 spaces, two quotes and a
        // comma: 16 characters beyond its own length. A boolean takes at most 1 + 12 + 5 + 1 = 19,
        // rounded up to 20. A low estimate costs a reallocation, not correctness.
        if (d->Keys)
            for (const std::string& k : *d->Keys) expected += k.size() + 16;
        if (d->Values) expected += d->Values->size() * 20;
    }
    JsonText j(expected);
    j.open('{');
    j.next("progress"), j.integer(g.progress);
    j.next("playerPosition"), j.open('{');
    j.next("x"), j.number(g.playerPosition.x);
    j.next("y"), j.number(g.playerPosition.y);
    j.next("z"), j.number(g.playerPosition.z);
    j.close('}');
    j.next("isPlayerUnderground"), j.boolean(g.isPlayerUnderground);
    auto maps = dictionaries(g);
    // dictionaries(g) and kDictionaryFields must keep the same order, since the index alone ties a
    // map to its name.
    for (size_t i = 0; i < maps.size(); ++i) j.list(kDictionaryFields[i], *maps[i]);
    j.next("isTutorialHidden"), j.boolean(g.isTutorialHidden);
    j.next("musicParam"), j.number(g.musicParam);
    j.next("isGameFinished"), j.boolean(g.isGameFinished);
    j.next("serializationTime"), j.number(g.serializationTime);
    j.next("version"), j.integer(g.version);
    j.next("isValid"), j.boolean(g.isValid);
    j.close('}');
    return j.take() + "\n";
}

// Members are looked up by name, so their order in the text does not matter. version and isValid
// are carried over as plain values and not judged here.
SerializedGame fromJson(std::string_view text) {
    auto parsed = engine::parseJson(text, "");
    if (!parsed) fail("not valid JSON (" + parsed.error() + ")");
    Json j = std::move(*parsed);
    if (!j.is_object()) fail("the JSON is not an object");
    // These names must stay in step with those toJson writes: a member added there but not here
    // would make the game's own copy unreadable.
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
    // The pointers lead into g, so this assignment fills its maps in place.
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
