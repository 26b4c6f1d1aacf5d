#pragma once
// Keyboard, mouse and named buttons as the game reads them each frame, plus
// an injection API (tests, scripts, the window) whose events take effect at
// the start of the next frame. Named buttons: "Horizontal" (left/right
// arrows, a/d), "Vertical" (down/up arrows, s/w), "Submit" (return, keypad
// enter, space), "Cancel" (escape), "Fire1" (left mouse, left control),
// "Fire2" (right mouse, left alt), "Jump" (space). Axes: the same names
// (-1, 0 or 1; there is no smoothing), "Mouse X", "Mouse Y" (pointer motion
// this frame) and "Mouse ScrollWheel".
#include <string>

#include "engine/math.hpp"

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Home = 278,
    End = 279,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};

class Input {
public:
    // Named buttons; an unknown name throws ArgumentException
    // ("Input Button NAME is not setup.").
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);
    // Unknown names throw ArgumentException ("Input Axis NAME is not setup.").
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    // Mouse buttons 0 (left), 1 (right), 2 (middle).
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels from the screen's lower-left corner; z is 0.
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    // The text typed this frame (UTF-8, committed text of input methods
    // included); malformed bytes read as U+FFFD, control characters are left
    // out (keys such as Backspace and Return arrive as keys).
    static const std::string& inputString();

    // Injection: queued now, applied at the start of the next frame, in order.
    // A down and an up in the same frame both show (down and up this frame).
    static void InjectKeyDown(KeyCode key);
    static void InjectKeyUp(KeyCode key);
    // A press and release, seen as down and up in one frame.
    static void InjectKeyTap(KeyCode key);
    static void InjectMouseMove(Vector2 position);
    static void InjectMouseButtonDown(int button = 0);
    static void InjectMouseButtonUp(int button = 0);
    // Move, press and release at a position, in one frame.
    static void InjectClick(Vector2 position, int button = 0);
    static void InjectScroll(Vector2 delta);
    // Typed or committed text, UTF-8 (the window's text input events).
    static void InjectText(const std::string& utf8);
    // Holds a named button at a value until the next call for it: above 0
    // its first positive key is held, below 0 its first negative key (a
    // button without one reads any non-zero value as pressed), 0 releases
    // both. A change of key shows as down (and up) in the next frame, as a
    // player's would. Unknown names throw ArgumentException.
    static void InjectButton(const std::string& name, float value);
    // Forgets every state and queued event.
    static void Reset();

    // Engine side: applies the queued events; once per frame (hooked into the
    // current engine's Input phase on first use).
    static void BeginFrame();
    static void EnsureHooked();
};

}  // namespace engine
