/*
 * Drives coroutines from the engine's frame loop. Start runs a routine's first step and queues its
 * handle if work remains; Tick then steps each queued handle, and Step calls MoveNext, which
 * resumes the coroutine once its nested routine or wait condition is finished. Finish records the
 * error, frees the frame and reports the end.
 */
#include "framework/routine.hpp"

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "framework/executors.hpp"

namespace framework {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::MoveNext() {
    if (IsDone()) return false;
    auto& p = handle_.promise();
    // A nested routine is stepped through its parent, so only the outermost one is queued in the
    // runner. Its error is rethrown in the parent by the resume below.
    if (p.child) {
        if (p.child->MoveNext()) return true;
        p.child = nullptr;  // finished this step: the parent goes on at once
    } else if (p.wait) {
        if (!p.wait()) return true;
    }
    p.wait = nullptr;
    handle_.resume();
    return !handle_.done();
}

void RoutineHandle::Stop() {
    if (!running_) return;
    running_ = false;
    // Destroying a coroutine that is currently executing is undefined behaviour, so during a step
    // only the flag is cleared and Step frees the frame afterwards.
    if (!stepping_) routine_ = Routine();
}

bool RoutineHandle::Step() {
    if (!running_) return false;
    stepping_ = true;
    bool more = false;
    std::exception_ptr error;
    try {
        more = routine_.MoveNext();
        error = routine_.Error();
    } catch (...) {
        error = std::current_exception();
    }
    stepping_ = false;
    if (!running_) {  // stopped itself during the step
        routine_ = Routine();
        return false;
    }
    if (more && !error) return true;
    Finish(error);
    return false;
}

void RoutineHandle::Finish(std::exception_ptr error) {
    running_ = false;
    error_ = error;
    routine_ = Routine();
    // Moving the callback out first makes it run at most once and frees what it captured when this
    // call returns.
    auto on_end = std::move(on_end_);
    if (on_end) {
        on_end(error);
    } else if (error) {
        engine::Debug::LogException(error);
    }
}

RoutineRunner& RoutineRunner::Instance() {
    static RoutineRunner runner;
    return runner;
}

void RoutineRunner::Attach() {
    auto* eng = engine::Engine::Current();
    // The generation check adds the hooks once per engine and again for a new one. With no engine
    // yet, the next Start tries again.
    if (!eng || eng->Generation() == attached_generation_) return;
    attached_generation_ = eng->Generation();
    eng->AddFrameHook(engine::FramePhase::Routines, [this] { Tick(); });
    eng->AddShutdownHook([this] { Clear(); });
}

std::shared_ptr<RoutineHandle> RoutineRunner::Start(Routine routine,
                                                   std::function<void(std::exception_ptr)> on_end) {
    auto handle = std::make_shared<RoutineHandle>();
    handle->routine_ = std::move(routine);
    handle->on_end_ = std::move(on_end);
    auto begin = [this, handle] {
        Attach();
        if (handle->Step()) running_.push_back(handle);
    };
    if (engine::MainThread::IsCurrent()) {
        begin();
    } else {
        Executors::PostToMainThread(begin);
    }
    return handle;
}

void RoutineRunner::Tick() {
    // Routines started during this tick already ran their first step.
    size_t n = running_.size();
    // The size is checked again on each pass because a step may call Clear and empty the list.
    for (size_t i = 0; i < n && i < running_.size(); ++i) {
        auto handle = running_[i];
        // Finished slots are only nulled here and erased after the loop, so indices stay stable.
        // The slot is compared again because the step may have replaced the list's content.
        if (handle && !handle->Step() && i < running_.size() && running_[i] == handle) running_[i] = nullptr;
    }
    std::erase(running_, nullptr);
}

void RoutineRunner::Clear() {
    // Stopping can run destructors that reach the runner again, so the loop walks a list taken out
    // of it.
    auto all = std::move(running_);
    running_.clear();
    for (auto& h : all) h->Stop();
}

}  // namespace framework
