/*
 * Opens windows by view name and reports their end through an async result. Open finds a locator,
 * starts the load and, in the load's callback, binds the view model, creates the window, listens
 * for its dismissal and shows it. The dismissal completes the result with the same view model that
 * was passed in. Alert goes through Open with a view model of its own and turns that end into the
 * number of the pressed button. Exceptions caught along the way are set on the result.
 */
#include "framework/views/dialog_service.hpp"

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/context.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/ui_view_locator.hpp"

namespace framework {

std::shared_ptr<IUIViewLocator> DefaultDialogService::GetViewLocator() const {
    if (locator_) return locator_;
    return Context::GetApplicationContext().GetContainer().Resolve<IUIViewLocator>();
}

void DefaultDialogService::BindViewModel(Window& window, const std::shared_ptr<IViewModel>& viewModel) {
    auto* alertWindow = dynamic_cast<AlertDialogWindow*>(&window);
    auto alertModel = std::dynamic_pointer_cast<AlertDialogViewModel>(viewModel);
    if (alertWindow && alertModel)
        alertWindow->SetViewModel(alertModel);
    else
        window.SetDataContext(viewModel);
}

AsyncResultPtr<std::shared_ptr<IViewModel>> DefaultDialogService::ShowDialog(const std::string& viewName,
                                                                              std::shared_ptr<IViewModel> viewModel) {
    return Open(viewName, std::move(viewModel));
}

AsyncResultPtr<std::shared_ptr<IViewModel>> DefaultDialogService::Open(const std::string& viewName,
                                                                       std::shared_ptr<IViewModel> viewModel) {
    // Made outside the try block so that the handler at the end can still reach it.
    auto result = MakeResult<std::shared_ptr<IViewModel>>();
    try {
        auto locator = GetViewLocator();
        if (!locator) throw engine::NotFoundException("Not found the \"IUIViewLocator\".");
        if (viewName.empty()) throw engine::ArgumentNullException("The view name is null.");
        auto load = locator->LoadViewAsync<Window>(viewName);
        // Captures by value, because the callback may run after Open has returned and its
        // parameters are gone.
        load->OnCallback([result, viewModel, viewName](AsyncResult<std::shared_ptr<Window>>& loaded) {
            if (auto e = loaded.Exception()) {
                result->TrySetException(e);
                return;
            }
            auto window = loaded.Result();
            // A load can end without an exception and still bring no usable window, which has to
            // end the result as well.
            if (!window || window->IsDestroyed()) {
                result->TrySetException(std::make_exception_ptr(
                    engine::NotFoundException("Not found the dialog window named \"" + viewName + "\".")));
                return;
            }
            try {
                BindViewModel(*window, viewModel);
                window->Create();
                // The listener needs its own token to remove itself, but AddDismissed returns the
                // token only after the listener is built. The shared int is captured first and
                // filled in afterwards. The window is captured weakly so that its own listener
                // does not keep it alive.
                auto token = std::make_shared<int>(0);
                std::weak_ptr<Window> weak = window;
                *token = window->AddDismissed([weak, token, result, viewModel](engine::Object*, const EventArgs&) {
                    if (auto w = weak.lock()) w->RemoveDismissed(*token);
                    result->TrySetResult(viewModel);
                });
                // Shown only after the listener is in place, so that a dismissal during Show still
                // completes the result.
                window->Show();
            } catch (...) {
                // The dialog cannot open: the caller learns why, and the
                // half-made window does not stay behind in the scene.
                result->TrySetException(std::current_exception());
                // The failed step may already have destroyed the object, hence the check.
                if (auto* go = window->gameObject(); go && !go->IsDestroyed()) engine::Engine::Destroy(go);
            }
        });
    } catch (...) {
        // Covers failures up to starting the load, such as an empty view name; the callback above
        // handles those that come later.
        result->TrySetException(std::current_exception());
    }
    return result;
}

AsyncResultPtr<int> DefaultDialogService::Alert(const std::string& title, const std::string& message,
                                                const std::string& confirmButtonText,
                                                const std::string& neutralButtonText,
                                                const std::string& cancelButtonText, bool canceledOnTouchOutside) {
    auto viewModel = std::make_shared<AlertDialogViewModel>();
    viewModel->SetTitle(title);
    viewModel->SetMessage(message);
    viewModel->SetConfirmButtonText(confirmButtonText);
    viewModel->SetNeutralButtonText(neutralButtonText);
    viewModel->SetCancelButtonText(cancelButtonText);
    viewModel->SetCanceledOnTouchOutside(canceledOnTouchOutside);
    auto pressed = MakeResult<int>();
    // The captured view model keeps its concrete type, so Result can be read without a cast. It is
    // read once the window is dismissed: a confirm press gives -1, and a dismissal with no button
    // pressed gives 0.
    Open(alert_view_name_, viewModel)->OnCallback([pressed, viewModel](AsyncResult<std::shared_ptr<IViewModel>>& r) {
        if (auto e = r.Exception())
            pressed->TrySetException(e);
        else
            pressed->TrySetResult(viewModel->Result());
    });
    return pressed;
}

}  // namespace framework
