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

}  // namespace framework
