#pragma once
// SHA-256 (FIPS 180-4), for telling a file that was written from one that merely decodes: the
// save's integrity record keeps each file's digest.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Uses the processor's SHA instructions where it has them (x86-64), else plain rounds.
std::array<uint8_t, 32> sha256(std::string_view bytes);
// Always the plain rounds, and whether sha256 takes the instructions: the tests hold the two
// against each other.
std::array<uint8_t, 32> sha256Plain(std::string_view bytes);
bool sha256UsesProcessorInstructions();
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace engine
