#pragma once
// The one I/O context every socket client shares, and the small pool of
// threads that runs its completions. Made on first use; the threads stop and
// are joined when the process tears down its statics.
#include <memory>
#include <mutex>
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

    // Stops the context and joins the threads; once, also from the
    // destructor. For an exit handler that must run before a library's own
    // clean-up (OpenSSL frees what a pool thread's TLS work left only while
    // it is still set up).
    void Shutdown();

    NetworkRuntime(const NetworkRuntime&) = delete;
    NetworkRuntime& operator=(const NetworkRuntime&) = delete;

private:
    NetworkRuntime();
    ~NetworkRuntime();
    void RunThread();

    asio::io_context context_{kThreads};
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
    std::once_flag shutdown_;
};

}  // namespace Script::Network
