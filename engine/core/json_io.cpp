#include "engine/core/json_io.h"

#include <cmath>

#include <algorithm>

namespace engine {

size_t jsonTooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return i;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;  // unbalanced text is the parser's to report
                break;
            default: break;
        }
    }
    return std::string_view::npos;
}

namespace {
// The depth checked first, then the parse; `parse` gives null when called off.
template <class Parse>
Result<nlohmann::json> parseChecked(std::string_view text, std::string_view what, int maxDepth, Parse&& parse) {
    const std::string prefix = what.empty() ? std::string() : std::string(what) + ": ";
    if (size_t at = jsonTooDeepAt(text, maxDepth); at != std::string_view::npos)
        return Error{prefix + "bad JSON: nested deeper than " + std::to_string(maxDepth) + " levels at byte " +
                     std::to_string(at)};
    try {
        if (std::optional<nlohmann::json> parsed = parse()) return std::move(*parsed);
        return Error{prefix + "stopped"};
    } catch (const nlohmann::json::exception& e) {
        return Error{prefix + "bad JSON: " + e.what()};
    }
}

// The parser that json::parse uses, asked at each object and array whether to go on.
class StoppableDomParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    StoppableDomParser(nlohmann::json& result, const std::atomic<bool>& stop)
        : json_sax_dom_parser(result, true), m_stop(stop) {}
    bool start_object(std::size_t n) {
        return !m_stop.load(std::memory_order_relaxed) && json_sax_dom_parser::start_object(n);
    }
    bool start_array(std::size_t n) {
        return !m_stop.load(std::memory_order_relaxed) && json_sax_dom_parser::start_array(n);
    }

private:
    const std::atomic<bool>& m_stop;
};
}  // namespace

Result<nlohmann::json> parseJson(std::string_view text, std::string_view what, int maxDepth) {
    return parseChecked(text, what, maxDepth,
                        [&] { return std::optional<nlohmann::json>(nlohmann::json::parse(text)); });
}

Result<nlohmann::json> parseJson(std::string_view text, std::string_view what, const std::atomic<bool>& stop,
                                 int maxDepth) {
    return parseChecked(text, what, maxDepth, [&]() -> std::optional<nlohmann::json> {
        nlohmann::json result;
        StoppableDomParser dom(result, stop);
        if (!nlohmann::json::sax_parse(text, &dom)) return std::nullopt;
        return result;
    });
}

namespace {
// Appends `v` to `out` until `out` holds more than `limit` characters. Every level adds at
// least one character, so the recursion is never deeper than `limit`, whatever the value.
void excerpt(const nlohmann::json& v, std::string& out, size_t limit) {
    if (out.size() > limit) return;
    if (v.is_string()) {
        // Quote a bounded prefix only: a 100 MB string is not copied to be cut.
        const auto& s = v.get_ref<const std::string&>();
        nlohmann::json part = s.substr(0, limit - std::min(limit, out.size()) + 1);
        out += part.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (out.size() > limit) return;
            if (!first) out += ",";
            first = false;
            excerpt(e, out, limit);
        }
        out += ']';
        return;
    }
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (out.size() > limit) return;
            if (!first) out += ",";
            first = false;
            excerpt(nlohmann::json(it.key()), out, limit);
            out += ":";
            excerpt(it.value(), out, limit);
        }
        out += '}';
        return;
    }
    if (v.is_number_float() && !std::isfinite(v.get<double>())) {
        // dump() writes a non-finite number as null; say what it was.
        double d = v.get<double>();
        out += std::isnan(d) ? "NaN" : d > 0 ? "infinity" : "-infinity";
        return;
    }
    out += v.dump();  // a number, a boolean or null: short
}
}  // namespace

std::string jsonExcerpt(const nlohmann::json& value, size_t maxChars) {
    std::string text;
    excerpt(value, text, maxChars);
    if (text.size() <= maxChars) return text;
    size_t cut = maxChars;
    // Do not cut a UTF-8 sequence in half.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace engine
