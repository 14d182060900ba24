/*
 * Opens the game's SDL window, picks how it is drawn and turns SDL events into calls on the
 * runtime and its Input. The constructor tries a GPU renderer unless OpenGL is missing or itself
 * runs in software, then falls back to SDL's software renderer, where the surface can be handed
 * out for direct drawing. Each frame beginFrame() drains the event queue through handle(), which
 * passes gamepad input to GamepadFeed, and present() shows the result. The last windowed rectangle
 * is kept in m_windowed, so a placement taken during full screen still remembers it. Construction
 * can stop early, so later methods check m_window or m_renderer.
 */
#include "engine/render/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/core/log.h"

namespace engine {

// The ranges are mapped by offset, so Key must keep its letters, digits and function keys
// consecutive and in SDL's order: SDLK_c is 2 past SDLK_a and becomes Key::A + 2. Keys without a
// counterpart give Key::Unknown, which handle() drops.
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

// PadButton::Count doubles as "no such button"; GamepadFeed::handle tests for it before touching
// Input.
PadButton padButtonFromSdl(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
        default: return PadButton::Count;
    }
}

// The result tells whether the event was a gamepad one, not whether it changed anything: a
// trigger's axis or an unmapped button still returns true. Only the left stick feeds the axes.
bool GamepadFeed::handle(Input& in, const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) setAxis(in, 0, gamepadAxisValue(e.caxis.value));
            // Screen y grows downwards; "Vertical" is up-positive.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) setAxis(in, 1, -gamepadAxisValue(e.caxis.value));
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            if (PadButton b = padButtonFromSdl(e.cbutton.button); b != PadButton::Count) in.pressPad(b);
            return true;
        case SDL_CONTROLLERBUTTONUP:
            if (PadButton b = padButtonFromSdl(e.cbutton.button); b != PadButton::Count) in.releasePad(b);
            return true;
        default: return false;
    }
}

// Goes through setAxis so the remembered values return to zero too; otherwise the next pad's first
// push could equal the old value and be dropped as unchanged.
void GamepadFeed::release(Input& in) {
    setAxis(in, 0, 0);
    setAxis(in, 1, 0);
}

// Axis 0 is "Horizontal" and 1 is "Vertical"; other indices are not expected. Input hears only of
// changes, which works because gamepadAxisValue rounds: small movements within one step compare
// equal here.
void GamepadFeed::setAxis(Input& in, int axis, float value) {
    float& last = m_axes[static_cast<size_t>(axis)];
    if (value == last) return;
    last = value;
    in.setAxis(axis == 0 ? "Horizontal" : "Vertical", value);
}

// Maps SDL's -32768..32767 to -1..1 in steps of 1/16. For example 16384 gives about 0.50002, times
// 16 is 8.0003, rounded to 8, so 0.5.
float gamepadAxisValue(int raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    // The rest of the range is not stretched to start at zero: raw 6553 falls just under 0.2 and
    // gives 0, while 6554 rounds to 3/16, so the smallest non-zero result is 0.1875.
    if (std::fabs(v) < 0.2f) return 0;  // sticks rarely rest at exactly zero
    // Sixteenths: a resting hand's jitter must not flood the input queue and recordings.
    return std::clamp(std::round(v * 16.0f) / 16.0f, -1.0f, 1.0f);
}

// A case-sensitive search anywhere in the name, since drivers add details around these words. An
// empty name gives false, so the caller has to deal with "no OpenGL" first.
bool softwareGlRenderer(const std::string& name) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

namespace {
// The OpenGL implementation behind an SDL renderer ("" when it is not an OpenGL one).
std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // SDL's OpenGL drivers are named "opengl", "opengles" and so on; rfind from position 0 is a
    // plain prefix test that accepts them all.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned int);
    // Fetched through SDL at run time, so neither the OpenGL headers nor its library are needed to
    // build this. The call asks whichever context is current.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// The OpenGL implementation a context on this window gets ("" without one).
std::string probeGlRenderer(SDL_Window* window) {
#ifdef __EMSCRIPTEN__
    // The browser's WebGL, asked no further: deleting a context on a page also takes the
    // canvas's mouse and touch handlers with it.
    (void)window;
    // Neither empty nor in the list of software renderers, so Auto goes on to try the GPU
    // renderer.
    return "WebGL";
#endif
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    // "?" keeps a context that won't tell its name apart from no context at all: the constructor
    // reads an empty string as "no OpenGL" and gives up on the GPU. The text is copied here
    // because the driver's pointer need not outlive the context.
    std::string result = name ? reinterpret_cast<const char*>(name) : "?";
    // The context is let go before it is deleted, leaving the window free for the renderer made
    // next.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    return result;
}
}  // namespace

