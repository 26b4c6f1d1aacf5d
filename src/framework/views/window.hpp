#pragma once
// Windows: views with a lifecycle of their own (create, show, hide, dismiss)
// inside a window manager. See window_state.hpp for the states.
//
// Show, Hide and Dismiss return a result that completes when the change has
// finished: at once without an animation, when the animation calls its end
// callback otherwise. Changes asked for while one runs wait their turn, in
// the order asked.
#include <memory>
#include <optional>

#include "framework/async_result.hpp"
#include "framework/views/event_source.hpp"
#include "framework/views/parameter_bundle.hpp"
#include "framework/views/ui_view.hpp"
#include "framework/views/window_state.hpp"

namespace framework {

class IWindowManager;
class WindowManager;

// The window contract: what managers, locators and dialogs rely on.
class IWindow {
public:
    virtual ~IWindow() = default;

    // The manager set on the window (or its "windowManager" field), or null.
    virtual std::shared_ptr<IWindowManager> GetWindowManager() const = 0;
    virtual void SetWindowManager(std::shared_ptr<IWindowManager> manager) = 0;
    virtual WindowState State() const = 0;
    virtual bool Created() const = 0;
    virtual bool Dismissed() const = 0;
    virtual bool Visibility() const = 0;

    // Joins the manager (the global window manager when none is set) and
    // stays hidden. Creating twice does nothing. Throws NotFoundException
    // when there is no manager at all, InvalidOperationException once dismissed.
    virtual void Create(const ParameterBundle* bundle = nullptr) = 0;
    // Creates the window first when it has not been created.
    virtual AsyncResultPtr<void> Show(bool ignoreAnimation = false) = 0;
    virtual AsyncResultPtr<void> Hide(bool ignoreAnimation = false) = 0;
    // Hides a visible window, leaves the manager, destroys the window's object
    // and tells the dismissed handlers, once. Dismissing again does nothing.
    virtual AsyncResultPtr<void> Dismiss(bool ignoreAnimation = false) = 0;

    virtual int AddStateChanged(WindowStateEventHandler handler) = 0;
    virtual bool RemoveStateChanged(int token) = 0;
    virtual int AddDismissed(EventHandler<EventArgs> handler) = 0;
    virtual bool RemoveDismissed(int token) = 0;
};

class Window : public engine::Cloneable<Window, UIView>, public IWindow {
public:
    Window() = default;
    // A copy keeps the configured manager and animations, nothing of the state.
    Window(const Window& other);
    const char* TypeName() const override { return "Window"; }
    void RemapReferences(const engine::ReferenceMap& map) override;

    std::shared_ptr<IWindowManager> GetWindowManager() const override;
    void SetWindowManager(std::shared_ptr<IWindowManager> manager) override;
    WindowState State() const override { return state_; }
    bool Created() const override { return created_; }
    bool Dismissed() const override { return dismissed_; }
    bool Visibility() const override { return UIView::Visibility(); }

    void Create(const ParameterBundle* bundle = nullptr) override;
    AsyncResultPtr<void> Show(bool ignoreAnimation = false) override;
    AsyncResultPtr<void> Hide(bool ignoreAnimation = false) override;
    AsyncResultPtr<void> Dismiss(bool ignoreAnimation = false) override;

    int AddStateChanged(WindowStateEventHandler handler) override { return state_changed_.Add(std::move(handler)); }
    bool RemoveStateChanged(int token) override { return state_changed_.Remove(token); }
    int AddDismissed(EventHandler<EventArgs> handler) override { return dismissed_event_.Add(std::move(handler)); }
    bool RemoveDismissed(int token) override { return dismissed_event_.Remove(token); }

    // The argument bundle Create was given (none before Create, or when it
    // was given none).
    const ParameterBundle* CreateBundle() const { return create_bundle_ ? &*create_bundle_ : nullptr; }
    // Hands the state-changed and dismissed handlers to `successor`, a
    // window made to take this one's place (a template remade), before it is
    // created: who waits for this window's end waits for the successor's,
    // and this one ends without telling them.
    void HandOverHandlersTo(Window& successor);

    // The manager a scene or template names ("windowManager" field); used
    // when none has been set.
    std::weak_ptr<WindowManager> windowManager;

protected:
    // Hooks for subclasses (scripted windows forward them to their script).
    virtual void OnCreate(const ParameterBundle* /*bundle*/) {}
    virtual void OnShow() {}     // just became visible
    virtual void OnHide() {}     // just became invisible
    virtual void OnDismiss() {}  // dismissing, before leaving the manager
    // A window whose object is destroyed without Dismiss (a scene unloaded)
    // still ends dismissed and tells its handlers.
    void OnDestroy() override;

private:
    using Transition = std::function<void(const std::function<void()>& done)>;
    AsyncResultPtr<void> Enqueue(Transition transition);
    void ThrowIfDismissed() const;
    void SetState(WindowState state);
    void RunShow(bool ignoreAnimation, const std::function<void()>& done);
    void RunHide(bool ignoreAnimation, const std::function<void()>& done);
    void MakeVisible();
    void MakeInvisible();
    void FinishDismiss();

    std::weak_ptr<IWindowManager> manager_;
    WindowState state_ = WindowState::None;
    bool created_ = false;
    bool dismissing_ = false;
    bool dismissed_ = false;
    std::optional<ParameterBundle> create_bundle_;
    AsyncResultPtr<void> last_transition_;
    AsyncResultPtr<void> dismiss_result_;
    EventSource<engine::Object*, const WindowStateEventArgs&> state_changed_;
    EventSource<engine::Object*, const EventArgs&> dismissed_event_;
};

}  // namespace framework
