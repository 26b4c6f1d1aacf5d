/*
 * Records log messages from construction and, on Show, lays a scene with a scrolling list over the
 * game to display them. Show builds the scene from a JSON template and adds a frame hook; the hook
 * calls Flush, which moves the recorded lines into the list once the list is initialized. From
 * then on `flushed_` stops the recording, as the list receives messages itself. Hide removes the
 * scene and resets the flags so the cycle can start again.
 */
#include "host/startup_console.hpp"

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/object_tree.hpp"
#include "engine/scene.hpp"
#include "engine/ui/rect_transform.hpp"
#include "ui/console/console_output.hpp"

namespace host {

namespace {

// An overlay canvas over the whole window: a title line and the console's
// scrolling list (the same list and line template as a game's console).
constexpr const char* kConsoleScene = R"({"objects": [
  {"id": 1, "name": "Start-up error", "components": [
     {"type": "RectTransform"},
     {"type": "Canvas"},
     {"type": "GraphicRaycaster"},
     {"type": "Script.ConsoleOutput", "fields": {
       "scrollView": {"ref": 4, "component": "Script.Common.Console.ConsoleScrollView"},
       "panel": {"ref": 2, "component": "RectTransform"}}}],
   "children": [
     {"id": 2, "name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1}, "sizeDelta": {"x": 0, "y": 0}}},
        {"type": "Image", "fields": {"color": {"r": 0.07, "g": 0.08, "b": 0.11, "a": 0.97}}}],
      "children": [
        {"id": 3, "name": "Title", "components": [
           {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 1}, "anchorMax": {"x": 1, "y": 1},
                                                "pivot": {"x": 0.5, "y": 1}, "sizeDelta": {"x": -16, "y": 24}}},
           {"type": "Text", "fields": {"text": "@TITLE@", "fontSize": 14, "alignment": 3,
                                       "raycastTarget": false, "color": {"r": 1, "g": 0.55, "b": 0.5, "a": 1}}}]},
        {"id": 4, "name": "ScrollView", "components": [
           {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1},
                                                "sizeDelta": {"x": -8, "y": -32}, "anchoredPosition": {"x": 0, "y": -14}}},
           {"type": "Image", "fields": {"color": {"r": 0.11, "g": 0.12, "b": 0.16, "a": 1}}},
           {"type": "RectMask2D"},
           {"type": "ScrollRect", "fields": {"content": {"ref": 5, "component": "RectTransform"},
                                             "horizontal": false, "vertical": true, "movementType": 2,
                                             "inertia": true, "scrollSensitivity": 24}},
           {"type": "Script.Common.Console.ConsoleScrollView", "fields": {
             "itemPrefab": {"ref": 6}, "content": {"ref": 5, "component": "RectTransform"},
             "spacing": 1, "paddingStart": 2, "paddingEnd": 2, "defaultItemSize": 16}}],
         "children": [
           {"id": 5, "name": "Content", "components": [{"type": "RectTransform"}]},
           {"id": 6, "name": "Line", "active": false, "components": [
              {"type": "RectTransform"},
              {"type": "ContentSizeFitter", "fields": {"verticalFit": 2}},
              {"type": "ChildSizeElement", "fields": {"paddingTop": 1, "paddingBottom": 1}}],
            "children": [
              {"id": 7, "name": "TitleText", "components": [
                 {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1},
                                                      "sizeDelta": {"x": -8, "y": -2}}},
                 {"type": "Text", "fields": {"fontSize": 12, "alignment": 0, "horizontalOverflow": 0,
                                             "raycastTarget": false,
                                             "color": {"r": 0.86, "g": 0.88, "b": 0.9, "a": 1}}}]}]}]}]}]}
]})";

}  // namespace

// The listener captures `this`, so the object must stay at one address and the destructor must
// remove the listener.
StartUpConsole::StartUpConsole(std::string title) : title_(std::move(title)) {
    listener_ = engine::Debug::AddListener([this](const std::string& message, const std::string& stackTrace,
                                                  engine::LogType type) {
        if (flushed_) return;  // the console listens by itself from then on
        // Only errors, asserts and exceptions carry their stack trace into the list; plain
        // messages and warnings stay short.
        const bool withTrace =
            type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
        lines_.push_back(withTrace ? message + stackTrace : message);
        // Drops the oldest line when the limit is passed: with 1000 kept, message 1001 pushes out
        // the first, so the latest ones survive.
        if (lines_.size() > kMaxLines) lines_.pop_front();
    });
}

// The engine may have ended before this object, so the stored pointer is compared with the current
// engine before it is used. A `hook_` of 0 means no hook was added.
StartUpConsole::~StartUpConsole() {
    engine::Debug::RemoveListener(listener_);
    if (hook_ && engine::Engine::Current() == engine_) engine_->RemoveFrameHook(hook_);
}

void StartUpConsole::Show(engine::Engine& eng) {
    if (shown_) return;
    shown_ = true;
    std::string text = kConsoleScene;
    // 7 is the length of "@TITLE@". The title is pasted into JSON text unescaped, so a quote or
    // backslash in it would break the parse that follows.
    text.replace(text.find("@TITLE@"), 7, title_);  // a plain title: no quotes or backslashes
    auto roots = engine::ObjectTree::ParseScene(text, "(start-up console)");
    // The root takes the screen size at the moment of the call; the panel and the list below it
    // are anchored to their parents and follow from it.
    if (auto* rect = roots.front()->GetComponent<engine::RectTransform>())
        rect->SetSizeDelta({static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())});
    auto scene = eng.CreateScene("Start-up error");
    scene->AddRoots(roots);
    // Held weakly because the engine owns the scene: if it is unloaded elsewhere, Hide finds
    // nothing to lock and skips the unload.
    scene_ = scene;
    auto* output = roots.front()->GetComponent<Script::ConsoleOutput>();
    if (output) view_ = output->scrollView;
    engine_ = &eng;
    // The list is not ready in the frame it is added, so Flush is tried in each frame's UI phase
    // until it succeeds. The hook stays afterwards, and its calls return at once.
    hook_ = eng.AddFrameHook(engine::FramePhase::UI, [this] { Flush(); });
}

void StartUpConsole::Hide() {
    if (!shown_) return;
    // Scene and hook belong to the engine Show was given; when that is no longer the current one,
    // there is nothing to take down and the pointer must not be followed.
    if (engine_ == engine::Engine::Current()) {
        if (auto scene = scene_.lock()) engine_->UnloadScene(scene.get());
        if (hook_) engine_->RemoveFrameHook(hook_);
    }
    hook_ = 0;
    // Clearing `flushed_` makes the listener record again and lets Flush fill the list of the next
    // Show.
    shown_ = flushed_ = false;  // recording starts again for the next Show
    view_.reset();
}

void StartUpConsole::Flush() {
    auto view = engine::Alive(view_);
    // Until the list exists and is initialized the lines stay in `lines_`, and the listener keeps
    // adding to them.
    if (flushed_ || !view || !view->IsInitialized()) return;
    // Set before the loop: a message logged while the lines are added would otherwise be pushed
    // into `lines_` during the iteration and invalidate its iterators.
    flushed_ = true;
    for (const auto& line : lines_) view->AddMsg(line);
    lines_.clear();
}

}  // namespace host
