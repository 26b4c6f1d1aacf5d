#pragma once
// A font file (TrueType or OpenType) kept as its bytes; the text renderer
// opens it from memory.
#include "engine/assets/asset.hpp"

namespace engine {

class FontAsset : public Asset {
public:
    // Throws FormatException when the bytes do not start like a font file.
    FontAsset(std::string path, std::vector<uint8_t> bytes);
    const char* TypeName() const override { return "Font"; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

protected:
    void ReleaseData() override { std::vector<uint8_t>().swap(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace engine
