#pragma once
// Errors raised to callers of the core pools.

#include <stdexcept>

namespace game {

// A stored value or event was asked for with other types than it has.
class InvalidCastException : public std::runtime_error {
public:
    InvalidCastException() : std::runtime_error("Specified cast is not valid.") {}
};

}  // namespace game
