/*
 * Draws frames into a memory surface through SDL's software renderer, reads the pixels back as
 * RGBA bytes and saves them as PNG. The surface and its renderer are made as a pair and released
 * as a pair, by the constructor, the destructor and a change of size. Reading back has two routes:
 * the general one asks the renderer, the offscreen one converts the surface's own memory. Either
 * fills a PixelBuffer, which encodes into a memory stream before a file is written.
 */
#include "engine/render/offscreen_backend.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <SDL.h>
#ifndef SEEDLING_NO_SDL_IMAGE
#include <SDL_image.h>
#endif

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {

Color PixelBuffer::at(int x, int y) const {
    if (!inside(x, y)) return Color::clear();
    // Rows are packed with no padding, four bytes a pixel: with a width of 4, pixel (1, 2) starts
    // at byte (2 * 4 + 1) * 4 = 36.
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace {
// An SDL stream that grows a string: the PNG is encoded in memory and then written in one
// atomic step, so a full disk never leaves a truncated picture under the asked-for name.
struct MemoryStream {
    std::string bytes;
    size_t pos = 0;
};
MemoryStream& streamOf(SDL_RWops* rw) { return *static_cast<MemoryStream*>(rw->hidden.unknown.data1); }
Sint64 memSize(SDL_RWops* rw) { return static_cast<Sint64>(streamOf(rw).bytes.size()); }
// Returns the new position, or SDL_SetError's -1 with the position unchanged. With 10 bytes held,
// an offset of -4 from the end gives 6. A position past the end is allowed, since the next write
// grows the string to reach it.
Sint64 memSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& m = streamOf(rw);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.pos)
                                          : static_cast<Sint64>(m.bytes.size());
    if (base + offset < 0) return SDL_SetError("seek before the start");
    m.pos = static_cast<size_t>(base + offset);
    return static_cast<Sint64>(m.pos);
}
size_t memRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t memWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemoryStream& m = streamOf(rw);
    size_t n = size * count;
    // Grows only when the write runs past the end, so an encoder that seeks back to patch earlier
    // bytes keeps what follows them.
    if (m.pos + n > m.bytes.size()) m.bytes.resize(m.pos + n);
    std::memcpy(m.bytes.data() + m.pos, data, n);
    m.pos += n;
    return count;
}
// Frees the SDL_RWops alone. The bytes belong to the MemoryStream in savePng, which still reads
// them after the close.
int memClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}
}  // namespace

Status PixelBuffer::savePng(const std::string& file) const {
    if (width <= 0 || height <= 0) return Error{"no picture to save"};
    if (Status target = checkOutputTarget(file); !target) return target;
    // The atomic write would make missing folders; a picture goes only where asked.
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    // With an error code is_directory does not throw; a failed lookup counts as no directory. A
    // bare file name has an empty parent and skips the test.
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
        return Error{"cannot write " + file + ": no such directory"};
    // The surface borrows rgba without copying it, so the buffer must stay put until
    // SDL_FreeSurface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return Error{std::string("cannot wrap the picture: ") + SDL_GetError()};
    MemoryStream png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(s);
        return Error{std::string("cannot encode the picture: ") + SDL_GetError()};
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = memSize;
    rw->seek = memSeek;
    rw->read = memRead;
    rw->write = memWrite;
    rw->close = memClose;
    rw->hidden.unknown.data1 = &png;
#ifdef SEEDLING_NO_SDL_IMAGE
    // The web build leaves the PNG encoder out: the browser takes the page's pictures.
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return Error{"cannot write " + file + ": this build has no PNG encoder"};
#else
    // The final 1 has the encoder close rw, which runs memClose; rw must not be touched after
    // this.
    int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    if (rc != 0) return Error{std::string("cannot encode the picture: ") + IMG_GetError()};
#endif
    return writeFileAtomic(file, png.bytes);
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

// The renderer goes first because it draws into the surface. Nulling both makes a second release
// harmless and leaves ok() false if the next create fails.
void OffscreenBackend::release() {
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
    m_renderer = nullptr;
    m_surface = nullptr;
}

void OffscreenBackend::create(int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    // ARGB8888 is one of the two layouts that Painter accepts for writing pixels directly.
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

// The fullscreen flag is only remembered here; the surface is rebuilt for a new size alone.
void OffscreenBackend::setResolution(int width, int height, bool fullscreen) {
    m_fullscreen = fullscreen;
    if (width == m_size.width && height == m_size.height) return;
    // Textures belong to the renderer; whoever caches them listens for the size change.
    release();
    create(width, height);
}

std::vector<Resolution2D> OffscreenBackend::supportedResolutions() const {
    std::vector<Resolution2D> list = {
        {800, 600}, {1280, 720}, {kDesignPixelsWide, kDesignPixelsHigh}, {1920, 1080}, {2560, 1440}};
    // Lists the current size even when it is not a standard one: 1024x768 is added, then sorted in
    // between 800x600 and 1280x720.
    if (std::find(list.begin(), list.end(), m_size) == list.end()) list.push_back(m_size);
    std::sort(list.begin(), list.end(),
              [](auto a, auto b) { return a.width != b.width ? a.width < b.width : a.height < b.height; });
    return list;
}

}  // namespace engine
