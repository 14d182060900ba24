#pragma once
// Where frames go: a window on a display, or an offscreen picture for headless runs and
// tests. Both hand out an SDL renderer; the renderer system draws through it.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

struct Resolution2D {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const Resolution2D&) const = default;
};

// Pixels read back from a frame: 8-bit RGBA, rows top to bottom.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The colour at (x, y) (0..1 channels); transparent black outside.
    Color at(int x, int y) const;
    // Writes a PNG.
    Status savePng(const std::string& file) const;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual SDL_Renderer* renderer() const = 0;
    // The frame's 32-bit pixels when we paint them ourselves (offscreen, or a window without
    // a GPU), else nullptr.
    virtual SDL_Surface* directSurface() const { return nullptr; }
    // Drawable size in pixels.
    virtual Resolution2D outputSize() const = 0;
    // Output pixels per window pixel (pointer events come in window pixels).
    virtual Vec2 pointerScale() const { return {1, 1}; }
    virtual void present() = 0;
    // The last drawn frame, read before present.
    virtual bool readPixels(PixelBuffer& out) const;

    virtual bool fullscreen() const = 0;
    virtual void setFullscreen(bool on) = 0;
    // Resizes the output (windowed) or changes the display mode (full screen).
    virtual void setResolution(int width, int height, bool fullscreen) = 0;
    // Ascending by width, then height.
    virtual std::vector<Resolution2D> supportedResolutions() const = 0;
    // Seconds before the display may dim; -1 never, -2 the system's setting.
    virtual void setSleepTimeout(int seconds) { m_sleepTimeout = seconds; }
    int sleepTimeout() const { return m_sleepTimeout; }

private:
    int m_sleepTimeout = -2;
};

}  // namespace engine
