#include "game/core/region.h"

namespace game {

// Set by the build (game/CMakeLists.txt compiles this file once per region).
#ifndef SEEDLING_IS_CHINA
#error "SEEDLING_IS_CHINA must be defined by the build: 1 for the mainland-China build, 0 for the others"
#endif

extern const bool regionIsChina = SEEDLING_IS_CHINA != 0;

}  // namespace game
