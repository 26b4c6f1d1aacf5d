#pragma once
// Asynchronous results: a done flag, a result or an error, an optional progress
// value, completion and progress callbacks. One object is both sides: the
// producer sets progress, then the result or the error, once; consumers read
// and subscribe. Main-thread objects: no locking.
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/exceptions.hpp"

namespace framework {

class AsyncResultBase : public std::enable_shared_from_this<AsyncResultBase> {
public:
    virtual ~AsyncResultBase() = default;

    bool IsDone() const { return done_; }
    bool IsFailed() const { return done_ && error_ != nullptr; }
    std::exception_ptr Exception() const { return error_; }
    // Runs when the result completes; at once if it already has.
    void AddCallback(std::function<void(AsyncResultBase&)> callback);
    // Fails the result unless it is already done. Returns whether it did.
    bool TrySetException(std::exception_ptr error);
    void SetException(std::exception_ptr error);
    template <class E>
    void SetException(const E& e) { SetException(std::make_exception_ptr(e)); }

    // Type-erased progress, for bindings: a float when the progress is
    // numeric, else whatever the typed subclass reports.
    virtual bool HasProgress() const { return false; }

protected:
    void MarkDone();

private:
    bool done_ = false;
    std::exception_ptr error_;
    std::vector<std::function<void(AsyncResultBase&)>> callbacks_;
};

template <class T>
class AsyncResult : public AsyncResultBase {
public:
    using value_type = T;
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // The value once done without error; the default value otherwise.
    const Stored& Result() const { return value_; }
    // The value, or the error rethrown; throws if not yet done.
    const Stored& Get() const {
        if (!IsDone()) throw engine::InvalidOperationException("The result is not done yet.");
        if (auto e = Exception()) std::rethrow_exception(e);
        return value_;
    }

    template <class... A>
    bool TrySetResult(A&&... value) {
        if (IsDone()) return false;
        if constexpr (!std::is_void_v<T>) value_ = Stored(std::forward<A>(value)...);
        MarkDone();
        return true;
    }
    template <class... A>
    void SetResult(A&&... value) {
        if (!TrySetResult(std::forward<A>(value)...))
            throw engine::InvalidOperationException("The result has already been set.");
    }

    void OnCallback(std::function<void(AsyncResult<T>&)> callback) {
        AddCallback([cb = std::move(callback)](AsyncResultBase& r) { cb(static_cast<AsyncResult<T>&>(r)); });
    }

private:
    Stored value_{};
};

template <class P, class T>
class ProgressResult : public AsyncResult<T> {
public:
    using progress_type = P;

    const P& Progress() const { return progress_; }
    bool HasProgress() const override { return true; }

    // Ignored once done: a finished operation publishes nothing more.
    void UpdateProgress(P progress) {
        if (this->IsDone()) return;
        progress_ = std::move(progress);
        // Copy: a callback may subscribe another.
        auto callbacks = progress_callbacks_;
        for (auto& cb : callbacks) cb(progress_);
    }
    void OnProgressCallback(std::function<void(const P&)> callback) {
        progress_callbacks_.push_back(std::move(callback));
    }

private:
    P progress_{};
    std::vector<std::function<void(const P&)>> progress_callbacks_;
};

template <class T>
using AsyncResultPtr = std::shared_ptr<AsyncResult<T>>;
template <class P, class T>
using ProgressResultPtr = std::shared_ptr<ProgressResult<P, T>>;

template <class T>
AsyncResultPtr<T> MakeResult() { return std::make_shared<AsyncResult<T>>(); }
template <class P, class T>
ProgressResultPtr<P, T> MakeProgressResult() { return std::make_shared<ProgressResult<P, T>>(); }

template <class T, class... A>
AsyncResultPtr<T> MakeDoneResult(A&&... value) {
    auto r = MakeResult<T>();
    r->SetResult(std::forward<A>(value)...);
    return r;
}
template <class T, class E>
AsyncResultPtr<T> MakeFailedResult(const E& error) {
    auto r = MakeResult<T>();
    r->SetException(std::make_exception_ptr(error));
    return r;
}

}  // namespace framework
