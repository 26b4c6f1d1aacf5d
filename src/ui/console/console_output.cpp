/*
 * Feeds log messages into a scrolling list, and connects a toggle to the panel's visibility and a
 * button to copying the text. Awake registers up to three listeners and remembers their tokens,
 * together with the toggle and button they were added to; StopListening uses these to undo those
 * registrations. Each listener reaches the component through a weak reference, so a call that
 * arrives after its destruction does nothing.
 */
#include "ui/console/console_output.hpp"

#include "engine/game_object.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/clipboard.hpp"

namespace Script {

// The listener tokens and the listened objects are left at their defaults, so destroying a clone
// cannot remove the original's listeners.
ConsoleOutput::ConsoleOutput(const ConsoleOutput& other)
    : Cloneable(other),
      scrollView(other.scrollView),
      panel(other.panel),
      toggle(other.toggle),
      Button_Copy(other.Button_Copy) {}

void ConsoleOutput::RemapReferences(const engine::ReferenceMap& map) {
    scrollView = map.Map(scrollView);
    panel = map.Map(panel);
    toggle = map.Map(toggle);
    Button_Copy = map.Map(Button_Copy);
}

void ConsoleOutput::Awake() {
    auto t = engine::Alive(toggle);
    // Applied once by hand, because the listener added below hears only of later changes.
    if (t) OnToggleValueChanged(t->isOn());
    // The listener may outlive this component inside one announcement.
    std::weak_ptr<engine::Object> self = weak_from_this();
    auto alive = [self]() -> ConsoleOutput* {
        auto p = engine::Alive(self);
        return p ? static_cast<ConsoleOutput*>(p.get()) : nullptr;
    };
    log_listener_ = engine::Debug::AddListener(
        [alive](const std::string& message, const std::string& stackTrace, engine::LogType type) {
            if (ConsoleOutput* c = alive()) c->HandleLogMessage(message, stackTrace, type);
        });
    if (t) {
        toggle_listener_ = t->onValueChanged.AddListener([alive](bool on) {
            if (ConsoleOutput* c = alive()) c->OnToggleValueChanged(on);
        });
        // Kept apart from the public toggle reference, which can be reassigned after Awake;
        // removal must go to the object that holds the listener.
        listened_toggle_ = t;
    }
    if (auto b = engine::Alive(Button_Copy)) {
        copy_listener_ = b->onClick.AddListener([alive] {
            if (ConsoleOutput* c = alive()) c->CopyLogEvent();
        });
        listened_button_ = b;
    }
}

void ConsoleOutput::OnDestroy() { StopListening(); }

void ConsoleOutput::StopListening() {
    if (log_listener_ != 0) engine::Debug::RemoveListener(log_listener_);
    // Zeroing each token makes a second call do nothing.
    log_listener_ = 0;
    if (auto t = listened_toggle_.lock(); t && toggle_listener_ != 0) t->onValueChanged.RemoveListener(toggle_listener_);
    toggle_listener_ = 0;
    if (auto b = listened_button_.lock(); b && copy_listener_ != 0) b->onClick.RemoveListener(copy_listener_);
    copy_listener_ = 0;
}

void ConsoleOutput::HandleLogMessage(const std::string& message, const std::string& stackTrace,
                                     engine::LogType type) {
    auto view = engine::Alive(scrollView);
    // What the console's own list logs while it works (a line it cannot
    // show) stays out of it: such a line would feed itself.
    if (!view || view->IsBusy()) return;
    const bool withTrace =
        type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
    view->AddMsg(withTrace ? message + stackTrace : message);
}

void ConsoleOutput::OnToggleValueChanged(bool value) {
    if (auto p = engine::Alive(panel))
        if (auto* go = p->gameObject()) go->SetActive(value);
}

void ConsoleOutput::CopyLogEvent() {
    std::string all;
    auto view = engine::Alive(scrollView);
    // Without a view or its data the loop is skipped, and the clipboard still receives the empty
    // text.
    if (view && view->Data())
        for (const auto& model : *view->Data())
            if (model) all += model->LogMsg();
    engine::Clipboard::SetText(std::move(all));
}

}  // namespace Script
