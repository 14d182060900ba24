#include "engine/render/offscreen_backend.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.h"

namespace engine {

Color PixelBuffer::at(int x, int y) const {
    if (!inside(x, y)) return Color::clear();
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::string PixelBuffer::savePng(const std::string& file) const {
    if (width <= 0 || height <= 0) return "no picture to save";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return std::string("cannot wrap the picture: ") + SDL_GetError();
    int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return "cannot write " + file + ": " + IMG_GetError();
    return {};
}

bool RenderBackend::readPixels(PixelBuffer& out) const {
    SDL_Renderer* r = renderer();
    if (!r) return false;
    Resolution2D size = outputSize();
    if (size.width <= 0 || size.height <= 0) return false;
    out.width = size.width;
    out.height = size.height;
    out.rgba.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4);
    // The whole output, whatever clip or viewport the last draw left.
    SDL_RenderSetClipRect(r, nullptr);
    return SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), size.width * 4) == 0;
}

OffscreenBackend::OffscreenBackend(int width, int height) { create(width, height); }

OffscreenBackend::~OffscreenBackend() { release(); }

void OffscreenBackend::release() {
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
    m_renderer = nullptr;
    m_surface = nullptr;
}

void OffscreenBackend::create(int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!m_surface) {
        log::error(std::string("offscreen: cannot make a surface: ") + SDL_GetError());
        return;
    }
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) {
        log::error(std::string("offscreen: cannot make a renderer: ") + SDL_GetError());
        return;
    }
    m_size = {width, height};
}

bool OffscreenBackend::readPixels(PixelBuffer& out) const {
    if (!m_surface) return false;
    if (m_renderer) SDL_RenderFlush(m_renderer);  // queued text lands first
    out.width = m_surface->w;
    out.height = m_surface->h;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    return SDL_ConvertPixels(out.width, out.height, m_surface->format->format, m_surface->pixels, m_surface->pitch,
                             SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4) == 0;
}

void OffscreenBackend::setResolution(int width, int height, bool fullscreen) {
    m_fullscreen = fullscreen;
    if (width == m_size.width && height == m_size.height) return;
    // Textures belong to the renderer; whoever caches them listens for the size change.
    release();
    create(width, height);
}

std::vector<Resolution2D> OffscreenBackend::supportedResolutions() const {
    std::vector<Resolution2D> list = {{800, 600}, {1280, 720}, {kDesignPixelsWide, kDesignPixelsHigh}, {1920, 1080}, {2560, 1440}};
    if (std::find(list.begin(), list.end(), m_size) == list.end()) list.push_back(m_size);
    std::sort(list.begin(), list.end(), [](auto a, auto b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return list;
}

}  // namespace engine
