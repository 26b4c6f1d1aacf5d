#pragma once
// Step routines: C++20 coroutines advanced once per frame by the routine
// runner. Inside one:
//   co_await NextFrame{};          wait one frame
//   co_await WaitUntil{pred};      wait until pred() holds (checked each frame)
//   auto v = co_await result;      wait for an asynchronous result; its error is rethrown
//   co_await OtherRoutine();       run a nested routine to its end (its first step at once)
// Name what you await when the expression makes temporaries with destructors
// (lambdas, shared_ptrs, strings): GCC 12 can destroy a temporary of a
// co_await expression twice. Write
//   WaitUntil ready{[r] { return r->IsDone(); }};  co_await std::move(ready);
//   Routine child = Load(name);                     co_await std::move(child);
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "framework/async_result.hpp"

namespace framework {

struct NextFrame {};
struct WaitUntil {
    std::function<bool()> ready;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::exception_ptr error;
        std::function<bool()> wait;  // resume once this holds; none means next step
        Routine* child = nullptr;    // the nested routine being awaited

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame) { return {}; }
        auto await_transform(WaitUntil w);
        template <class T>
        auto await_transform(std::shared_ptr<T> result);
        auto await_transform(Routine&& nested);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Advances one step; returns true while there is more to do. An error
    // escaping the body ends the routine and is kept in Error().
    bool MoveNext();
    bool IsDone() const { return !handle_ || handle_.done(); }
    bool IsValid() const { return static_cast<bool>(handle_); }
    std::exception_ptr Error() const { return handle_ ? handle_.promise().error : nullptr; }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_{};
};

inline auto Routine::promise_type::await_transform(WaitUntil w) {
    struct Awaiter {
        promise_type* p;
        std::function<bool()> ready;
        bool await_ready() { return ready(); }
        void await_suspend(Handle) { p->wait = std::move(ready); }
        void await_resume() {}
    };
    return Awaiter{this, std::move(w.ready)};
}

template <class T>
auto Routine::promise_type::await_transform(std::shared_ptr<T> result) {
    static_assert(std::is_base_of_v<AsyncResultBase, T>, "co_await takes an asynchronous result");
    struct Awaiter {
        promise_type* p;
        std::shared_ptr<T> r;
        bool await_ready() { return r->IsDone(); }
        void await_suspend(Handle) {
            auto keep = r;
            p->wait = [keep] { return keep->IsDone(); };
        }
        decltype(auto) await_resume() {
            if constexpr (std::is_void_v<typename T::value_type>) {
                r->Get();
            } else {
                return typename T::value_type(r->Get());
            }
        }
    };
    return Awaiter{this, std::move(result)};
}

inline auto Routine::promise_type::await_transform(Routine&& nested) {
    struct Awaiter {
        promise_type* p;
        Routine child;
        bool await_ready() { return !child.MoveNext(); }
        void await_suspend(Handle) { p->child = &child; }
        void await_resume() {
            if (auto e = child.Error()) std::rethrow_exception(e);
        }
    };
    return Awaiter{this, std::move(nested)};
}

// A routine run by the runner: its state as the starter sees it.
class RoutineHandle {
public:
    bool IsRunning() const { return running_; }
    std::exception_ptr Error() const { return error_; }
    // Ends the routine before its next step; its frame (and what it holds) is
    // released now, or after the current step when it stops itself.
    void Stop();

private:
    friend class RoutineRunner;
    Routine routine_;
    std::function<void(std::exception_ptr)> on_end_;
    std::exception_ptr error_;
    bool running_ = true;
    bool stepping_ = false;
    bool Step();  // false once finished or stopped
    void Finish(std::exception_ptr error);
};

// Advances every running routine once per frame (frame step 5).
class RoutineRunner {
public:
    static RoutineRunner& Instance();

    // Starts a routine. On the main thread its first step runs inside this
    // call; from another thread the start is posted to the main thread.
    // on_end runs once when it ends (with its error, if any); without on_end
    // an error is logged as unhandled.
    std::shared_ptr<RoutineHandle> Start(Routine routine,
                                         std::function<void(std::exception_ptr)> on_end = {});
    // Starts a routine whose escaping error fails `result`.
    template <class R>
    std::shared_ptr<RoutineHandle> StartBound(Routine routine, std::shared_ptr<R> result) {
        return Start(std::move(routine), [result](std::exception_ptr e) {
            if (e) result->TrySetException(e);
        });
    }

    void Tick();
    // Stops and releases every routine (engine shutdown).
    void Clear();
    size_t Count() const { return running_.size(); }

private:
    RoutineRunner() = default;
    void Attach();
    std::vector<std::shared_ptr<RoutineHandle>> running_;
    unsigned attached_generation_ = 0;
};

}  // namespace framework
