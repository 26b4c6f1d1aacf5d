/*
 * Publishes a transfer's outcome and derives progress from its counters. The I/O thread writes and
 * other threads poll: numbers go through atomics, while the error text and response headers are
 * copied in and out under mutex_.
 */
#include "engine/web/web_transfer.hpp"

#include <algorithm>
#include <strings.h>

namespace engine::web {

// The error text and result go in before done, so a reader that sees done also sees both. The
// callback runs last and outside the lock, so it may call Error or ResponseHeaders without
// deadlock.
void Transfer::Finish(WebRequestResult outcome, std::string errorText) {
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(errorText);
    }
    result.store(outcome, std::memory_order_release);
    done.store(true, std::memory_order_release);
    if (onDone) onDone();
}

float Transfer::UploadProgress() const {
    int64_t length = uploadLength.load(std::memory_order_acquire);
    if (length < 0) return -1.0f;
    // Avoids dividing by zero: an empty upload jumps from 0 to 1 on completion.
    if (length == 0) return IsDone() ? 1.0f : 0.0f;
    double fraction = static_cast<double>(uploaded.load(std::memory_order_acquire)) / static_cast<double>(length);
    return static_cast<float>(std::min(fraction, 1.0));
}

HeaderList Transfer::ResponseHeaders() const {
    std::lock_guard lock(mutex_);
    return response_headers_;
}

void Transfer::SetResponseHeaders(HeaderList headers) {
    std::lock_guard lock(mutex_);
    response_headers_ = std::move(headers);
}

float Transfer::Progress() const {
    // Success gives 1 even when the length was never known. A failed transfer keeps its fraction:
    // 400 of 1000 bytes stays 0.4.
    if (IsDone() && result.load(std::memory_order_acquire) == WebRequestResult::Success) return 1.0f;
    int64_t length = contentLength.load(std::memory_order_acquire);
    if (length < 0) return -1.0f;
    if (length == 0) return 0.0f;
    double fraction = static_cast<double>(received.load(std::memory_order_acquire)) / static_cast<double>(length);
    return static_cast<float>(std::min(fraction, 1.0));
}

std::string Transfer::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string Transfer::ResponseHeader(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // With repeated names, the first one received wins.
    for (const auto& [key, value] : response_headers_)
        if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

}  // namespace engine::web