namespace {
// F11, or the keys the game has bound to its "full screen" action.
bool isFullScreenKey(const Input& in, Key k) {
    // Keys we don't map all arrive as Unknown, so none of them may match a binding.
    if (k == Key::Unknown) return false;
    const ActionBinding* b = in.binding("full screen");
    // A binding replaces F11 rather than adding to it: if its keys leave F11 out, F11 reaches the
    // game as an ordinary key. Alt+Enter is tested separately in handle() and keeps working.
    if (!b) return k == Key::F11;
    return std::find(b->keys.begin(), b->keys.end(), k) != b->keys.end();
}
}  // namespace

// Makes a saved placement fit the displays present now. It is kept when its centre lies on a
// display large enough for it; otherwise it is shrunk if need be and centred on one. The
// full-screen wish passes through untouched.
WindowPlacement fitPlacement(WindowPlacement saved, const std::vector<DisplayBounds>& displays) {
    // If either side is too small, both are replaced, so the shape is the design's and not a mix.
    // The limits match the minimum size the constructor sets.
    if (saved.width < 320 || saved.height < 180) {
        saved.width = kDesignPixelsWide;
        saved.height = kDesignPixelsHigh;
    }
    // With no displays to compare against, the position is returned unchecked.
    if (displays.empty()) return saved;
    const long cx = static_cast<long>(saved.x) + saved.width / 2, cy = static_cast<long>(saved.y) + saved.height / 2;
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayBounds& d = displays[i];
        // The right and bottom edges are exclusive, so with two 1920-wide displays side by side a
        // centre at x = 1920 belongs to the second alone. The index saved before is ignored here
        // and overwritten with the display found.
        if (cx >= d.x && cx < static_cast<long>(d.x) + d.width && cy >= d.y && cy < static_cast<long>(d.y) + d.height &&
            saved.width <= d.width && saved.height <= d.height) {
            saved.display = static_cast<int>(i);
            return saved;
        }
    }
    // A display number that no longer exists, such as 1 after the second monitor was unplugged,
    // falls back to the first. The list is known not to be empty by now.
    const size_t i = saved.display >= 0 && static_cast<size_t>(saved.display) < displays.size()
                         ? static_cast<size_t>(saved.display)
                         : 0;
    const DisplayBounds& d = displays[i];
    WindowPlacement out = saved;
    out.display = static_cast<int>(i);
    out.width = std::min(saved.width, d.width);
    out.height = std::min(saved.height, d.height);
    // For example 800x600 saved at (1800, 100) has its centre at (2200, 400), off a lone 1920x1080
    // display, so it moves to (560, 240). A window cut down to the display's full size lands on
    // its origin.
    out.x = d.x + (d.width - out.width) / 2;
    out.y = d.y + (d.height - out.height) / 2;
    return out;
}

