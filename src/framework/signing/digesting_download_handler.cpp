/*
 * Feeds each chunk to a running hash and a buffer, then publishes the digest through an atomic
 * flag.
 */
#include "framework/signing/digesting_download_handler.hpp"

namespace framework {

bool DigestingDownloadHandler::ReceiveData(const char* data, size_t size) {
    hasher_.Update(data, size);
    return buffer_.ReceiveData(data, size);
}

bool DigestingDownloadHandler::Complete(bool success) {
    if (success) {
        digest_ = hasher_.Finish();
        // Stored after digest_ is written, so a reader that sees true sees the whole digest.
        digested_.store(true, std::memory_order_release);
    }
    return buffer_.Complete(success);
}

std::optional<SignedDigest> DigestingDownloadHandler::Digest() const {
    if (!digested_.load(std::memory_order_acquire)) return std::nullopt;
    return digest_;
}

}  // namespace framework
