#pragma once

namespace game {
// The region the game is built for: true in the mainland-China build. It decides which ad
// network serves rewarded advertisements, the first display language and whether China-only
// objects stay visible. Read it anywhere, from the start of the run (it is constant-initialised,
// so even another file's static initialiser reads the right value); nothing changes it.
//
// Only game/core/region.cpp sees the build setting, so the other region's build recompiles
// that one file and relinks (the CMake option SEEDLING_REGION_CHINA picks it for the programs;
// the tests link both, see tests/CMakeLists.txt).

extern const bool regionIsChina;

}  // namespace game
