#pragma once
// A text asset: the entry's bytes unchanged (Lua sources, JSON, XML, binary
// ".bytes" data). Text() views the same bytes as a string.
#include <string_view>

#include "engine/assets/asset.hpp"

namespace engine {

class TextAsset : public Asset {
public:
    TextAsset(std::string path, std::vector<uint8_t> bytes) : Asset(std::move(path)), bytes_(std::move(bytes)) {}
    const char* TypeName() const override { return "TextAsset"; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

protected:
    void ReleaseData() override { std::vector<uint8_t>().swap(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace engine
