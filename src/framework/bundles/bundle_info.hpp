#pragma once
// One bundle as the manifest records it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework {

struct BundleInfo {
    std::string Name;
    std::string Variant;
    std::string Hash;      // MD5 of the bundle file, hex
    uint32_t Crc = 0;      // CRC-32 of the bundle file
    int64_t FileSize = 0;  // bytes
    std::string Filename;  // relative to a bundle folder
    std::string Encoding;  // algorithm that encrypted the file; empty when plain
    bool Published = false;
    std::vector<std::string> Dependencies;  // bundle names
    std::vector<std::string> Assets;        // asset paths inside the bundle
    bool IsStreamedScene = false;

    // The name, or name "." variant.
    std::string FullName() const { return Variant.empty() ? Name : Name + "." + Variant; }
    bool IsEncrypted() const { return !Encoding.empty(); }

    bool operator==(const BundleInfo&) const = default;
};

using BundleInfoPtr = std::shared_ptr<const BundleInfo>;

}  // namespace framework
