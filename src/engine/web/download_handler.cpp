#include "engine/web/download_handler.hpp"

#include <algorithm>

namespace engine {

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length) {
    // The announced size is the peer's claim: reserve only a sane amount up front.
    constexpr uint64_t kMaxReserve = 64ull << 20;
    body_.reserve(static_cast<size_t>(std::min(length, kMaxReserve)));
}

bool DownloadHandlerBuffer::ReceiveData(const char* data, size_t size) {
    body_.append(data, size);
    return true;
}

bool DownloadHandlerBuffer::Complete(bool /*success*/) {
    // Error bodies stay readable too (a server's error page explains itself).
    complete_.store(true, std::memory_order_release);
    return true;
}

std::string_view DownloadHandlerBuffer::Data() const {
    if (!complete_.load(std::memory_order_acquire)) return {};
    return body_;
}

}  // namespace engine
