#include "engine/core/platform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

void lowerThreadPriority() {
#ifdef __linux__
    // Linux keeps a nice value per thread: this one only.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

#ifdef __EMSCRIPTEN__
// The page (web/shell.html) mounts the browser's storage and defines Module.seedlingSyncStorage;
// a page without it (a bare test harness) keeps its files in memory only.
void persistentFilesChanged() {
    EM_ASM({
        if (Module.seedlingSyncStorage) Module.seedlingSyncStorage();
    });
}
#else
void persistentFilesChanged() {}
#endif

}  // namespace engine
