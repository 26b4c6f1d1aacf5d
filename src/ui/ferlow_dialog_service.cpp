/*
 * Turns a view name and a view model into an open dialog and a result that ends later. ShowDialog
 * starts an asynchronous load through the view locator, and the load's callback hands the window
 * to OpenWindow, which binds, creates and shows it. A shared DialogCall travels through both
 * callbacks and holds the result that the caller already has.
 */
#include "ui/ferlow_dialog_service.hpp"

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/composite_format.hpp"
#include "framework/log_factory.hpp"
#include "framework/views/ui_view_locator.hpp"
#include "framework/views/window.hpp"

namespace Script {

using framework::AsyncResult;
using framework::IViewModel;
using framework::Window;

namespace {

constexpr const char* kNoLocator = "Not found the \"IUIViewLocator\".";
constexpr const char* kNoWindow = "Not found the dialog window named \"{0}\".";

// One ShowDialog call, kept until the dialog is dismissed or fails.
struct DialogCall {
    framework::AsyncResultPtr<std::shared_ptr<IViewModel>> result;
    std::string viewName;
    std::shared_ptr<IViewModel> viewModel;
};

// The framework's binding of a dialog's view model, which the base keeps
// for its subclasses.
struct DialogBinding : framework::DefaultDialogService {
    using framework::DefaultDialogService::BindViewModel;
};

void OpenWindow(const std::shared_ptr<DialogCall>& call, const std::shared_ptr<Window>& window) {
    Window* w = window.get();
    try {
        // The view model is bound before Create, so it is already in place while the window builds
        // itself.
        DialogBinding::BindViewModel(*w, call->viewModel);
        w->Create(nullptr);
        // Attached after creation, before showing; detached by its one call.
        auto token = std::make_shared<int>(0);
        // The handler is stored with the window's own event, so a strong pointer here would make
        // the window keep itself alive.
        std::weak_ptr<Window> weak = window;
        *token = w->AddDismissed([call, weak, token](engine::Object*, const framework::EventArgs&) {
            // The token is shared because the handler must be built before AddDismissed can return
            // the number that removes it.
            if (auto alive = weak.lock()) alive->RemoveDismissed(*token);
            call->result->TrySetResult(call->viewModel);
        });
        w->Show(true);
    } catch (...) {
        // A dialog that cannot open must not leave its caller waiting, nor
        // its half-made window in the scene.
        call->result->TrySetException(std::current_exception());
        // The failed step may have left no object or one already destroyed, so both cases are
        // ruled out before destroying.
        if (auto* go = w->gameObject(); go && !go->IsDestroyed()) engine::Engine::Destroy(go);
    }
}

}  // namespace

framework::ILog& FerlowDialogService::Log() {
    static const std::shared_ptr<framework::ILog> log = framework::LogManager::GetLogger("Script.FerlowDialogService");
    return *log;
}

framework::AsyncResultPtr<std::shared_ptr<IViewModel>> FerlowDialogService::ShowDialog(
    const std::string& viewName, std::shared_ptr<IViewModel> viewModel) {
    // Shared, since the load's callback may run after this function has returned.
    auto call = std::make_shared<DialogCall>();
    call->result = framework::MakeResult<std::shared_ptr<IViewModel>>();
    call->viewName = viewName;
    call->viewModel = std::move(viewModel);
    try {
        auto locator = GetViewLocator();
        if (!locator) {
            if (Log().IsWarnEnabled()) Log().Warn(kNoLocator);
            // Caught at the end of this function and turned into a failed result.
            throw engine::NotFoundException(kNoLocator);
        }
        if (viewName.empty()) throw engine::ArgumentNullException("The view name is null.");
        locator->LoadViewAsync<Window>(viewName)->OnCallback([call](AsyncResult<std::shared_ptr<Window>>& loaded) {
            if (auto e = loaded.Exception()) {
                call->result->TrySetException(e);
                return;
            }
            auto window = loaded.Result();
            if (engine::Object::IsNull(window.get())) {
                // The view name replaces {0}: for "Shop" the text ends in: named "Shop".
                auto text = framework::CompositeFormat(kNoWindow, {call->viewName});
                if (Log().IsWarnEnabled()) Log().Warn(text);
                call->result->TrySetException(std::make_exception_ptr(engine::NotFoundException(text)));
                return;
            }
            OpenWindow(call, window);
        });
    } catch (...) {
        call->result->TrySetException(std::current_exception());
    }
    return call->result;
}

}  // namespace Script
