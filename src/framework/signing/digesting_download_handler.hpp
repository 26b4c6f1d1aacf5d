#pragma once
// Keeps a web request's body in memory like DownloadHandlerBuffer and takes
// its SHA-256 chunk by chunk as the body arrives, on the web I/O thread: a
// signed text's digest is ready the moment its last byte is, so checking
// the signature then costs no pass over the text.
#include <atomic>
#include <optional>

#include "engine/web/download_handler.hpp"
#include "framework/signing/ed25519_signature.hpp"

namespace framework {

class DigestingDownloadHandler final : public engine::DownloadHandler {
public:
    void ReceiveContentLength(uint64_t length) override { buffer_.ReceiveContentLength(length); }
    bool ReceiveData(const char* data, size_t size) override;
    bool Complete(bool success) override;
    std::string_view Data() const override { return buffer_.Data(); }

    // The digest of the whole body once the transfer has succeeded; none
    // before, or after a failed transfer.
    std::optional<SignedDigest> Digest() const;

private:
    engine::DownloadHandlerBuffer buffer_;
    Sha256Hasher hasher_;
    SignedDigest digest_;
    std::atomic<bool> digested_{false};
};

}  // namespace framework
