#pragma once
// The message-box window. Its template names the objects that show the title,
// the message and the three buttons; parts whose text is empty are hidden,
// and the first Text at or below each part shows its text. When the window
// is created, each button part's Button reports its clicks here. A press
// goes to the view model, whose closing dismisses the window.
#include <memory>

#include "framework/views/alert_dialog_view_model.hpp"
#include "framework/views/window.hpp"

namespace framework {

class AlertDialogWindow : public engine::Cloneable<AlertDialogWindow, Window> {
public:
    AlertDialogWindow() = default;
    AlertDialogWindow(const AlertDialogWindow& other);
    const char* TypeName() const override { return "AlertDialogWindow"; }
    void RemapReferences(const engine::ReferenceMap& map) override;

    const std::shared_ptr<AlertDialogViewModel>& ViewModel() const { return view_model_; }
    void SetViewModel(std::shared_ptr<AlertDialogViewModel> viewModel);

    // What the button objects' click handlers call (AlertDialogButton values).
    // Without a view model the window just dismisses itself.
    void OnClick(int which);
    // A touch outside the dialog: the cancel button when the view model allows it.
    void OnTouchOutside();

    // The parts, as the template's fields name them.
    std::weak_ptr<engine::GameObject> title, message, confirmButton, neutralButton, cancelButton;

protected:
    void OnCreate(const ParameterBundle* bundle) override;
    // A dismissed window no longer follows its view model.
    void OnDismiss() override { Unsubscribe(); }
    void OnDestroy() override;

private:
    void Refresh();
    void Unsubscribe();
    std::shared_ptr<AlertDialogViewModel> view_model_;
    int subscription_ = 0;
};

}  // namespace framework
