#pragma once
// Stream decryptors: what a decrypting bundle loader is given. One names its
// algorithm (compared with a bundle info's "encoding") and turns an encrypted
// stream into a seekable decrypted one, or decrypts bytes in memory.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/stream.hpp"

namespace framework {

class IStreamDecryptor {
public:
    virtual ~IStreamDecryptor() = default;
    virtual const std::string& AlgorithmName() const = 0;
    // A stream that reads `encrypted` decrypted, at whatever offsets it is read.
    virtual std::unique_ptr<engine::Stream> Decrypt(std::unique_ptr<engine::Stream> encrypted) const = 0;
    // Decrypts a whole file held in memory.
    virtual std::vector<uint8_t> Decrypt(std::vector<uint8_t> encrypted) const = 0;
};

// The bundle cipher as a decryptor ("AES128_CTR_NONE").
class AesCtrStreamDecryptor : public IStreamDecryptor {
public:
    static constexpr std::string_view Algorithm = "AES128_CTR_NONE";

    // Throws "The 'Key' must be 16 byte!" / "The 'IV' must be 16 byte!".
    AesCtrStreamDecryptor(std::span<const uint8_t> key, std::span<const uint8_t> iv);
    // The ASCII bytes of 16-character texts.
    AesCtrStreamDecryptor(std::string_view key, std::string_view iv);

    const std::string& AlgorithmName() const override { return name_; }
    std::unique_ptr<engine::Stream> Decrypt(std::unique_ptr<engine::Stream> encrypted) const override;
    std::vector<uint8_t> Decrypt(std::vector<uint8_t> encrypted) const override;

private:
    std::string name_{Algorithm};
    std::array<uint8_t, 16> key_{};
    std::array<uint8_t, 16> iv_{};
};

}  // namespace framework
