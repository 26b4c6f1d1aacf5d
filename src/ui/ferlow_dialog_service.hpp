#pragma once
// The dialog service scripts create: shows the dialog window stored under a
// name (loaded through the registered view locator), binds the caller's view
// model to it, shows it without its show animation and ends the result with
// that same view-model object when the player dismisses the window. Never
// throws: every failure ends the result. The message-box forms are the
// framework's own. Main thread only.
#include <memory>
#include <string>

#include "framework/views/dialog_service.hpp"

namespace framework {
class ILog;
}

namespace Script {

class FerlowDialogService : public framework::DefaultDialogService {
public:
    FerlowDialogService() = default;

    using framework::DefaultDialogService::Alert;
    using framework::DefaultDialogService::ShowDialog;
    framework::AsyncResultPtr<std::shared_ptr<framework::IViewModel>> ShowDialog(
        const std::string& viewName, std::shared_ptr<framework::IViewModel> viewModel) override;

private:
    // This class's logger, made on first use; warnings only.
    static framework::ILog& Log();
};

}  // namespace Script
