/*
 * Keeps a message box's scene objects in step with a view model. A property change refreshes the
 * parts, and a button click goes to the view model, whose Closed change comes back through the
 * subscription and dismisses the window. The subscription belongs to the current view model, so it
 * is dropped when the model is replaced and when the window is dismissed or destroyed. Its
 * callback and the button listeners hold the window weakly and do nothing once it is gone.
 */
#include "framework/views/alert_dialog_window.hpp"

#include "engine/game_object.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"

namespace framework {

namespace {

void ShowPart(const std::weak_ptr<engine::GameObject>& part, const std::string& text) {
    auto go = engine::Alive(part);
    if (!go) return;
    go->SetActive(!text.empty());
    if (auto* label = go->GetComponentInChildren<engine::Text>(true)) label->SetText(text);
}

}  // namespace

// The view model and its subscription are deliberately not copied: a copy starts unbound and
// cannot remove the subscription of the window it came from.
AlertDialogWindow::AlertDialogWindow(const AlertDialogWindow& other)
    : Cloneable(other),
      title(other.title),
      message(other.message),
      confirmButton(other.confirmButton),
      neutralButton(other.neutralButton),
      cancelButton(other.cancelButton) {}

void AlertDialogWindow::RemapReferences(const engine::ReferenceMap& map) {
    Window::RemapReferences(map);
    // The copied references still name the source window's objects until they are mapped.
    for (auto* part : {&title, &message, &confirmButton, &neutralButton, &cancelButton}) *part = map.Map(*part);
}

void AlertDialogWindow::SetViewModel(std::shared_ptr<AlertDialogViewModel> viewModel) {
    if (viewModel == view_model_) return;
    // Must run before view_model_ is replaced, since the subscription number means something only
    // to the old model.
    Unsubscribe();
    view_model_ = std::move(viewModel);
    if (view_model_) {
        std::weak_ptr<AlertDialogWindow> weak = std::static_pointer_cast<AlertDialogWindow>(shared_from_this());
        subscription_ = view_model_->AddPropertyChanged([weak](IObservableObject&, const std::string& name) {
            auto self = engine::Alive(weak);
            if (!self) return;
            // An empty name is treated as a change that may include Closed, so the model itself is
            // asked.
            if ((name.empty() || name == "Closed") && self->view_model_ && self->view_model_->Closed()) {
                self->Dismiss();
                return;
            }
            self->Refresh();
        });
    }
    // Shows the new model's texts at once; with a null model the parts keep what they last showed.
    Refresh();
}

void AlertDialogWindow::Refresh() {
    if (!view_model_) return;
    ShowPart(title, view_model_->Title());
    ShowPart(message, view_model_->Message());
    ShowPart(confirmButton, view_model_->ConfirmButtonText());
    ShowPart(neutralButton, view_model_->NeutralButtonText());
    ShowPart(cancelButton, view_model_->CancelButtonText());
}

void AlertDialogWindow::OnCreate(const ParameterBundle* bundle) {
    Window::OnCreate(bundle);
    // Click listeners are not part of a template: the clone wires its own.
    std::weak_ptr<AlertDialogWindow> weak = std::static_pointer_cast<AlertDialogWindow>(shared_from_this());
    const std::pair<const std::weak_ptr<engine::GameObject>*, int> buttons[] = {
        {&confirmButton, AlertDialogButton::Positive},
        {&neutralButton, AlertDialogButton::Neutral},
        {&cancelButton, AlertDialogButton::Negative},
    };
    for (const auto& [part, which] : buttons) {
        auto go = engine::Alive(*part);
        auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        button->onClick.AddListener([weak, which = which] {
            if (auto self = engine::Alive(weak)) self->OnClick(which);
        });
    }
}

void AlertDialogWindow::OnClick(int which) {
    if (view_model_)
        view_model_->OnClick(which);
    else
        Dismiss();
}

void AlertDialogWindow::OnTouchOutside() {
    if (view_model_ && view_model_->CanceledOnTouchOutside()) OnClick(AlertDialogButton::Negative);
}

void AlertDialogWindow::Unsubscribe() {
    // Zero stands for no subscription, so a dismissal followed by destruction removes it just
    // once.
    if (view_model_ && subscription_) view_model_->RemovePropertyChanged(subscription_);
    subscription_ = 0;
}

void AlertDialogWindow::OnDestroy() {
    Unsubscribe();
    Window::OnDestroy();
}

}  // namespace framework
