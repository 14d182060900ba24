/*
 * Computes SHA-256 digests through one of two interchangeable block functions, one in plain C++
 * and one using processor instructions. Data flows from sha256 into digest, which feeds the whole
 * 64-byte blocks straight from the input and then a padded tail. The eight-word state in digest is
 * the only thing carried between those two calls, so both block functions must take it and leave
 * it in the same plain word order. The processor is queried once and the choice kept for later
 * calls.
 */
#include "engine/core/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace engine {

namespace {

// Both block functions index this by round number, compressSha loading four entries at a time, so
// the order matters to both.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one block into h. The eighth working variable is called k because h already names the
// state.
void compress(uint32_t h[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The rounds worked on copies, so h still holds the state from before this block; adding it
    // chains the blocks together.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

void compressPortable(uint32_t h[8], const uint8_t* blocks, size_t count) {
    for (size_t b = 0; b < count; ++b) compress(h, blocks + 64 * b);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The processor's SHA instructions (Intel SHA extensions, also on AMD since Zen): about ten
// times the plain rounds, which matters for the save's files, hashed on every save.
bool hasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Read these bits now: the next query overwrites c.
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

// The state is kept as the instructions want it: ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void compressSha(uint32_t h[8], const uint8_t* blocks, size_t count) {
    // Reverses the bytes within each 32-bit word, since the message is big-endian and the loads
    // are little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    for (size_t b = 0; b < count; ++b) {
        const uint8_t* block = blocks + 64 * b;
        const __m128i abef = state0, cdgh = state1;
        __m128i w[4];
        // Unrolled, the schedule stays in registers.
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            // Words 4g to 4g+3 of the schedule: read for the first four groups, then derived.
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteSwap);
            } else {
                // w is a ring of four groups, and slot g & 3 still holds the words from 16 back.
                // For g = 4, words 16 to 19 replace words 0 to 3, and the alignr below picks words
                // 9 to 12, the w[i - 7] term of the plain version.
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(t, w[(g + 3) & 3]);
            }
            __m128i m = _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Each instruction runs two rounds on the low two words of m and returns the new ABEF,
            // while the old ABEF serves as the next CDGH. The two variables therefore swap roles,
            // and the second call, with the high words of m moved down, swaps them back.
            state1 = _mm_sha256rnds2_epu32(state1, state0, m);
            state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(m, 0x0E));
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }
    // Undoes the reordering done on entry, so h is again in the order a to h.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}
#endif

using Compress = void (*)(uint32_t*, const uint8_t*, size_t);

Compress chosen() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // A function-local static is initialised once, even when threads race to the first call.
    static const Compress c = hasShaInstructions() ? compressSha : compressPortable;
    return c;
#else
    return compressPortable;
#endif
}

std::array<uint8_t, 32> digest(std::string_view bytes, Compress blocksOf) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t whole = bytes.size() / 64;
    blocksOf(h, p, whole);
    p += whole * 64;
    const size_t n = bytes.size() - whole * 64;
    // The tail, a one bit, zeros, and the length in bits: one or two blocks.
    uint8_t tail[128] = {};
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(tail, p, n);
    tail[n] = 0x80;
    // The marker byte and the 8-byte length need 9 bytes after the tail: n = 55 just fills one
    // block, n = 56 needs a second.
    size_t blocks = n < 56 ? 1 : 2;
    uint64_t bits = uint64_t(bytes.size()) * 8;
    // Written big-endian, backwards from the last byte of the final block: a 3-byte input has 24
    // bits, so tail[63] is 24 and the seven bytes before it are 0.
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    blocksOf(h, tail, blocks);
    std::array<uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = uint8_t(h[i] >> (24 - 8 * j));
    return out;
}

}  // namespace

std::array<uint8_t, 32> sha256(std::string_view bytes) { return digest(bytes, chosen()); }

std::array<uint8_t, 32> sha256Plain(std::string_view bytes) { return digest(bytes, compressPortable); }

bool sha256UsesProcessorInstructions() { return chosen() != compressPortable; }

std::string sha256Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(64);
    // High half first: a byte of 0x4a gives '4', then 'a'.
    for (uint8_t b : sha256(bytes)) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

}  // namespace engine
