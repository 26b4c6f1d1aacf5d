#pragma once
// The view model of a message box: its texts and the button the player pressed.
// A button whose text is empty is not shown.
#include <functional>
#include <string>

#include "framework/views/observable_object.hpp"
#include "framework/views/property_source.hpp"

namespace framework {

// The buttons of a message box, as a click reports them.
struct AlertDialogButton {
    static constexpr int None = 0;  // dismissed without a button
    static constexpr int Positive = -1;
    static constexpr int Negative = -2;
    static constexpr int Neutral = -3;
};

class AlertDialogViewModel : public ViewModelBase, public IPropertySource {
public:
    using ClickHandler = std::function<void(int which)>;

    const std::string& Title() const { return title_; }
    void SetTitle(std::string v) { Set(title_, std::move(v), "Title"); }
    const std::string& Message() const { return message_; }
    void SetMessage(std::string v) { Set(message_, std::move(v), "Message"); }
    const std::string& ConfirmButtonText() const { return confirm_; }
    void SetConfirmButtonText(std::string v) { Set(confirm_, std::move(v), "ConfirmButtonText"); }
    const std::string& NeutralButtonText() const { return neutral_; }
    void SetNeutralButtonText(std::string v) { Set(neutral_, std::move(v), "NeutralButtonText"); }
    const std::string& CancelButtonText() const { return cancel_; }
    void SetCancelButtonText(std::string v) { Set(cancel_, std::move(v), "CancelButtonText"); }
    // Whether a touch outside the dialog counts as the cancel button.
    bool CanceledOnTouchOutside() const { return canceled_on_touch_outside_; }
    void SetCanceledOnTouchOutside(bool v) { Set(canceled_on_touch_outside_, v, "CanceledOnTouchOutside"); }
    void SetClick(ClickHandler handler) { click_ = std::move(handler); }

    // The pressed button (AlertDialogButton), None until one is pressed.
    int Result() const { return result_; }
    // True once a button was pressed; the window dismisses itself then.
    bool Closed() const { return closed_; }

    // A button was pressed: records it, tells the click handler, closes.
    // Presses after the first are ignored.
    void OnClick(int which);

    // Every property above by its name, for bindings.
    PropertyValue GetProperty(const std::string& name) const override;

private:
    std::string title_, message_, confirm_, neutral_, cancel_;
    bool canceled_on_touch_outside_ = false;
    ClickHandler click_;
    int result_ = AlertDialogButton::None;
    bool closed_ = false;
};

}  // namespace framework
