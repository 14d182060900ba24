#include "engine/core/platform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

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
