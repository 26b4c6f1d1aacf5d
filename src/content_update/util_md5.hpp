#pragma once
// MD5 digests for the scripts, as 32 lower-case hexadecimal characters.
#include <string>
#include <string_view>

namespace Script::Utility {

class UtilMd5 {
public:
    UtilMd5() = default;

    // Digest of the bytes of `source` (UTF-8 text in, as scripts pass it).
    static std::string md5(std::string_view source);
    // Digest of the whole file. The file is opened for reading and writing, so
    // a read-only file is refused like a missing one; every failure is an
    // engine::Exception "md5file() fail, error:" + the reason.
    static std::string md5file(const std::string& file);
};

}  // namespace Script::Utility
