#pragma once
// Fixed-capacity single-producer single-consumer queue: how the game thread hands work to the
// audio thread (and finished work back) without a lock the audio thread could wait on.

#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

template <typename T>
class SpscQueue {
public:
    explicit SpscQueue(size_t capacity) : m_slots(capacity + 1) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // Producer side. False when full (the item is not taken).
    bool push(const T& item) {
        size_t head = m_head.load(std::memory_order_relaxed);
        size_t next = head + 1 == m_slots.size() ? 0 : head + 1;
        if (next == m_tail.load(std::memory_order_acquire)) return false;
        m_slots[head] = item;
        m_head.store(next, std::memory_order_release);
        return true;
    }
    // Consumer side. False when empty.
    bool pop(T& item) {
        size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire)) return false;
        item = m_slots[tail];
        m_tail.store(tail + 1 == m_slots.size() ? 0 : tail + 1, std::memory_order_release);
        return true;
    }
    size_t capacity() const { return m_slots.size() - 1; }

private:
    std::vector<T> m_slots;
    alignas(64) std::atomic<size_t> m_head{0};
    alignas(64) std::atomic<size_t> m_tail{0};
};

}  // namespace engine
