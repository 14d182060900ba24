#pragma once
// A fixed number of values that start as zero and take no memory until written. Large ones are
// pages asked of the system, which maps each page only when it is first written: a delay line
// whose sound is never heard (an ambience bed far from the listener) costs address space, not
// memory. Small ones, and platforms without such pages, take zeroed memory from the heap.
//
// For trivially copyable values only (the bytes are zero; no constructor runs). Moves, never
// copies. Memory that cannot be had throws std::bad_alloc, as a vector's would.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

namespace zeroed {
// Zeroed bytes (nullptr when the system has no memory to give), and their release; `pages`
// says which kind they are, for the release.
void* allocate(size_t bytes, bool& pages);
void release(void* at, size_t bytes, bool pages);
}  // namespace zeroed

template <class T>
class ZeroedBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "the values are bytes set to zero");

public:
    ZeroedBuffer() = default;
    explicit ZeroedBuffer(size_t count) {
        if (count == 0) return;
        if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        m_data = static_cast<T*>(zeroed::allocate(count * sizeof(T), m_pages));
        if (!m_data) throw std::bad_alloc();
        m_size = count;
    }
    ~ZeroedBuffer() { zeroed::release(m_data, m_size * sizeof(T), m_pages); }
    ZeroedBuffer(ZeroedBuffer&& other) noexcept { swap(other); }
    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
        ZeroedBuffer gone(std::move(other));
        swap(gone);
        return *this;
    }
    ZeroedBuffer(const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    void swap(ZeroedBuffer& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_pages, other.m_pages);
    }
    T* m_data = nullptr;
    size_t m_size = 0;
    bool m_pages = false;
};

}  // namespace engine