std::vector<DisplayBounds> SdlWindow::displays() {
    std::vector<DisplayBounds> out;
    // Negative on failure, in which case the loop does not run and the list stays empty, which
    // fitPlacement accepts.
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

WindowPlacement SdlWindow::placement() const {
    // In full screen the remembered windowed rectangle is what gets reported, with only the flag
    // and display taken from the live window; saving the screen-sized rectangle would lose the
    // size to come back to.
    WindowPlacement p = m_windowed;
    if (!m_window) return p;
    p.fullscreen = fullscreen();
    if (!p.fullscreen) {
        SDL_GetWindowPosition(m_window, &p.x, &p.y);
        SDL_GetWindowSize(m_window, &p.width, &p.height);
    }
    // SDL answers with a negative number on failure; that counts as the first display.
    p.display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
    return p;
}

void SdlWindow::place(const WindowPlacement& wanted) {
    if (!m_window) return;
    const WindowPlacement p = fitPlacement(wanted, displays());
    // Full screen is left first so that size and position apply to the ordinary window, and
    // entered again last, from the display the window has just been moved to.
    if (fullscreen()) setFullscreen(false);
    SDL_SetWindowSize(m_window, p.width, p.height);
    SDL_SetWindowPosition(m_window, p.x, p.y);
    m_windowed = p;
    // m_windowed describes the window outside full screen; placement() fills in the flag from the
    // live state.
    m_windowed.fullscreen = false;
    if (p.fullscreen) setFullscreen(true);
}

bool SdlWindow::displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // a web page always has its canvas
#else
    // The environment is looked at before SDL is started. SDL's "dummy" and "offscreen" drivers
    // would start without trouble but show nothing, so they count as no display.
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
    // OpenGL from the start (auto and gpu): a GL renderer would make the window again.
    if (def.renderer != RendererChoice::Software) flags |= SDL_WINDOW_OPENGL;
    if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                def.height, flags);
    // Tried again without OpenGL. The window then lacks the OpenGL flag, which makes the Auto
    // choice below skip the probe and report "no OpenGL".
    if (!m_window && (flags & SDL_WINDOW_OPENGL))  // a video driver without OpenGL
        m_window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                    def.height, flags & ~SDL_WINDOW_OPENGL);
    if (!m_window) {
        log::error(std::string("window: cannot open: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowMinimumSize(m_window, 320, 180);
    SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
    // The size asked for, not the window's current one: when starting in full screen that would be
    // the screen's size.
    m_windowed.width = def.width;
    m_windowed.height = def.height;
    // Gamepads are optional: without the subsystem the keyboard and pointer still play.
    // Pads already plugged in arrive as device-added events too.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) m_gamepads = true;
    std::string why;  // what decided the drawing path, for the log line
    // Only Auto probes first. An explicit GPU choice goes straight to SDL_CreateRenderer, even
    // where OpenGL is a software one.
    bool tryGpu = def.renderer != RendererChoice::Software;
    if (def.renderer == RendererChoice::Auto) {
        // A bare context tells which OpenGL this is at a fraction of a renderer's start-up
        // (which compiles its shaders first, a quarter of a second on llvmpipe).
        std::string gl = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL) ? probeGlRenderer(m_window) : "";
        if (gl.empty()) {
            why = "no OpenGL";
            tryGpu = false;
        } else if (softwareGlRenderer(gl)) {
            why = "OpenGL is " + gl + ", a software one";
            tryGpu = false;
        }
    }
    if (tryGpu) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        m_renderer = SDL_CreateRenderer(m_window, -1, rflags);
        // The error is copied now, since openSoftware() makes further SDL calls that may replace
        // it.
        if (!m_renderer) why = std::string("no GPU renderer: ") + SDL_GetError();
    }
    // openSoftware() runs only when no GPU renderer was made, whether it was skipped or failed.
    if (!m_renderer && !openSoftware()) {
        log::error(std::string("window: cannot make a renderer: ") + SDL_GetError());
        return;
    }
    std::string line = "window: " + std::to_string(def.width) + "x" + std::to_string(def.height) + ", ";
    if (m_direct) {
        line += "drawing with our painter into the window surface";
    } else {
        // Read back from the renderer because vsync and the driver were only requests; the log
        // shows what was granted.
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(m_renderer, &info);
        std::string gl = glRendererName(m_renderer);
        line += std::string("renderer ") + (info.name ? info.name : "?") + (gl.empty() ? "" : " (" + gl + ")") +
                ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "");
    }
    // A reason is logged whenever something turned the choice away from the GPU. "(asked for)"
    // thus means the configured choice was followed, and Auto succeeding with the GPU adds
    // neither.
    if (!why.empty()) line += " (" + why + ")";
    else if (def.renderer != RendererChoice::Auto) line += " (asked for)";
    log::info(line);
}

// Fails only if SDL can't make its renderer. An unsuitable surface merely leaves m_direct false,
// and drawing goes through that renderer instead.
bool SdlWindow::openSoftware() {
    // The surface straight in X11 shared memory: SDL would otherwise put it through an
    // OpenGL texture, the very cost this path avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) return false;
    SDL_Surface* s = SDL_GetWindowSurface(m_window);
    // Our painter writes 32-bit xRGB; any other layout keeps SDL's own fills.
    m_direct = s && s->format->BytesPerPixel == 4 &&
               (s->format->format == SDL_PIXELFORMAT_ARGB8888 || s->format->format == SDL_PIXELFORMAT_RGB888);
    return true;
}

// Null on the GPU path and for surface layouts our painter can't write. The window owns the
// surface: don't free it or keep the pointer past a resize.
SDL_Surface* SdlWindow::directSurface() const {
    // Asked again each frame: a resize makes the window a new surface.
    return m_direct ? SDL_GetWindowSurface(m_window) : nullptr;
}

