#include "ui/view_rebuild.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/window.hpp"
#include "framework/views/window_manager.hpp"
#include "ui/ferlow_ui_view_locator.hpp"

namespace Script {

namespace {

using framework::ComponentKind;
using framework::UIView;
using framework::Window;

std::string Describe(const std::string& name, const std::string& what) {
    return name + ": " + what + "; the view made from the template before stays";
}

// The successor takes the old object's place among its siblings.
void TakePlace(engine::GameObject& fresh, engine::GameObject& old) {
    auto* parent = old.transform()->parent();
    const int index = old.transform()->GetSiblingIndex();
    fresh.transform()->SetParent(parent, false);
    fresh.transform()->SetSiblingIndex(index);
}

// The windows in front of `window` in its manager, back to front.
std::vector<std::shared_ptr<framework::IWindow>> InFrontOf(const framework::IWindowManager* manager,
                                                           const framework::IWindow& window) {
    if (framework::IsGone(manager)) return {};
    auto windows = manager->Windows();
    auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == &window; });
    if (it == windows.end()) return {};
    return {std::next(it), windows.end()};
}

// Replaces a window: the handlers move over before anything can raise them,
// the old one goes once the new one is created, and the windows that stood
// in front of the old one are brought to the front again, in their order,
// so the window that was current stays current.
void ReplaceWindow(Window& old, Window& fresh, std::vector<std::string>& errors, const std::string& name) {
    auto keepOld = std::static_pointer_cast<Window>(old.shared_from_this());
    auto keepFresh = std::static_pointer_cast<Window>(fresh.shared_from_this());
    auto manager = old.GetWindowManager();
    if (manager) fresh.SetWindowManager(manager);
    const auto inFront = InFrontOf(manager.get(), old);
    const bool created = old.Created();
    const bool visible = old.Visibility();
    TakePlace(*fresh.gameObject(), *old.gameObject());
    if (old.DataContext()) fresh.SetDataContext(old.DataContext());
    // A message box's texts and buttons come from its view model.
    auto* oldAlert = dynamic_cast<framework::AlertDialogWindow*>(&old);
    if (auto* freshAlert = dynamic_cast<framework::AlertDialogWindow*>(&fresh); oldAlert && freshAlert)
        freshAlert->SetViewModel(oldAlert->ViewModel());
    old.HandOverHandlersTo(fresh);
    if (created) {
        try {
            fresh.Create(old.CreateBundle());
        } catch (...) {
            // The old window goes on as it was, with its handlers.
            fresh.HandOverHandlersTo(old);
            fresh.Dismiss(true);
            throw;
        }
    } else {
        fresh.gameObject()->SetActive(old.gameObject()->activeSelf());
    }
    old.Dismiss(true);
    if (visible) {
        auto shown = fresh.Show(true);
        if (auto e = shown->Exception()) errors.push_back(name + ": showing the remade window: " + engine::DescribeException(e));
    }
    if (manager && !framework::IsGone(manager.get()))
        for (const auto& w : inFront)
            if (manager->Contains(*w)) manager->BringToFront(*w);
}

}  // namespace

ViewRebuildResult RebuildViews(FerlowUIViewLocator& locator, const std::string& name) {
    ViewRebuildResult result;
    locator.Forget(name);
    for (const auto& old : locator.LiveClones(name)) {
        if (old->IsDestroyed()) continue;  // went with a view remade before it
        auto oldView = old->GetComponentShared<UIView>();
        if (!oldView) continue;
        auto* oldWindow = dynamic_cast<Window*>(oldView.get());
        if (oldWindow && (oldWindow->Dismissed() || oldWindow->State() == framework::WindowState::DismissBegin)) continue;
        std::shared_ptr<UIView> fresh;
        bool replaced = false;
        try {
            auto component = oldWindow ? locator.LoadViewOfKind(name, ComponentKind::Of<Window>())
                                       : locator.LoadViewOfKind(name, ComponentKind::Of<UIView>());
            fresh = std::dynamic_pointer_cast<UIView>(component);
            if (!fresh) {
                result.errors.push_back(
                    Describe(name, oldWindow ? "the template has no window any more" : "the template has no view any more"));
                continue;
            }
            if (oldWindow) {
                ReplaceWindow(*oldWindow, static_cast<Window&>(*fresh), result.errors, name);
            } else {
                TakePlace(*fresh->gameObject(), *old);
                fresh->gameObject()->SetActive(old->activeSelf());
                // A scripted view's script hears of it where it stands.
                if (oldView->DataContext()) fresh->SetDataContext(oldView->DataContext());
                engine::Engine::Destroy(old.get());
            }
            replaced = true;
            ++result.rebuilt;
        } catch (const std::exception& e) {
            // Nothing of a successor that failed is left behind.
            if (!replaced && fresh && fresh->gameObject() && !fresh->gameObject()->IsDestroyed())
                engine::Engine::Destroy(fresh->gameObject());
            result.errors.push_back(Describe(name, e.what()));
        }
    }
    return result;
}

}  // namespace Script
