#pragma once
// A socket client's report callback (OnConnectFunc, OnClosedFunc,
// OnSendMsgFunc). The main thread sets it; a pool thread reads it when it
// hands a report over to the main thread, so the report goes to the callback
// set at that moment, even when it is replaced or cleared before delivery.
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "network/network_evt.hpp"

namespace Script::Network {

class ReportCallback {
public:
    // The storage, shared with the pool threads' side of the client so they
    // read it without holding the client itself.
    class Cell {
    public:
        // A copy of the callback as it is now (empty when unset).
        SocketEventHandler Get() const {
            std::lock_guard lock(mutex_);
            return fn_;
        }
        void Set(SocketEventHandler fn) {
            std::unique_lock lock(mutex_);
            std::swap(fn_, fn);
            lock.unlock();  // the old callback ends outside the lock
        }

    private:
        mutable std::mutex mutex_;
        SocketEventHandler fn_;
    };

    ReportCallback() = default;
    ReportCallback(const ReportCallback&) = delete;
    ReportCallback& operator=(const ReportCallback&) = delete;

    template <class F>
        requires std::is_constructible_v<SocketEventHandler, F>
    ReportCallback& operator=(F&& f) {
        cell_->Set(SocketEventHandler(std::forward<F>(f)));
        return *this;
    }
    ReportCallback& operator=(std::nullptr_t) {
        cell_->Set({});
        return *this;
    }

    SocketEventHandler Get() const { return cell_->Get(); }
    explicit operator bool() const { return static_cast<bool>(cell_->Get()); }
    void operator()(SocketClient* sender, int result, const std::string& msg) const {
        if (auto fn = Get()) fn(sender, result, msg);
    }
    const std::shared_ptr<Cell>& Shared() const { return cell_; }

private:
    std::shared_ptr<Cell> cell_ = std::make_shared<Cell>();
};

}  // namespace Script::Network
