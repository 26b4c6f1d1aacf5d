#pragma once
// The log console: every message the engine log announces on the main
// thread becomes a line of `scrollView`; `toggle` shows and hides `panel`
// (capture goes on while it is hidden) and `Button_Copy` puts the text of
// all lines on the clipboard. Works as soon as its scene objects exist.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/debug.hpp"
#include "engine/transform.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/toggle.hpp"
#include "ui/console/console_scroll_view.hpp"

namespace Script {

class ConsoleOutput : public engine::Cloneable<ConsoleOutput, engine::Behaviour> {
public:
    ConsoleOutput() = default;
    // A clone keeps the references (remapped into the cloned tree) and
    // listens to nothing until it wakes.
    ConsoleOutput(const ConsoleOutput& other);
    const char* TypeName() const override { return "Script.ConsoleOutput"; }

    std::weak_ptr<Common::Console::ConsoleScrollView> scrollView;
    std::weak_ptr<engine::Transform> panel;
    std::weak_ptr<engine::Toggle> toggle;
    std::weak_ptr<engine::Button> Button_Copy;

    // Applies the toggle's state to the panel, then listens to the log, the
    // toggle and the copy button. Missing pieces are skipped.
    void Awake() override;
    // Stops listening: later messages reach nothing.
    void OnDestroy() override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    // Errors, asserts and exceptions: the message directly followed by the
    // stack trace; warnings and plain logs: the message alone. Messages the
    // console's own list logs while it updates are left out.
    void HandleLogMessage(const std::string& message, const std::string& stackTrace, engine::LogType type);
    void OnToggleValueChanged(bool value);
    // Every line's text, first to last with nothing between, replaces the
    // clipboard's text ("" for an empty console).
    void CopyLogEvent();
    void StopListening();

    int log_listener_ = 0;
    int toggle_listener_ = 0;
    int copy_listener_ = 0;
    std::weak_ptr<engine::Toggle> listened_toggle_;
    std::weak_ptr<engine::Button> listened_button_;
};

}  // namespace Script