// Runs in reverse order of creation: pads before their subsystem, the renderer before its window,
// the window before video. The checks cover a constructor that returned early.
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
            // Without this a held F11 would flip full screen back and forth, and a held key would
            // be pressed again and again.
            if (e.key.repeat) break;
            // F11 or Alt+Enter: the desktop's usual full-screen switch.
            if (isFullScreenKey(in, keyFromSdl(e.key.keysym.sym)) ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                 (e.key.keysym.mod & KMOD_ALT))) {
                // The press ends here, so the game does not also see Return or F11 go down.
                setFullscreen(!fullscreen());
                break;
            }
            if (Key k = keyFromSdl(e.key.keysym.sym); k != Key::Unknown) in.pressKey(k);
            break;
        case SDL_KEYUP:
            if (Key k = keyFromSdl(e.key.keysym.sym); k != Key::Unknown) in.releaseKey(k);
            break;
        case SDL_MOUSEMOTION:
            // SDL also sends mouse events made up from touches. The finger cases below already
            // handle those, so letting them through would report each touch twice.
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
            // Finger positions come as fractions of the window, so they are scaled to the units
            // mouse events use: 0.5 across a 1280-wide window is 640. pointerScale() gives the
            // factor from there to output pixels.
            SDL_GetWindowSize(m_window, &w, &h);
            Vec2 p{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
            if (e.type == SDL_FINGERDOWN) in.pressPointer(p);
            else if (e.type == SDL_FINGERUP) in.releasePointer(p);
            else in.movePointer(p);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index, but for the removal it is an instance id.
            // The map is therefore keyed by the id read from the opened pad, or the removal would
            // not find it.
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
                m_pad.release(in);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: m_pad.handle(in, e); break;
        case SDL_WINDOWEVENT:
            // The windowed rectangle to remember, not the full screen's.
            if ((e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                !fullscreen() && !(SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
                // Minimised and maximised rectangles are left out as well, so the remembered one
                // stays the size the player chose.
                SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
                SDL_GetWindowSize(m_window, &m_windowed.width, &m_windowed.height);
            }
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) m_runtime.setAppPaused(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) m_runtime.setAppPaused(false);
#ifdef __EMSCRIPTEN__
            // A page put out of sight (another tab, a locked phone) pauses as a minimised window.
            if (e.window.event == SDL_WINDOWEVENT_HIDDEN) m_runtime.setAppPaused(true);
            if (e.window.event == SDL_WINDOWEVENT_SHOWN) m_runtime.setAppPaused(false);
#endif
            break;
        default: break;
    }
}

// In pixels, which on a high-density display can exceed the window's own size in window units.
Resolution2D SdlWindow::outputSize() const {
    Resolution2D r;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &r.width, &r.height);
    return r;
}

// Factor from window units, in which pointer events arrive, to output pixels. A 1280x720 window
// with a 2560x1440 output gives {2, 2}.
Vec2 SdlWindow::pointerScale() const {
    int w = 0, h = 0;
    if (m_window) SDL_GetWindowSize(m_window, &w, &h);
    Resolution2D out = outputSize();
    // Guards the divisions below and a missing renderer; an unscaled pointer is the fallback.
    if (w <= 0 || h <= 0 || out.width <= 0) return {1, 1};
    return {static_cast<float>(out.width) / static_cast<float>(w),
            static_cast<float>(out.height) / static_cast<float>(h)};
}

// SDL reports 0 when the rate is unknown, which becomes 60. Known rates are held to 30..360, so 24
// gives 30 and 500 gives 360.
int SdlWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    if (m_window && SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0)
        return std::clamp(mode.refresh_rate, 30, 360);
    return 60;
}

void SdlWindow::present() {
    if (m_renderer) SDL_RenderPresent(m_renderer);
}

// Asks SDL each time instead of keeping a flag, and counts both a real mode change and the
// desktop-sized kind.
bool SdlWindow::fullscreen() const {
    return m_window && (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlWindow::setFullscreen(bool on) {
    // Already being in full screen with a real display mode counts as on, so this does not swap
    // that mode for the desktop's.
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
        // SDL may return a larger mode when the exact one is missing, hence the comparison: a
        // request for 1000x700 answered with 1024x768 is turned down and the desktop's size is
        // used.
        if (SDL_GetClosestDisplayMode(display, &want, &got) && got.w == width && got.h == height) {
            SDL_SetWindowDisplayMode(m_window, &got);
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        } else {
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        // Back to a window first, so the new size applies to the window itself.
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
    // Keeps the promise of at least one entry when the display lists no modes.
    if (list.empty()) list.push_back(outputSize());
    std::sort(list.begin(), list.end(),
              [](auto a, auto b) { return a.width != b.width ? a.width < b.width : a.height < b.height; });
    // Displays list the same size once per refresh rate, so 1920x1080 at 60 and at 144 Hz appears
    // twice. std::unique drops only neighbours, which is why the sort must come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

void SdlWindow::setSleepTimeout(int seconds) {
    RenderBackend::setSleepTimeout(seconds);
    // -1 is screen::kNeverSleep. Any other value, whatever its length, just lets the system's
    // screen saver run again; the number of seconds is not passed to SDL.
    if (seconds == -1) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

}  // namespace engine
