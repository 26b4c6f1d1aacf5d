#pragma once
// A window's states, in the order a window passes through them, and the
// records and callback forms of its notifications.
//
//   None                 made (loaded), not created
//   CreateBegin          Create started; the window joined its manager
//   CreateEnd            created, hidden
//   EnterAnimationBegin  Show is playing the enter animation (only with one)
//   Visible              the window's object is active
//   EnterAnimationEnd    the enter animation has ended (only with one)
//   ExitAnimationBegin   Hide is playing the exit animation (only with one)
//   Invisible            the window's object is inactive again
//   ExitAnimationEnd     the exit animation has ended (only with one)
//   DismissBegin         Dismiss started (a visible window is hidden first)
//   DismissEnd           dismissed: out of its manager, its object destroyed
#include <functional>

namespace engine {
class Object;
}

namespace framework {

class IWindow;
class Window;
class ParameterBundle;

enum class WindowState : int {
    None = 0,
    CreateBegin,
    CreateEnd,
    EnterAnimationBegin,
    Visible,
    EnterAnimationEnd,
    ExitAnimationBegin,
    Invisible,
    ExitAnimationEnd,
    DismissBegin,
    DismissEnd,
};

const char* WindowStateName(WindowState state);

// A plain notification's record.
struct EventArgs {};

// One state change of a window.
struct WindowStateEventArgs {
    IWindow* Window = nullptr;
    WindowState OldState = WindowState::None;
    WindowState State = WindowState::None;
};

// Event handlers get the sender (the window) and the record.
template <class Args>
using EventHandler = std::function<void(engine::Object* sender, const Args& args)>;
using WindowStateEventHandler = EventHandler<WindowStateEventArgs>;

// Callback forms of scripted windows: told a window and its new state; told a
// window; told a window and the bundle it is created with (null for none).
using WindowStateCallback = std::function<void(Window& window, WindowState state)>;
using WindowCallback = std::function<void(Window& window)>;
using WindowCreateCallback = std::function<void(Window& window, const ParameterBundle* bundle)>;

}  // namespace framework
