/*
 * Shows rendered frames in an SDL2 window and passes the window's events on to Input and
 * Application. OpenWindow looks for a display, loads the library, starts video and creates the
 * window; when a step fails it logs a warning and returns null, so the program can go on without a
 * window. Present uploads a frame to a texture and draws it over the window, and PumpEvents maps
 * mouse positions through the size of the last presented frame. SDL is called through one shared
 * table of function pointers, which must be filled before a window object exists.
 */
#include "engine/render/window_backend.hpp"

#include <cstdlib>

#include "engine/debug.hpp"

#if FERLOW_HAS_SDL2
#include <SDL.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "engine/application.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/input.hpp"
#endif

namespace engine {

#if FERLOW_HAS_SDL2
namespace {

// SDL2 is opened with dlopen when a window is first asked for: linked
// directly it pulls some fifty display and audio libraries into every
// start-up, windowed or not.
struct SdlApi {
    // decltype takes each pointer type from SDL's header without using the symbol, so the
    // signatures are checked at compile time while nothing needs linking.
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetWindowSize) GetWindowSize;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_SetClipboardText) SetClipboardText;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&SDL_UpdateTexture) UpdateTexture;
};

// The outcome of the first call is kept in the statics: later calls return the same table, or
// repeat the first error without trying to load again.
const SdlApi* LoadSdl(std::string& error) {
    static SdlApi api;
    static bool loaded = false;
    static std::string failure;
    if (loaded) return &api;
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    // RTLD_NOW resolves the library's undefined functions at once, so a broken installation fails
    // here and not in the middle of a frame. The handle is not closed on success, because the
    // table points into the library.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        failure = std::string("cannot load SDL2: ") + dlerror();
        error = failure;
        return nullptr;
    }
    // The cast takes its type from the slot, so slot and name must belong together. Only the first
    // missing symbol is recorded; binding continues, and the check after the list rejects the
    // table as a whole.
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
        if (!slot && failure.empty()) failure = std::string("SDL2 lacks ") + name;
    };
    bind(api.CreateRenderer, "SDL_CreateRenderer");
    bind(api.CreateTexture, "SDL_CreateTexture");
    bind(api.CreateWindow, "SDL_CreateWindow");
    bind(api.DestroyRenderer, "SDL_DestroyRenderer");
    bind(api.DestroyTexture, "SDL_DestroyTexture");
    bind(api.DestroyWindow, "SDL_DestroyWindow");
    bind(api.GetError, "SDL_GetError");
    bind(api.GetWindowSize, "SDL_GetWindowSize");
    bind(api.InitSubSystem, "SDL_InitSubSystem");
    bind(api.PollEvent, "SDL_PollEvent");
    bind(api.QuitSubSystem, "SDL_QuitSubSystem");
    bind(api.RenderClear, "SDL_RenderClear");
    bind(api.RenderCopy, "SDL_RenderCopy");
    bind(api.RenderPresent, "SDL_RenderPresent");
    bind(api.SetClipboardText, "SDL_SetClipboardText");
    bind(api.SetRenderDrawColor, "SDL_SetRenderDrawColor");
    bind(api.UpdateTexture, "SDL_UpdateTexture");
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    loaded = true;
    return &api;
}

// Set once OpenWindow has loaded the library; every window uses it.
const SdlApi* g_sdl = nullptr;
// There is no null check, so this may be called only after OpenWindow has stored a loaded table.
const SdlApi& sdl() { return *g_sdl; }


// SDL's letter and digit keycodes are consecutive character codes, so an offset is enough: SDLK_c
// is 2 past SDLK_a and maps to KeyCode::A + 2. KeyCode must keep its letters and digits in the
// same order. A key without a mapping becomes KeyCode::None.
KeyCode KeyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

