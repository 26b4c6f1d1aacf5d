#include "framework/async_result.hpp"

#include "engine/debug.hpp"

namespace framework {

void AsyncResultBase::AddCallback(std::function<void(AsyncResultBase&)> callback) {
    if (done_) {
        callback(*this);
        return;
    }
    callbacks_.push_back(std::move(callback));
}

bool AsyncResultBase::TrySetException(std::exception_ptr error) {
    if (done_) return false;
    error_ = error ? error : std::make_exception_ptr(engine::Exception("unknown error"));
    MarkDone();
    return true;
}

void AsyncResultBase::SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error)))
        throw engine::InvalidOperationException("The result has already been set.");
}

void AsyncResultBase::MarkDone() {
    done_ = true;
    // Keep this object alive through the callbacks even if one drops the last
    // outside reference to it.
    std::shared_ptr<AsyncResultBase> keep;
    try {
        keep = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
    }
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks) {
        // One failing subscriber must not keep the others from hearing.
        try {
            cb(*this);
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        }
    }
}

}  // namespace framework
