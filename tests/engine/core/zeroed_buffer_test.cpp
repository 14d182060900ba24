// Zeroed buffers: zeros whatever their size, moved not copied, and a large one takes memory only
// where it is written.

#include "engine/core/zeroed_buffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using engine::ZeroedBuffer;

// The sizes sit on both sides of 64 KiB: 16384 floats are 65536 bytes, 16385 are one value more,
// and the last size is 4 MiB.
TEST(ZeroedBuffer, StartsAsZerosAtEverySizeAndMovesItsValues) {
    for (size_t n : {size_t{1}, size_t{100}, size_t{16384}, size_t{16385}, size_t{1} << 20}) {
        ZeroedBuffer<float> b(n);
        ASSERT_EQ(b.size(), n);
        size_t nonzero = 0;
        for (size_t i = 0; i < n; ++i) nonzero += b[i] != 0.0f;
        EXPECT_EQ(nonzero, 0u) << n << " values";
        b[n - 1] = 2.5f;
        ZeroedBuffer<float> moved(std::move(b));
        // Reading b after the move is deliberate: the source must be left empty.
        EXPECT_TRUE(b.empty());
        ASSERT_EQ(moved.size(), n);
        EXPECT_EQ(moved[n - 1], 2.5f);
        // The target already holds 3 values, so the assignment has to replace storage, not just
        // fill an empty buffer.
        ZeroedBuffer<float> other(3);
        other = std::move(moved);
        EXPECT_EQ(other.size(), n);
        EXPECT_EQ(other.data()[n - 1], 2.5f);
    }
    EXPECT_TRUE(ZeroedBuffer<float>(0).empty());
}

#ifdef __linux__
namespace {
// Scans word by word for the VmRSS entry, which Linux gives in kB, and returns bytes, or -1 when
// it is not found.
long residentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        long kb = 0;
        if (key == "VmRSS:" && status >> kb) return kb * 1024;
    }
    return -1;
}
}  // namespace

TEST(ZeroedBuffer, ALargeOneTakesMemoryOnlyWhereItIsWritten) {
    constexpr size_t kBytes = 64u << 20;
    const long before = residentBytes();
    ZeroedBuffer<char> b(kBytes);
    const long made = residentBytes();
    EXPECT_LT(made - before, 8l << 20) << "64 MB never written is resident";
    // Two failed readings would give -1 - -1 = 0 and pass the comparison above, so a real reading
    // is required here.
    ASSERT_GE(before, 0) << "no resident size in /proc/self/status";
    for (size_t i = 0; i < kBytes; i += 4096) b[i] = 1;  // every page, at 4 KB or larger
    EXPECT_GT(residentBytes() - made, 48l << 20) << "the written pages are not counted: the check above proves nothing";
}
#endif
