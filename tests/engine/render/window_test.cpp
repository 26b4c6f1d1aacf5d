// The SDL2 window on SDL's dummy video driver: frames are presented and
// the window's mouse, keys and close request reach Input and the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/window_backend.hpp"
#include "engine/ui/input.hpp"

#if FERLOW_HAS_SDL2
#include <SDL2/SDL.h>
#include <dlfcn.h>
#endif

namespace {

#if FERLOW_HAS_SDL2
// Events pushed into SDL's queue are turned into engine input by PumpEvents, and the checks on
// Input follow one Step.
TEST(Sdl2Window, FeedsItsMouseKeysAndCloseRequestToTheEngine) {
    // The driver has to be chosen before OpenWindow, because SDL reads this variable when its
    // video part starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::Input::Reset();
    engine::Application::ResetQuit();
    engine::Engine eng;
    auto window = engine::OpenWindow(64, 48, "test");
    unsetenv("SDL_VIDEODRIVER");
    if (!window) GTEST_SKIP() << "SDL2 could not open a window on its dummy driver here";
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the events go
    // to the same queue that the window reads.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto push = reinterpret_cast<decltype(&SDL_PushEvent)>(dlsym(lib, "SDL_PushEvent"));
    ASSERT_NE(push, nullptr);

    engine::RenderTexture frame(64, 48);
    frame.Clear(engine::Color::red());
    window->Present(frame);  // sets the window's pixel scale: 1:1

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10, e.motion.y = 5;  // window pixels, y down
    push(&e);
    // SDL_Event is a union, so it is zeroed to keep motion fields from being read as button
    // fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT, e.button.x = 12, e.button.y = 8;
    push(&e);
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RIGHT;
    push(&e);
    window->PumpEvents();
    eng.Step();
    // The press at (12, 8) follows the motion to (10, 5), so its position wins; y becomes 48 - 8 =
    // 40.
    EXPECT_EQ(engine::Input::mousePosition(), (engine::Vector3{12, 40, 0}));  // y up
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
    EXPECT_TRUE(engine::Input::GetButtonDown("Horizontal"));
    EXPECT_EQ(engine::Input::GetAxisRaw("Horizontal"), 1);
    EXPECT_FALSE(engine::Application::IsQuitRequested());

    e = SDL_Event{};
    e.type = SDL_QUIT;
    push(&e);
    window->PumpEvents();
    // The quit request is visible right after PumpEvents, with no Step between.
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    engine::Application::ResetQuit();
    window.reset();
    engine::Input::Reset();
}
#endif

TEST(Sdl2Window, WithoutADisplayTheRunStaysHeadless) {
    const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::string saved[3];
    // Tells an unset variable from an empty one, so that the restore loop does not create
    // variables.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        // Copied before unsetenv, which may invalidate the pointer from getenv.
        if (v) saved[i] = v;
        unsetenv(vars[i]);
    }
    engine::Engine eng;
    EXPECT_EQ(engine::OpenWindow(64, 48, "test"), nullptr);
    for (int i = 0; i < 3; ++i)
        if (had[i]) setenv(vars[i], saved[i].c_str(), 1);
}

}  // namespace
