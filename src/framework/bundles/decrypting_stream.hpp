#pragma once
// A seekable stream that reads another stream through the bundle cipher:
// each read decrypts exactly the bytes read, at their offsets. Bytes of a
// stream held in memory are decrypted straight into the caller's buffer (one
// pass, no copy first); others are read into it and decrypted there.
#include "engine/bundles/stream.hpp"
#include "framework/bundles/aes_ctr_cipher.hpp"

namespace framework {

class DecryptingStream : public engine::Stream {
public:
    DecryptingStream(std::unique_ptr<engine::Stream> encrypted, std::span<const uint8_t> key,
                     std::span<const uint8_t> iv);

    size_t Read(std::span<uint8_t> buffer) override;
    int64_t Seek(int64_t offset, engine::SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    int64_t Position() const override { return inner_->Position(); }
    int64_t Length() const override { return inner_->Length(); }
    std::string Description() const override { return inner_->Description(); }

    // Keystream blocks computed so far (tests and benchmarks watch it).
    uint64_t BlocksComputed() const { return cipher_.BlocksComputed(); }
    uint64_t BytesDecrypted() const { return bytes_decrypted_; }

private:
    std::unique_ptr<engine::Stream> inner_;
    Aes128CtrCipher cipher_;
    uint64_t bytes_decrypted_ = 0;
};

}  // namespace framework
