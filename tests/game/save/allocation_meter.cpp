/*
 * Replaces the global operator new and delete so that a test can measure the heap use of a stretch
 * of code. Every form goes through allocate and release, which update per-thread counters while an
 * AllocationMeter is alive on that thread. Creating a meter resets the counters, so only one
 * should be in use per thread at a time.
 */
#include "tests/game/save/allocation_meter.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

struct MeterState {
    bool active = false;
    int64_t current = 0;  // may dip below zero when freeing what was held before the start
    int64_t peak = 0;
    uint64_t total = 0;
};
// Per thread, so allocations made by other threads are not counted.
thread_local MeterState t_meter;

void* allocate(size_t size) {
    // operator new must return a non-null pointer even for size 0, which malloc does not promise.
    void* p = std::malloc(size ? size : 1);
    if (p && t_meter.active) {
        // Counts the usable block size, which may exceed the request; release subtracts the same
        // measure, so the two balance.
        auto usable = static_cast<int64_t>(malloc_usable_size(p));
        t_meter.current += usable;
        t_meter.total += static_cast<uint64_t>(usable);
        if (t_meter.current > t_meter.peak) t_meter.peak = t_meter.current;
    }
    return p;
}

void release(void* p) {
    if (!p) return;
    // The size must be read before the block is freed.
    if (t_meter.active) t_meter.current -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace save_test {

AllocationMeter::AllocationMeter() { t_meter = MeterState{true, 0, 0, 0}; }
AllocationMeter::~AllocationMeter() { t_meter.active = false; }
size_t AllocationMeter::peakBytes() const { return static_cast<size_t>(t_meter.peak); }
size_t AllocationMeter::totalBytes() const { return static_cast<size_t>(t_meter.total); }

}  // namespace save_test
