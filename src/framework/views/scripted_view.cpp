#include "framework/views/scripted_view.hpp"

#include "engine/debug.hpp"

namespace framework {

namespace {

// The last moment: its error is logged, and the script is let go either way
// (its references into the scripting layer go with the view).
void RunDestroy(ViewScriptSlot& slot, UIView& view) {
    try {
        slot.Run(ViewMoment::Destroy, view);
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
    slot.Release();
}

}  // namespace

void ScriptedView::OnDestroy() {
    UIView::OnDestroy();
    RunDestroy(slot_, *this);
}

void ScriptedWindow::OnDestroy() {
    // A window destroyed without Dismiss is dismissed first ("dismiss" runs).
    Window::OnDestroy();
    RunDestroy(slot_, *this);
}

}  // namespace framework
