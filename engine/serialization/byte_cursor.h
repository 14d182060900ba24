#pragma once
// The byte-level pieces of MS-NRBF shared by every reader and writer of it: little-endian
// integers and floats, and the 7-bit encoded length before a string ("length-prefixed string").
//
// ByteCursor reads from a borrowed buffer and never reads past its end: each call checks what is
// left and returns false (or a status) without moving when the bytes are not there. It throws
// nothing and allocates nothing, so callers decide how a short or bad input is reported.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine::nrbf {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// --- writing into a buffer sized beforehand ---

// Bytes taken by the 7-bit encoded length `n`: one per 7 bits.
constexpr size_t lengthPrefixSize(size_t n) {
    size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}
// Writes the 7-bit encoded length `n` at `p` (lengthPrefixSize(n) bytes); returns the end.
inline char* putLengthPrefix(char* p, size_t n) {
    while (n >= 0x80) {
        *p++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return p;
}
// Writes the low `n` bytes of `v` little-endian at `p`; returns the end.
inline char* putLittleEndian(char* p, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) *p++ = static_cast<char>(v >> (8 * i));
    return p;
}
inline char* putInt32(char* p, int32_t v) {
    if constexpr (std::endian::native == std::endian::little) {  // one store, not four
        std::memcpy(p, &v, 4);
        return p + 4;
    }
    return putLittleEndian(p, static_cast<uint32_t>(v), 4);
}

// --- reading ---

class ByteCursor {
public:
    // What lengthPrefixed() found; everything but Ok leaves the cursor where the prefix began.
    enum class Text { Ok, Short, TooLong, PastEnd, NotUtf8 };

    explicit ByteCursor(std::string_view bytes)
        : m_begin(reinterpret_cast<const unsigned char*>(bytes.data())), m_p(m_begin), m_end(m_begin + bytes.size()) {}

    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    size_t position() const { return static_cast<size_t>(m_p - m_begin); }
    bool atEnd() const { return m_p == m_end; }
    const unsigned char* here() const { return m_p; }
    // Moves `n` bytes on; false (and no move) when fewer are left.
    bool skip(size_t n) {
        if (n > left()) return false;
        m_p += n;
        return true;
    }
    void seek(size_t position) { m_p = m_begin + (position < size() ? position : size()); }
    size_t size() const { return static_cast<size_t>(m_end - m_begin); }

    bool u8(uint8_t& v) {
        if (m_p == m_end) return false;
        v = *m_p++;
        return true;
    }
    // The low `n` (at most 8) bytes, little-endian.
    bool littleEndian(size_t n, uint64_t& v) {
        if (n > left()) return false;
        v = 0;
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(m_p[i]) << (8 * i);
        m_p += n;
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        if constexpr (std::endian::native == std::endian::little) std::memcpy(&v, m_p, 4);
        else v = uint32_t{m_p[0]} | uint32_t{m_p[1]} << 8 | uint32_t{m_p[2]} << 16 | uint32_t{m_p[3]} << 24;
        m_p += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool single(float& f) {
        uint32_t u;
        if (!u32(u)) return false;
        f = std::bit_cast<float>(u);
        return true;
    }

    // Matching: true and past the bytes when they are exactly these, else false and no move.
    bool expect(uint8_t b) {
        if (m_p == m_end || *m_p != b) return false;
        ++m_p;
        return true;
    }
    bool expect(std::string_view s) {
        if (left() < s.size() || std::memcmp(m_p, s.data(), s.size()) != 0) return false;
        m_p += s.size();
        return true;
    }
    bool expectInt32(int32_t v) {
        const unsigned char* at = m_p;
        int32_t got;
        if (i32(got) && got == v) return true;
        m_p = at;
        return false;
    }

    // A length-prefixed string: a 7-bit encoded length (at most 5 bytes, at most 2^31-1), then
    // that many bytes of UTF-8. `text` refers into the buffer.
    Text lengthPrefixed(std::string_view& text) {
        const unsigned char* at = m_p;
        uint32_t length;
        if (m_p != m_end && *m_p < 0x80) [[likely]] {  // most strings are shorter than 128 bytes
            length = *m_p++;
        } else {
            length = 0;
            for (int i = 0;; ++i) {
                if (m_p == m_end) return fail(at, Text::Short);
                uint8_t b = *m_p++;
                if (i == 4 && (b & 0xf8) != 0) return fail(at, Text::TooLong);  // past 31 bits or 5 bytes
                length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
                if (!(b & 0x80)) break;
            }
        }
        if (length > left()) {
            m_lastLength = length;
            return fail(at, Text::PastEnd);
        }
        std::string_view s(reinterpret_cast<const char*>(m_p), length);
        if (!isValidUtf8(s)) return fail(at, Text::NotUtf8);
        m_p += length;
        text = s;
        return Text::Ok;
    }
    // The length whose string ran past the end in the last lengthPrefixed() (for error texts).
    uint32_t lastLength() const { return m_lastLength; }

private:
    Text fail(const unsigned char* at, Text why) {
        m_p = at;
        return why;
    }

    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
    uint32_t m_lastLength = 0;
};

}  // namespace engine::nrbf
