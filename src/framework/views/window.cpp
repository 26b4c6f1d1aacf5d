/*
 * Moves a window through its states by running each change as a link in a chain of results. Show,
 * Hide and Dismiss wrap their work in a closure, and Enqueue starts it when the result of the
 * change before it is done. The closure sets the states, calls the hooks and completes its own
 * result, which releases the next change. Create stands outside the chain and runs at once. A
 * window ends in FinishDismiss, reached from Dismiss or from the destruction of its object.
 */
#include "framework/views/window.hpp"

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/reference_map.hpp"
#include "framework/views/window_manager.hpp"

namespace framework {

namespace {

// A handler's error must not leave the window half-way between two states,
// nor keep the other handlers from being told: it is logged.
template <class Source, class... A>
void RaiseLogged(const Source& source, A&&... args) {
    source.RaiseAll([](std::exception_ptr e) { engine::Debug::LogException(e); }, std::forward<A>(args)...);
}

// Calls `f` once, however often the returned callback runs (an animation may
// call its end callback twice, or its start callback after its end).
std::function<void()> Once(std::function<void()> f) {
    auto fired = std::make_shared<bool>(false);
    // The flag is shared because copies of a std::function must agree on whether the call was
    // made. It is set before f runs, so a call made from inside f does nothing either.
    return [fired, f = std::move(f)] {
        if (*fired) return;
        *fired = true;
        f();
    };
}

}  // namespace

const char* WindowStateName(WindowState state) {
    switch (state) {
        case WindowState::None: return "None";
        case WindowState::CreateBegin: return "CreateBegin";
        case WindowState::CreateEnd: return "CreateEnd";
        case WindowState::EnterAnimationBegin: return "EnterAnimationBegin";
        case WindowState::Visible: return "Visible";
        case WindowState::EnterAnimationEnd: return "EnterAnimationEnd";
        case WindowState::ExitAnimationBegin: return "ExitAnimationBegin";
        case WindowState::Invisible: return "Invisible";
        case WindowState::ExitAnimationEnd: return "ExitAnimationEnd";
        case WindowState::DismissBegin: return "DismissBegin";
        case WindowState::DismissEnd: return "DismissEnd";
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return "Unknown";
}

// Members not named here take their defaults, so a copy starts in None with no handlers. A manager
// given through SetWindowManager is not carried over; only the field is.
Window::Window(const Window& other) : Cloneable(other), windowManager(other.windowManager) {}

void Window::RemapReferences(const engine::ReferenceMap& map) { windowManager = map.Map(windowManager); }

std::shared_ptr<IWindowManager> Window::GetWindowManager() const {
    // A destroyed manager can still be held by shared pointers, so a successful lock is not
    // enough. When this one is gone the field is tried next.
    if (auto m = manager_.lock(); m && !IsGone(m.get())) return m;
    if (auto m = engine::Alive(windowManager)) return m;
    return nullptr;
}

void Window::SetWindowManager(std::shared_ptr<IWindowManager> manager) { manager_ = manager; }

void Window::HandOverHandlersTo(Window& successor) {
    state_changed_.MoveTo(successor.state_changed_);
    dismissed_event_.MoveTo(successor.dismissed_event_);
}

void Window::ThrowIfDismissed() const {
    // A dismissal that is still queued counts too. No Show or Hide can therefore line up behind
    // it, and it stays the last change in the chain.
    if (dismissing_ || dismissed_) throw engine::InvalidOperationException("The window has been dismissed.");
}

void Window::SetState(WindowState state) {
    // The record takes the old state before it is overwritten. Handlers run after the change, so
    // State() already gives them the new one.
    WindowStateEventArgs args{this, state_, state};
    state_ = state;
    RaiseLogged(state_changed_, static_cast<engine::Object*>(this), args);
}

void Window::Create(const ParameterBundle* bundle) {
    // A missing manager is reported before the window is touched.
    ThrowIfDismissed();
    if (created_) return;
    auto manager = GetWindowManager();
    if (!manager) manager = GlobalWindowManager::Find();
    if (!manager) throw engine::NotFoundException("Not found the GlobalWindowManager.");
    manager_ = manager;
    auto keep = Self();
    // Hidden before it moves into the manager, so joining an active canvas
    // does not wake it.
    SetVisibility(false);
    manager->Add(*this);
    // Set before handlers and OnCreate run, so a Create or Show called from one of them does not
    // join the manager again. If Add throws, it stays false and Create can be tried again.
    created_ = true;
    if (bundle) create_bundle_ = *bundle;
    SetState(WindowState::CreateBegin);
    OnCreate(bundle);
    SetState(WindowState::CreateEnd);
}

AsyncResultPtr<void> Window::Enqueue(Transition transition) {
    auto result = MakeResult<void>();
    auto previous = last_transition_;
    // Replaced before the change starts, so a change requested from inside a running one waits for
    // it. With Show, Hide and Dismiss called in a row during an enter animation, Hide waits on
    // Show's result and Dismiss on Hide's.
    last_transition_ = result;
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    auto start = [weak, result, transition = std::move(transition)] {
        // A queued change does not keep its window alive. If the window has gone, the result still
        // completes, so callers and later changes are not left waiting. While the change starts,
        // this lock keeps the raw `this` in the closure valid.
        auto self = weak.lock();
        if (!self) {
            result->TrySetResult();
            return;
        }
        try {
            transition([result] { result->TrySetResult(); });
        } catch (...) {
            // The change is over (its state stands as far as it got); the
            // caller learns why through the result.
            result->TrySetException(std::current_exception());
        }
    };
    if (!previous || previous->IsDone())
        start();
    else
        previous->AddCallback([start](AsyncResultBase&) { start(); });
    // The callback ignores how the previous change ended, so a failed one does not block the next.
    return result;
}

AsyncResultPtr<void> Window::Show(bool ignoreAnimation) {
    ThrowIfDismissed();
    // Runs outside the chain, so a failure to create is thrown to the caller and not put in the
    // result.
    if (!created_) Create();
    return Enqueue([this, ignoreAnimation](const std::function<void()>& done) { RunShow(ignoreAnimation, done); });
}

AsyncResultPtr<void> Window::Hide(bool ignoreAnimation) {
    ThrowIfDismissed();
    return Enqueue([this, ignoreAnimation](const std::function<void()>& done) { RunHide(ignoreAnimation, done); });
}

AsyncResultPtr<void> Window::Dismiss(bool ignoreAnimation) {
    // A window ended by OnDestroy without Dismiss has no stored result, so a finished one is
    // returned.
    if (dismissing_ || dismissed_) return dismiss_result_ ? dismiss_result_ : MakeDoneResult<void>();
    // Set when asked, not when the change runs: new Show and Hide calls throw from here, while
    // those already queued still run.
    dismissing_ = true;
    dismiss_result_ = Enqueue([this, ignoreAnimation](const std::function<void()>& done) {
        std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
        auto finish = [weak, done] {
            if (auto self = weak.lock()) self->FinishDismiss();
            done();
        };
        // Checked when the dismissal's turn comes, since earlier changes may have altered it. For
        // a visible window, finish is the hide's end callback, so DismissBegin follows Invisible
        // and any ExitAnimationEnd.
        if (Visibility() && created_)
            RunHide(ignoreAnimation, finish);
        else
            finish();
    });
    return dismiss_result_;
}

void Window::RunShow(bool ignoreAnimation, const std::function<void()>& done) {
    // A window that is already visible keeps its place in the manager's order and raises no state.
    if (dismissed_ || Visibility()) {
        done();
        return;
    }
    if (auto manager = GetWindowManager()) manager->BringToFront(*this);
    auto animation = ignoreAnimation ? ViewAnimationAction{} : EnterAnimation();
    if (!animation) {
        MakeVisible();
        done();
        return;
    }
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    // Holds the window weakly, because an animation may keep its callbacks longer than the window
    // lives.
    auto visible = Once([weak] {
        if (auto self = weak.lock(); self && !self->dismissed_) self->MakeVisible();
    });
    auto end = Once([weak, visible, done] {
        // Covers an animation that never called its start callback. The states still run
        // EnterAnimationBegin, Visible, EnterAnimationEnd, and a start callback arriving later
        // does nothing.
        visible();
        if (auto self = weak.lock()) self->SetState(WindowState::EnterAnimationEnd);
        done();
    });
    SetState(WindowState::EnterAnimationBegin);
    try {
        animation(*this, visible, end);
    } catch (const std::exception& e) {
        // A broken animation must not leave the window half shown.
        engine::Debug::LogException(e);
        // Harmless if the animation had already ended before it threw, since end fires once.
        end();
    }
}

void Window::RunHide(bool ignoreAnimation, const std::function<void()>& done) {
    if (dismissed_ || !Visibility()) {
        done();
        return;
    }
    auto animation = ignoreAnimation ? ViewAnimationAction{} : ExitAnimation();
    if (!animation) {
        MakeInvisible();
        done();
        return;
    }
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    auto end = Once([weak, done] {
        // If the object was destroyed during the animation, the window is already past DismissEnd
        // and must not go back to Invisible. done still runs, to let the chain move on.
        if (auto self = weak.lock(); self && !self->dismissed_) {
            self->MakeInvisible();
            self->SetState(WindowState::ExitAnimationEnd);
        }
        done();
    });
    SetState(WindowState::ExitAnimationBegin);
    try {
        // The start callback is empty because the window is already visible.
        animation(*this, [] {}, end);
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
        end();
    }
}

void Window::MakeVisible() {
    // The object is active before handlers and OnShow run, so both can rely on it.
    SetVisibility(true);
    SetState(WindowState::Visible);
    OnShow();
}

void Window::MakeInvisible() {
    SetVisibility(false);
    SetState(WindowState::Invisible);
    OnHide();
}

void Window::FinishDismiss() {
    if (dismissed_) return;
    auto keep = Self();
    SetState(WindowState::DismissBegin);
    try {
        OnDismiss();
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
    // Uses the manager stored by Create, even if that object is already destroyed.
    if (auto manager = manager_.lock()) manager->Remove(*this);
    // Set before the last handlers run, so they see Dismissed() as true. It also stops the
    // OnDestroy that follows from destroying the object below from ending the window twice.
    dismissed_ = true;
    SetState(WindowState::DismissEnd);
    RaiseLogged(dismissed_event_, static_cast<engine::Object*>(this), EventArgs{});
    dismissed_event_.Clear();
    if (auto* go = gameObject(); go && !go->IsDestroyed()) engine::Engine::Destroy(go);
}

void Window::OnDestroy() {
    // Makes Show, Hide or Create throw if a hook or handler calls them during the teardown. No
    // exit animation is played on this path.
    dismissing_ = true;
    FinishDismiss();
}

}  // namespace framework
