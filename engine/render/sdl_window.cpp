#include "engine/render/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace engine {

Key keyFromSdl(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftCtrl;
        case SDLK_RCTRL: return Key::RightCtrl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        default: return Key::Unknown;
    }
}

Key keyFromGamepadButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return Key::Space;  // jump
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_START: return Key::Escape;  // menu
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
        default: return Key::Unknown;
    }
}

float gamepadAxisValue(int raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    if (std::fabs(v) < 0.2f) return 0;  // sticks rarely rest at exactly zero
    // Sixteenths: a resting hand's jitter must not flood the input queue and recordings.
    return std::clamp(std::round(v * 16.0f) / 16.0f, -1.0f, 1.0f);
}

bool SdlWindow::displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // a web page always has its canvas
#else
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) return false;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    return true;
#endif
}

SdlWindow::SdlWindow(Runtime& runtime, const WindowDef& def) : m_runtime(runtime) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("window: cannot start video: ") + SDL_GetError());
        return;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                def.height, flags);
    if (!m_window) {
        log::error(std::string("window: cannot open: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowMinimumSize(m_window, 320, 180);
    // Gamepads are optional: without the subsystem the keyboard and pointer still play.
    // Pads already plugged in arrive as device-added events too.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) m_gamepads = true;
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    m_renderer = SDL_CreateRenderer(m_window, -1, rflags);
    if (!m_renderer) {
        log::warning(std::string("window: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        log::error(std::string("window: cannot make a renderer: ") + SDL_GetError());
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    log::info(std::string("window: ") + std::to_string(def.width) + "x" + std::to_string(def.height) + ", renderer " +
              (info.name ? info.name : "?") + ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ""));
}

SdlWindow::~SdlWindow() {
    for (auto& [id, pad] : m_pads) SDL_GameControllerClose(pad);
    if (m_gamepads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::beginFrame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void SdlWindow::handle(const SDL_Event& e) {
    Input& in = m_runtime.input();
    switch (e.type) {
        case SDL_QUIT: m_runtime.quit(); break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            // F11 or Alt+Enter: the desktop's usual full-screen switch.
            if (e.key.keysym.sym == SDLK_F11 ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                 (e.key.keysym.mod & KMOD_ALT))) {
                setFullscreen(!fullscreen());
                break;
            }
            if (Key k = keyFromSdl(e.key.keysym.sym); k != Key::Unknown) in.pressKey(k);
            break;
        case SDL_KEYUP:
            if (Key k = keyFromSdl(e.key.keysym.sym); k != Key::Unknown) in.releaseKey(k);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                in.movePointer({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                in.pressPointer({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                in.releasePointer({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int w = 0, h = 0;
            SDL_GetWindowSize(m_window, &w, &h);
            Vec2 p{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
            if (e.type == SDL_FINGERDOWN) in.pressPointer(p);
            else if (e.type == SDL_FINGERUP) in.releasePointer(p);
            else in.movePointer(p);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                m_pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                log::info(std::string("gamepad: ") +
                          (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "connected"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = m_pads.find(e.cdevice.which); it != m_pads.end()) {
                SDL_GameControllerClose(it->second);
                m_pads.erase(it);
                // A pad pulled mid-walk must not keep walking.
                setPadAxis("Horizontal", 0);
                setPadAxis("Vertical", 0);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) setPadAxis("Horizontal", gamepadAxisValue(e.caxis.value));
            // Screen y grows downwards; "Vertical" is up-positive.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) setPadAxis("Vertical", -gamepadAxisValue(e.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (Key k = keyFromGamepadButton(e.cbutton.button); k != Key::Unknown) in.pressKey(k);
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (Key k = keyFromGamepadButton(e.cbutton.button); k != Key::Unknown) in.releaseKey(k);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) m_runtime.setAppPaused(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) m_runtime.setAppPaused(false);
            break;
        default: break;
    }
}

void SdlWindow::setPadAxis(const char* axis, float value) {
    float& last = m_padAxes[axis[0] == 'H' ? 0 : 1];
    if (value == last) return;
    last = value;
    m_runtime.input().setAxis(axis, value);
}

Resolution2D SdlWindow::outputSize() const {
    Resolution2D r;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &r.width, &r.height);
    return r;
}

Vec2 SdlWindow::pointerScale() const {
    int w = 0, h = 0;
    if (m_window) SDL_GetWindowSize(m_window, &w, &h);
    Resolution2D out = outputSize();
    if (w <= 0 || h <= 0 || out.width <= 0) return {1, 1};
    return {static_cast<float>(out.width) / static_cast<float>(w),
            static_cast<float>(out.height) / static_cast<float>(h)};
}

int SdlWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    if (m_window && SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0)
        return std::clamp(mode.refresh_rate, 30, 360);
    return 60;
}

void SdlWindow::present() {
    if (m_renderer) SDL_RenderPresent(m_renderer);
}

bool SdlWindow::fullscreen() const {
    return m_window && (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlWindow::setFullscreen(bool on) {
    if (!m_window || on == fullscreen()) return;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::warning(std::string("window: cannot change full screen: ") + SDL_GetError());
}

void SdlWindow::setResolution(int width, int height, bool full) {
    if (!m_window || width <= 0 || height <= 0) return;
    if (full) {
        // A real mode change when the display has that mode, else the desktop's size.
        SDL_DisplayMode want{0, width, height, 0, nullptr}, got{};
        int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
        if (SDL_GetClosestDisplayMode(display, &want, &got) && got.w == width && got.h == height) {
            SDL_SetWindowDisplayMode(m_window, &got);
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        } else {
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowSize(m_window, width, height);
    }
}

std::vector<Resolution2D> SdlWindow::supportedResolutions() const {
    std::vector<Resolution2D> list;
    int display = m_window ? std::max(0, SDL_GetWindowDisplayIndex(m_window)) : 0;
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0) list.push_back({m.w, m.h});
    }
    if (list.empty()) list.push_back(outputSize());
    std::sort(list.begin(), list.end(),
              [](auto a, auto b) { return a.width != b.width ? a.width < b.width : a.height < b.height; });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

void SdlWindow::setSleepTimeout(int seconds) {
    RenderBackend::setSleepTimeout(seconds);
    if (seconds == -1) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace engine
