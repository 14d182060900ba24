#pragma once
// The desktop window: an SDL2 window whose events feed the runtime's input queue
// (keyboard, mouse as the pointer, touch, window close as quit, focus as app pause).

#include <string>

#include "engine/core/input.h"
#include "engine/core/runtime.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// SDL key code to our key; Key::Unknown for keys the game does not use.
Key keyFromSdl(int sdlKeycode);

struct WindowDef {
    std::string title = "Seedling";
    int width = 1334;
    int height = 750;
    bool fullscreen = false;
    bool resizable = true;
};

class SdlWindow : public RuntimeSystem {
public:
    // Opens the window; check ok() (the error is logged on failure).
    SdlWindow(Runtime& runtime, const WindowDef& def);
    ~SdlWindow() override;
    bool ok() const { return m_window != nullptr; }
    SDL_Window* handle() const { return m_window; }

    void beginFrame() override;  // polls events
    void render() override;      // clears and presents when no renderer draws

    // True when SDL can open a display here.
    static bool displayAvailable();

private:
    void handle(const SDL_Event& e);
    Runtime& m_runtime;
    SDL_Window* m_window = nullptr;
};

}  // namespace engine
