#include "network/network_runtime.hpp"

#include "engine/debug.hpp"
#include "engine/main_thread.hpp"

namespace Script::Network {

NetworkRuntime& NetworkRuntime::Instance() {
    static NetworkRuntime runtime;
    return runtime;
}

NetworkRuntime::NetworkRuntime() : work_(asio::make_work_guard(context_)) {
    // Completions post to the main-thread queue; making sure it exists first
    // means it is destroyed after these threads are joined.
    engine::MainThreadQueue::Instance();
    threads_.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { RunThread(); });
}

NetworkRuntime::~NetworkRuntime() { Shutdown(); }

void NetworkRuntime::Shutdown() {
    std::call_once(shutdown_, [this] {
        work_.reset();
        context_.stop();
        for (auto& t : threads_) t.join();
    });
}

void NetworkRuntime::RunThread() {
    // A completion that throws must not take a pool thread down with it.
    for (;;) {
        try {
            context_.run();
            return;
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        }
    }
}

}  // namespace Script::Network
