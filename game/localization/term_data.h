#pragma once
// The loaded translation table: language names in header order and, by English text, the
// translations in column order (an absent element: the row was shorter than the header).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/ordered_map.h"

namespace game {

namespace TermData {

// Lets the table be searched with a string_view, without making a string per lookup.
struct TermHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class Terms {
public:
    using Row = std::vector<std::optional<std::string>>;
    // Header cell -> language index: the first cell -1 (English), the second 0 (Chinese), ...
    engine::OrderedMap<std::string, int> languageIndicies;
    std::unordered_map<std::string, Row, TermHash, std::equal_to<>> termTranslations;

    const Row* find(std::string_view englishText) const {
        auto it = termTranslations.find(englishText);
        return it == termTranslations.end() ? nullptr : &it->second;
    }
};

}  // namespace TermData

}  // namespace game
