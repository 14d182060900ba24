#pragma once
// Measures the heap this thread allocates while a meter lives: the peak of bytes held beyond
// what was held when it started, and the total requested. Counts through the global operator
// new and delete of this test program (allocation_meter.cpp replaces them).

#include <cstddef>

namespace save_test {

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    size_t peakBytes() const;
    size_t totalBytes() const;
};

}  // namespace save_test