// Owns the window, the renderer and the texture, along with the video initialisation made by
// OpenWindow; the destructor gives them back.
class Sdl2Window final : public WindowBackend {
public:
    Sdl2Window(SDL_Window* w, SDL_Renderer* r, int width, int height) : window_(w), renderer_(r), width_(width), height_(height) {
        Clipboard::SetBackend([](const std::string& text) { sdl().SetClipboardText(text.c_str()); });
    }
    ~Sdl2Window() override {
        // The clipboard is unhooked first so that it no longer calls into SDL once video is shut
        // down. The rest goes in reverse order of creation, with the texture before its renderer,
        // because destroying a renderer also frees its textures.
        Clipboard::SetBackend(nullptr);
        if (texture_) sdl().DestroyTexture(texture_);
        sdl().DestroyRenderer(renderer_);
        sdl().DestroyWindow(window_);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Present(const RenderTexture& frame) override {
        // The texture is reused while the frame size stays the same and is rebuilt for the first
        // frame or after a size change.
        if (!texture_ || tex_w_ != frame.width() || tex_h_ != frame.height()) {
            if (texture_) sdl().DestroyTexture(texture_);
            // Bytes r, g, b, a in memory, alpha already multiplied in.
            texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
            // The size is stored even if creation failed; the null texture_ still triggers a new
            // attempt on the next frame.
            tex_w_ = frame.width();
            tex_h_ = frame.height();
        }
        if (!texture_) return;
        // The pitch is in bytes, 4 per pixel: 2560 for a frame 640 pixels wide.
        sdl().UpdateTexture(texture_, nullptr, frame.Pixels(), frame.width() * 4);
        sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl().RenderClear(renderer_);
        // Null rectangles stretch the whole frame over the whole window, whatever its current
        // size; ToScreen undoes the same scaling for the mouse.
        sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl().RenderPresent(renderer_);
    }

    void PumpEvents() override {
        SDL_Event e;
        // Drains the queue, so events that piled up since the last call are delivered in their
        // order of arrival.
        while (sdl().PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: Application::Quit(0); break;
                case SDL_MOUSEMOTION: Input::InjectMouseMove(ToScreen(e.motion.x, e.motion.y)); break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    // Left is 0 and right is 1; the middle button and any extra buttons share 2.
                    int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                    // The position is sent before the button change, so that the click counts at
                    // its own coordinates and not at those of the last motion event.
                    Input::InjectMouseMove(ToScreen(e.button.x, e.button.y));
                    if (e.type == SDL_MOUSEBUTTONDOWN) Input::InjectMouseButtonDown(button);
                    else Input::InjectMouseButtonUp(button);
                    break;
                }
                case SDL_MOUSEWHEEL: Input::InjectScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)}); break;
                case SDL_KEYDOWN:
                    // A held key sends further key-down events marked as repeats, and these are
                    // dropped. Repeated characters still arrive as SDL_TEXTINPUT.
                    if (!e.key.repeat) Input::InjectKeyDown(KeyFromSdl(e.key.keysym.sym));
                    break;
                case SDL_KEYUP: Input::InjectKeyUp(KeyFromSdl(e.key.keysym.sym)); break;
                // Typed and input-method committed text, UTF-8.
                case SDL_TEXTINPUT: Input::InjectText(e.text.text); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Application::SetFocused(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Application::SetFocused(false);
                    break;
                default: break;
            }
        }
    }

private:
    // Window pixels (y down) to screen positions (y up), through the window's scale.
    Vector2 ToScreen(int x, int y) const {
        int ww = width_, wh = height_;
        // Asked on each call because the user can resize the window; the values set above remain
        // if SDL does not fill them in.
        sdl().GetWindowSize(window_, &ww, &wh);
        // For a 1920x1080 frame in a 960x540 window both scales are 2, so window pixel (100, 40)
        // becomes (200, 1080 - 80) = (200, 1000). Before the first Present the requested size
        // stands in for the frame's.
        float sx = ww > 0 ? static_cast<float>(tex_w_ > 0 ? tex_w_ : width_) / static_cast<float>(ww) : 1.f;
        float sy = wh > 0 ? static_cast<float>(tex_h_ > 0 ? tex_h_ : height_) / static_cast<float>(wh) : 1.f;
        float fh = static_cast<float>(tex_h_ > 0 ? tex_h_ : height_);
        return {static_cast<float>(x) * sx, fh - static_cast<float>(y) * sy};
    }
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_, height_;
    int tex_w_ = 0, tex_h_ = 0;
};

}  // namespace
#endif

std::unique_ptr<WindowBackend> OpenWindow(int width, int height, const std::string& title) {
#if FERLOW_HAS_SDL2
    // A video driver named explicitly (SDL_VIDEODRIVER=dummy in tests) counts
    // as a display: SDL is trusted to open what it was told to.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        Debug::LogWarning("No display found; running without a window.");
        return nullptr;
    }
    std::string loadError;
    g_sdl = LoadSdl(loadError);
    if (!g_sdl) {
        Debug::LogWarning("Cannot open a window (" + loadError + "); running without one.");
        return nullptr;
    }
    // A successful start must be matched by one QuitSubSystem, made either in the failure branch
    // below or by the window's destructor.
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Debug::LogWarning(std::string("Cannot open a window (") + sdl().GetError() + "); running without one.");
        return nullptr;
    }
    SDL_Window* w = sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* r = w ? sdl().CreateRenderer(w, -1, 0) : nullptr;
    if (!w || !r) {
        // The error text is read before the cleanup calls, which could replace it.
        Debug::LogWarning(std::string("Cannot open a window (") + sdl().GetError() + "); running without one.");
        if (w) sdl().DestroyWindow(w);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // From here the object owns both handles, so nothing is released in this function.
    return std::make_unique<Sdl2Window>(w, r, width, height);
#else
    (void)width, (void)height, (void)title;
    Debug::LogWarning("This build has no window support; running without a window.");
    return nullptr;
#endif
}

}  // namespace engine
