#pragma once
// The one I/O context every socket client shares, and the small pool of
// threads that runs its completions. Made on first use; the threads stop and
// are joined when the process tears down its statics.
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "network/net.hpp"

namespace Script::Network {

class NetworkRuntime {
public:
    static constexpr int kThreads = 2;

    static NetworkRuntime& Instance();

    asio::io_context& Context() { return context_; }

    NetworkRuntime(const NetworkRuntime&) = delete;
    NetworkRuntime& operator=(const NetworkRuntime&) = delete;

private:
    NetworkRuntime();
    ~NetworkRuntime();
    void RunThread();

    asio::io_context context_{kThreads};
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace Script::Network
