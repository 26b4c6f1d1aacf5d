#pragma once
// Dialogs: a window loaded by name through the view locator, bound to a view
// model, created and shown; the result ends with the view model when the
// player dismisses the window. The message-box forms show the alert-dialog
// window with an AlertDialogViewModel and end with the pressed button.
#include <memory>
#include <string>

#include "framework/async_result.hpp"
#include "framework/views/alert_dialog_view_model.hpp"
#include "framework/views/observable_object.hpp"

namespace framework {

class IUIViewLocator;
class Window;

class IDialogService {
public:
    virtual ~IDialogService() = default;

    // Never throws: every failure ends the result.
    virtual AsyncResultPtr<std::shared_ptr<IViewModel>> ShowDialog(const std::string& viewName,
                                                                    std::shared_ptr<IViewModel> viewModel) = 0;
    // The same, typed by the view model's class. (A subclass that overrides
    // ShowDialog brings this form back with `using Base::ShowDialog;`.)
    template <class T>
    AsyncResultPtr<std::shared_ptr<T>> ShowDialog(const std::string& viewName, std::shared_ptr<T> viewModel) {
        auto typed = MakeResult<std::shared_ptr<T>>();
        ShowDialog(viewName, std::static_pointer_cast<IViewModel>(viewModel))
            ->OnCallback([typed, viewModel](AsyncResult<std::shared_ptr<IViewModel>>& r) {
                if (auto e = r.Exception())
                    typed->TrySetException(e);
                else
                    typed->TrySetResult(viewModel);
            });
        return typed;
    }

    // A message box; an empty button text leaves that button out. Ends with
    // the pressed button (AlertDialogButton).
    virtual AsyncResultPtr<int> Alert(const std::string& title, const std::string& message,
                                      const std::string& confirmButtonText, const std::string& neutralButtonText,
                                      const std::string& cancelButtonText, bool canceledOnTouchOutside) = 0;
    AsyncResultPtr<int> Alert(const std::string& title, const std::string& message,
                              const std::string& confirmButtonText = "OK") {
        return Alert(title, message, confirmButtonText, "", "", false);
    }
    AsyncResultPtr<int> Alert(const std::string& title, const std::string& message,
                              const std::string& confirmButtonText, const std::string& cancelButtonText) {
        return Alert(title, message, confirmButtonText, "", cancelButtonText, false);
    }
};

class DefaultDialogService : public IDialogService {
public:
    // Without a locator, each dialog takes the one registered as IUIViewLocator
    // in the application context's service container.
    explicit DefaultDialogService(std::shared_ptr<IUIViewLocator> locator = nullptr) : locator_(std::move(locator)) {}

    using IDialogService::Alert;
    using IDialogService::ShowDialog;
    // Loads the window, binds the view model, creates and shows the window
    // (with its show animation).
    AsyncResultPtr<std::shared_ptr<IViewModel>> ShowDialog(const std::string& viewName,
                                                            std::shared_ptr<IViewModel> viewModel) override;
    AsyncResultPtr<int> Alert(const std::string& title, const std::string& message,
                              const std::string& confirmButtonText, const std::string& neutralButtonText,
                              const std::string& cancelButtonText, bool canceledOnTouchOutside) override;

    // The name under which the locator finds the message-box template.
    const std::string& AlertViewName() const { return alert_view_name_; }
    void SetAlertViewName(std::string name) { alert_view_name_ = std::move(name); }

protected:
    // The constructor's locator, else the registered one, else null.
    std::shared_ptr<IUIViewLocator> GetViewLocator() const;
    // An alert-dialog window takes an alert-dialog view model as its view
    // model; every other pairing gets the view model as its data context.
    static void BindViewModel(Window& window, const std::shared_ptr<IViewModel>& viewModel);

private:
    // ShowDialog's work, shared with the message boxes so that a subclass
    // replacing ShowDialog leaves them unchanged.
    AsyncResultPtr<std::shared_ptr<IViewModel>> Open(const std::string& viewName,
                                                     std::shared_ptr<IViewModel> viewModel);

    std::shared_ptr<IUIViewLocator> locator_;
    std::string alert_view_name_ = "AlertDialog";
};

}  // namespace framework
