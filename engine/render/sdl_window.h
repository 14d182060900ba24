#pragma once
// The desktop window: an SDL2 window whose events feed the runtime's input queue
// (keyboard, gamepads, mouse as the pointer, touch, window close as quit, minimising as app pause),
// and whose SDL renderer (vsync when the driver offers it) the renderer system draws with.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/render_backend.h"
#include "engine/render/view.h"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace engine {

enum class Key : uint8_t;        // engine/core/input.h
enum class PadButton : uint8_t;  // engine/core/input.h
class Input;

// SDL key code to our key; Key::Unknown for keys the game does not use.
Key keyFromSdl(int sdlKeycode);
// An SDL game-controller button as our pad button; PadButton::Count for one we do not know.
PadButton padButtonFromSdl(int sdlButton);
// A stick reading (-32768..32767) as an axis value in -1..1, with a dead zone.
float gamepadAxisValue(int raw);

// How a window draws. Auto: the GPU renderer when the GPU is real, and where OpenGL is
// itself software (llvmpipe, softpipe, swrast) or missing, our own painter straight into the
// window's surface (presented through X11 shared memory where the server offers it): drawing
// through a software OpenGL costs several times more than painting the pixels ourselves.
enum class RendererChoice { Auto, Gpu, Software };

// True when the device folder `dev` (/dev) shows a GPU driver's device. Auto on Linux asks
// OpenGL which it is only then; without one it paints at once.
bool gpuDeviceIn(const std::filesystem::path& dev);
// True for the name of an OpenGL implementation that runs on the CPU.
bool softwareGlRenderer(const std::string& glRendererName);

// Turns SDL's game-controller events (buttons, the left stick) into input events; the window
// feeds it, and tests feed it SDL events of their own. Axis values are queued on change only.
class GamepadFeed {
public:
    // True when `e` was a controller button or axis event.
    bool handle(Input& in, const SDL_Event& e);
    // A pad went away: the stick reads zero again.
    void release(Input& in);

private:
    void setAxis(Input& in, int axis, float value);
    std::array<float, 2> m_axes{};
};

// Where a window stands on the desktop: its windowed rectangle (screen coordinates), the
// display it is on and whether it is in full screen.
struct WindowPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    int display = 0;
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

// A display's bounds in screen coordinates.
struct DisplayBounds {
    int x = 0, y = 0, width = 0, height = 0;
};

// The placement to open with, from a saved one and the displays there are now: kept when its
// centre lies on a display (and no larger than that display); else centred on the saved
// display when it still exists (the first otherwise), at the saved size clamped to it. A size
// under the window's minimum gets the design size.
WindowPlacement fitPlacement(WindowPlacement saved, const std::vector<DisplayBounds>& displays);

struct WindowDef {
    std::string title = "Seedling";
    int width = kDesignPixelsWide;
    int height = kDesignPixelsHigh;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    RendererChoice renderer = RendererChoice::Auto;
};

class SdlWindow : public RuntimeSystem, public RenderBackend {
public:
    // Opens the window and its renderer; check ok() (the error is logged on failure).
    SdlWindow(Runtime& runtime, const WindowDef& def);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    bool ok() const { return m_window != nullptr && m_renderer != nullptr; }
    SDL_Window* handle() const { return m_window; }

    void beginFrame() override;  // polls events

    // RenderBackend.
    SDL_Renderer* renderer() const override { return m_renderer; }
    // The window's own pixels when we paint them ourselves (the software path), else nullptr.
    SDL_Surface* directSurface() const override;
    // True when frames are painted by us into the window's surface.
    bool paintsDirectly() const { return m_direct; }
    Resolution2D outputSize() const override;
    Vec2 pointerScale() const override;
    void present() override;
    bool fullscreen() const override;
    void setFullscreen(bool on) override;
    void setResolution(int width, int height, bool fullscreen) override;
    std::vector<Resolution2D> supportedResolutions() const override;
    void setSleepTimeout(int seconds) override;

    // The windowed rectangle (kept while in full screen), the display and the full-screen state.
    WindowPlacement placement() const;
    // Moves and sizes the window (fitted to the displays there are now), then full screen.
    void place(const WindowPlacement& p);
    static std::vector<DisplayBounds> displays();

    // The display's refresh rate in Hz (60 when it does not say): the pace for frames.
    int refreshRate() const;

    // True when SDL can open a display here.
    static bool displayAvailable();

private:
    void handle(const SDL_Event& e);
    // The window's surface with a software renderer on it (for text); false when it failed.
    bool openSoftware();
    Runtime& m_runtime;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_gamepads = false;
    bool m_direct = false;
    std::map<int, SDL_GameController*> m_pads;  // by joystick instance id
    GamepadFeed m_pad;
    WindowPlacement m_windowed;  // the last rectangle the window had out of full screen
};

}  // namespace engine
