#pragma once
// The desktop window: an SDL2 window whose events feed the runtime's input queue
// (keyboard, gamepads, mouse as the pointer, touch, window close as quit, minimising as app pause),
// and whose SDL renderer (vsync when the driver offers it) the renderer system draws with.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/render_backend.h"
#include "engine/render/view.h"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace engine {

enum class Key : uint8_t;  // engine/core/input.h

// SDL key code to our key; Key::Unknown for keys the game does not use.
Key keyFromSdl(int sdlKeycode);
// A gamepad button as the key it stands for (A jumps, B/Back/Start open the menu, the D-pad
// moves); Key::Unknown otherwise.
Key keyFromGamepadButton(int sdlButton);
// A stick reading (-32768..32767) as an axis value in -1..1, with a dead zone.
float gamepadAxisValue(int raw);

struct WindowDef {
    std::string title = "Seedling";
    int width = kDesignPixelsWide;
    int height = kDesignPixelsHigh;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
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
    Resolution2D outputSize() const override;
    Vec2 pointerScale() const override;
    void present() override;
    bool fullscreen() const override;
    void setFullscreen(bool on) override;
    void setResolution(int width, int height, bool fullscreen) override;
    std::vector<Resolution2D> supportedResolutions() const override;
    void setSleepTimeout(int seconds) override;

    // The display's refresh rate in Hz (60 when it does not say): the pace for frames.
    int refreshRate() const;

    // True when SDL can open a display here.
    static bool displayAvailable();

private:
    void handle(const SDL_Event& e);
    void setPadAxis(const char* axis, float value);  // "Horizontal" or "Vertical", on change only
    Runtime& m_runtime;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_gamepads = false;
    std::map<int, SDL_GameController*> m_pads;  // by joystick instance id
    std::array<float, 2> m_padAxes{};
};

}  // namespace engine
