#include "framework/views/alert_dialog_view_model.hpp"

#include <exception>

namespace framework {

void AlertDialogViewModel::OnClick(int which) {
    if (closed_) return;
    Set(result_, which, "Result");
    // Closed is set even when the handler fails, so the dialog cannot stay
    // open with a pressed button.
    std::exception_ptr error;
    if (click_) {
        try {
            click_(which);
        } catch (...) {
            error = std::current_exception();
        }
    }
    Set(closed_, true, "Closed");
    if (error) std::rethrow_exception(error);
}

PropertyValue AlertDialogViewModel::GetProperty(const std::string& name) const {
    if (name == "Title") return title_;
    if (name == "Message") return message_;
    if (name == "ConfirmButtonText") return confirm_;
    if (name == "NeutralButtonText") return neutral_;
    if (name == "CancelButtonText") return cancel_;
    if (name == "CanceledOnTouchOutside") return canceled_on_touch_outside_;
    if (name == "Result") return int64_t{result_};
    if (name == "Closed") return closed_;
    return {};
}

}  // namespace framework
