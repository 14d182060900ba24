#pragma once
// Frames drawn into a software surface: no display needed (headless runs, tests, CI).

#include "engine/render/render_backend.h"
#include "engine/render/view.h"

struct SDL_Surface;

namespace engine {

class OffscreenBackend : public RenderBackend {
public:
    explicit OffscreenBackend(int width = kDesignPixelsWide, int height = kDesignPixelsHigh);
    ~OffscreenBackend() override;
    OffscreenBackend(const OffscreenBackend&) = delete;
    OffscreenBackend& operator=(const OffscreenBackend&) = delete;
    bool ok() const { return m_renderer != nullptr; }

    SDL_Renderer* renderer() const override { return m_renderer; }
    SDL_Surface* directSurface() const override { return m_direct ? m_surface : nullptr; }
    // Off: shapes go through the SDL software renderer's geometry, as they do in a window
    // without a GPU (benchmarks and tests of that path).
    void setDirectDrawing(bool on) { m_direct = on; }
    Resolution2D outputSize() const override { return m_size; }
    void present() override {}
    bool readPixels(PixelBuffer& out) const override;
    bool fullscreen() const override { return m_fullscreen; }
    void setFullscreen(bool on) override { m_fullscreen = on; }
    void setResolution(int width, int height, bool fullscreen) override;
    std::vector<Resolution2D> supportedResolutions() const override;

private:
    void create(int width, int height);
    void release();
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    Resolution2D m_size;
    bool m_fullscreen = false;
    bool m_direct = true;
};

}  // namespace engine
