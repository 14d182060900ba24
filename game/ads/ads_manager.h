#pragma once
// The ad broker. For now only its region flag: whether this build is the mainland-China one.
// The flag decides the ad network, the first display language and whether China-only
// objects stay on screen. It is a class-wide constant, so reading it needs no broker and
// creates none.
//
// The build setting SEEDLING_IS_CHINA (CMake option SEEDLING_REGION_CHINA, on by default)
// makes a build for other regions; nothing changes the flag while the game runs. Code that
// decides by the flag takes its value as an argument where it can, so tests cover both.

#ifndef SEEDLING_IS_CHINA
#define SEEDLING_IS_CHINA 1
#endif

class AdsManager {
public:
    static constexpr bool isChina = SEEDLING_IS_CHINA != 0;
};
