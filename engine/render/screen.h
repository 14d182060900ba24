#pragma once
// The screen as game code sees it: size in pixels, resolution and full-screen changes, the
// supported resolutions and the sleep time-out. Acts on the current runtime's renderer; with
// none (a bare test runtime) it reports the design size and changes nothing.

#include <vector>

#include "engine/render/render_backend.h"

namespace engine::screen {

inline constexpr int kNeverSleep = -1;
inline constexpr int kSystemSetting = -2;

int width();
int height();
bool fullScreen();
void setFullScreen(bool on);
// Windowed: resizes the window; full screen: takes that display mode when the display has it.
void setResolution(int width, int height, bool fullScreen);
// Ascending (smallest first), at least one entry.
std::vector<Resolution2D> resolutions();
void setSleepTimeout(int seconds);
int sleepTimeout();

}  // namespace engine::screen
