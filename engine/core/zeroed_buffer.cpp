#include "engine/core/zeroed_buffer.h"

#include <cstdlib>

#if !defined(__EMSCRIPTEN__) && (defined(__linux__) || defined(__APPLE__))
#include <sys/mman.h>
#define SEEDLING_ZERO_PAGES 1
#endif

namespace engine::zeroed {

namespace {
// Below this a mapping's rounding to whole pages and its system calls cost more than the heap.
constexpr size_t kPagesFrom = 64 * 1024;
}  // namespace

void* allocate(size_t bytes, bool& pages) {
    pages = false;
    if (bytes == 0) return nullptr;
#ifdef SEEDLING_ZERO_PAGES
    if (bytes >= kPagesFrom) {
        void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) {
            pages = true;
            return at;
        }
    }
#endif
    return std::calloc(bytes, 1);
}

void release(void* at, size_t bytes, bool pages) {
    if (!at) return;
#ifdef SEEDLING_ZERO_PAGES
    if (pages) {
        ::munmap(at, bytes);
        return;
    }
#endif
    (void)bytes;
    (void)pages;
    std::free(at);
}

}  // namespace engine::zeroed
