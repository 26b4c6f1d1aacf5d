/*
 * Collects injected events in a queue and applies them as one batch per frame, so readers see one
 * steady state until the next batch. Push makes sure BeginFrame is hooked into the current engine,
 * then appends under the mutex. BeginFrame takes the whole queue and rebuilds the presses,
 * releases, scroll and text of the frame, while held keys and the pointer position carry over.
 * Mouse buttons are stored as keys, and named buttons are resolved to keys through a fixed table.
 */
#include "engine/ui/input.hpp"

#include <bitset>
#include <mutex>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/time.hpp"
#include "engine/ui/utf8.hpp"

namespace engine {

namespace {
// Size of the key bitsets. Every KeyCode value has to stay below it, as the values are used
// directly as indices.
constexpr int kKeys = 512;

struct InputEvent {
    enum Kind { KeyDown, KeyUp, Move, Scroll, Text } kind;
    int key = 0;
    Vector2 value;
    std::string text = {};
};

// `held` lasts across frames; `down` and `up` mark the changes made by the latest batch.
// `applied_frame` is -1 until a batch has been applied.
struct InputState {
    std::mutex mutex;
    std::vector<InputEvent> queue;
    std::bitset<kKeys> held, down, up;
    Vector2 mouse, mouse_delta, scroll;
    std::string typed;
    long applied_frame = -1;
    unsigned hooked_generation = 0;
};
InputState& S() {
    static InputState s;
    return s;
}

// Button 2 gives 323 + 2 = 325. Callers check for 0 to 6 first, since other numbers would land on
// unrelated keys.
int MouseKey(int button) { return static_cast<int>(KeyCode::Mouse0) + button; }

bool ValidKey(int k) { return k > 0 && k < kKeys; }

// None fills the unused slots and is skipped by readers. The first slot of each side matters: it
// is the key InjectButton presses.
struct ButtonDef {
    const char* name;
    KeyCode negative[2];
    KeyCode positive[3];
};
const ButtonDef kButtons[] = {
    {"Horizontal", {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D, KeyCode::None}},
    {"Vertical", {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W, KeyCode::None}},
    {"Submit", {KeyCode::None, KeyCode::None}, {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space}},
    {"Cancel", {KeyCode::None, KeyCode::None}, {KeyCode::Escape, KeyCode::None, KeyCode::None}},
    {"Fire1", {KeyCode::None, KeyCode::None}, {KeyCode::Mouse0, KeyCode::LeftControl, KeyCode::None}},
    {"Fire2", {KeyCode::None, KeyCode::None}, {KeyCode::Mouse1, KeyCode::LeftAlt, KeyCode::None}},
    {"Jump", {KeyCode::None, KeyCode::None}, {KeyCode::Space, KeyCode::None, KeyCode::None}},
};

// Returns null for an unknown name so that GetAxisRaw can throw its own message; Button throws the
// one for buttons.
const ButtonDef* FindButton(const std::string& name) {
    for (const auto& b : kButtons)
        if (name == b.name) return &b;
    return nullptr;
}

const ButtonDef& Button(const std::string& name) {
    if (auto* b = FindButton(name)) return *b;
    throw ArgumentException("Input Button " + name + " is not setup.");
}

template <class F>
bool AnyKeyOf(const ButtonDef& b, F test) {
    // Both sides count for a button, so "Horizontal" reads as pressed with the left arrow as well
    // as the right.
    for (KeyCode k : b.negative)
        if (k != KeyCode::None && test(static_cast<int>(k))) return true;
    for (KeyCode k : b.positive)
        if (k != KeyCode::None && test(static_cast<int>(k))) return true;
    return false;
}

void Push(InputEvent e) {
    // Hooked before queueing, so that the first injection already has a BeginFrame to apply it.
    // With no running engine the event simply waits in the queue.
    Input::EnsureHooked();
    std::lock_guard lock(S().mutex);
    S().queue.push_back(e);
}
}  // namespace

void Input::EnsureHooked() {
    Engine* eng = Engine::Current();
    // The generation tells engines apart: the same one is hooked once, and a different one gets a
    // hook of its own.
    if (!eng || eng->IsShutDown() || S().hooked_generation == eng->Generation()) return;
    S().hooked_generation = eng->Generation();
    eng->AddFrameHook(FramePhase::Input, [] { BeginFrame(); });
}

void Input::BeginFrame() {
    auto& s = S();
    // Once per frame of one engine, however many hooks call it.
    Engine* eng = Engine::Current();
    // Combines frame and engine into one number: frame 10 of generation 3 gives 10 * 4096 + 3 =
    // 40963. Another engine at the same frame count therefore still gets its batch.
    long frame = static_cast<long>(Time::frameCount()) * 4096 + (eng ? eng->Generation() % 4096 : 0);
    if (frame == s.applied_frame) return;
    s.applied_frame = frame;
    std::vector<InputEvent> events;
    {
        // Swapping keeps the lock short and fixes the batch: anything pushed from here on waits
        // for the next frame.
        std::lock_guard lock(s.mutex);
        events.swap(s.queue);
    }
    s.down.reset();
    s.up.reset();
    // Motion is measured over the whole batch: moves from x 10 to 30 and then 25 give a delta of
    // 15.
    Vector2 before = s.mouse;
    s.scroll = {};
    s.typed.clear();
    for (const auto& e : events) {
        switch (e.kind) {
            case InputEvent::KeyDown:
                // A repeated down for a key already held is no new press. A down followed by an up
                // in one batch sets both edges and leaves the key not held.
                if (!s.held[static_cast<size_t>(e.key)]) s.down.set(static_cast<size_t>(e.key));
                s.held.set(static_cast<size_t>(e.key));
                break;
            case InputEvent::KeyUp:
                // An up for a key that is not held leaves no trace, so callers may release keys
                // without checking.
                if (s.held[static_cast<size_t>(e.key)]) s.up.set(static_cast<size_t>(e.key));
                s.held.reset(static_cast<size_t>(e.key));
                break;
            case InputEvent::Move: s.mouse = e.value; break;
            case InputEvent::Scroll: s.scroll += e.value; break;
            case InputEvent::Text:
                // Text events of one batch are joined in order, and "a", a line feed and "b" leave
                // "ab".
                for (char32_t c : DecodeUtf8(e.text))
                    if (c >= 0x20 && c != 0x7F) AppendUtf8(s.typed, c);
                break;
        }
    }
    s.mouse_delta = s.mouse - before;
}

void Input::Reset() {
    // `hooked_generation` is kept, because the hook stays in the engine and must not be added
    // twice. Clearing `applied_frame` lets BeginFrame run again within the current frame.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.queue.clear();
    s.held.reset();
    s.down.reset();
    s.up.reset();
    s.mouse = s.mouse_delta = s.scroll = {};
    s.typed.clear();
    s.applied_frame = -1;
}

bool Input::GetButton(const std::string& name) {
    // Reads the state after the batch, so a key tapped within one frame is false here but true in
    // GetButtonDown and GetButtonUp.
    return AnyKeyOf(Button(name), [](int k) { return S().held[static_cast<size_t>(k)]; });
}
bool Input::GetButtonDown(const std::string& name) {
    return AnyKeyOf(Button(name), [](int k) { return S().down[static_cast<size_t>(k)]; });
}
bool Input::GetButtonUp(const std::string& name) {
    return AnyKeyOf(Button(name), [](int k) { return S().up[static_cast<size_t>(k)]; });
}

float Input::GetAxisRaw(const std::string& name) {
    // Mouse axes return the raw amounts, which are not limited to -1..1.
    if (name == "Mouse X") return S().mouse_delta.x;
    if (name == "Mouse Y") return S().mouse_delta.y;
    if (name == "Mouse ScrollWheel") return S().scroll.y;
    const ButtonDef* b = FindButton(name);
    if (!b) throw ArgumentException("Input Axis " + name + " is not setup.");
    float v = 0;
    // Each side counts once however many of its keys are held, and opposite sides cancel: D with
    // the right arrow gives 1, and adding A gives 0.
    for (KeyCode k : b->positive)
        if (k != KeyCode::None && S().held[static_cast<size_t>(k)]) {
            v += 1;
            break;
        }
    for (KeyCode k : b->negative)
        if (k != KeyCode::None && S().held[static_cast<size_t>(k)]) {
            v -= 1;
            break;
        }
    return v;
}
float Input::GetAxis(const std::string& name) { return GetAxisRaw(name); }

// The range check comes first because indexing a bitset out of range is undefined; None and
// out-of-range keys read as not pressed.
bool Input::GetKey(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().held[static_cast<size_t>(key)]; }
bool Input::GetKeyDown(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().down[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().up[static_cast<size_t>(key)]; }
// The reference points into the shared state and its text changes with the next batch, so copy it
// to keep it.
const std::string& Input::inputString() { return S().typed; }

void Input::InjectText(const std::string& utf8) {
    if (utf8.empty()) return;
    Push({InputEvent::Text, 0, {}, utf8});
}

// Includes mouse buttons, which share the bitset with the keys.
bool Input::anyKey() { return S().held.any(); }
bool Input::anyKeyDown() { return S().down.any(); }

// A button outside 0 to 6 reads as not pressed, whereas injecting one throws.
bool Input::GetMouseButton(int button) { return button >= 0 && button < 7 && S().held[static_cast<size_t>(MouseKey(button))]; }
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < 7 && S().down[static_cast<size_t>(MouseKey(button))];
}
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < 7 && S().up[static_cast<size_t>(MouseKey(button))]; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

void Input::InjectKeyDown(KeyCode key) {
    // Keys outside the valid range, None included, are dropped without an error.
    if (ValidKey(static_cast<int>(key))) Push({InputEvent::KeyDown, static_cast<int>(key), {}});
}
void Input::InjectKeyUp(KeyCode key) {
    if (ValidKey(static_cast<int>(key))) Push({InputEvent::KeyUp, static_cast<int>(key), {}});
}
void Input::InjectKeyTap(KeyCode key) {
    InjectKeyDown(key);
    InjectKeyUp(key);
}
void Input::InjectMouseMove(Vector2 position) { Push({InputEvent::Move, 0, position}); }
void Input::InjectMouseButtonDown(int button) {
    if (button < 0 || button >= 7) throw ArgumentOutOfRangeException("Mouse button " + std::to_string(button) + " does not exist.");
    Push({InputEvent::KeyDown, MouseKey(button), {}});
}
void Input::InjectMouseButtonUp(int button) {
    if (button < 0 || button >= 7) throw ArgumentOutOfRangeException("Mouse button " + std::to_string(button) + " does not exist.");
    Push({InputEvent::KeyUp, MouseKey(button), {}});
}
void Input::InjectClick(Vector2 position, int button) {
    // The move is queued first, so the pointer is in place when the press is applied.
    InjectMouseMove(position);
    InjectMouseButtonDown(button);
    InjectMouseButtonUp(button);
}
void Input::InjectScroll(Vector2 delta) { Push({InputEvent::Scroll, 0, delta}); }

void Input::InjectButton(const std::string& name, float value) {
    const ButtonDef& b = Button(name);
    const KeyCode positive = b.positive[0];
    // A button without a negative key uses its positive one for both signs, so "Jump" at -1 holds
    // Space.
    const KeyCode negative = b.negative[0] != KeyCode::None ? b.negative[0] : positive;
    const KeyCode want = value > 0 ? positive : (value < 0 ? negative : KeyCode::None);
    // Release first, so moving from one side to the other is an up then a down.
    if (positive != want) InjectKeyUp(positive);
    // The second test avoids queueing the same release twice when both sides share a key. Going
    // from 1 to -1 on "Horizontal" queues right arrow up, then left arrow down.
    if (negative != want && negative != positive) InjectKeyUp(negative);
    // Repeating a value queues another down, which BeginFrame ignores as a press while the key is
    // still held.
    if (want != KeyCode::None) InjectKeyDown(want);
}

}  // namespace engine
