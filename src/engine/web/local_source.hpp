#pragma once
// Byte sources for the local address forms: a file on disk, or one member of
// a zip archive. Opened and read on the web I/O thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/web/web_url.hpp"

namespace engine::web {

class LocalSource {
public:
    virtual ~LocalSource() = default;
    // Total size in bytes.
    virtual uint64_t Size() const = 0;
    // Up to `capacity` bytes; 0 at the end. Throws engine::IOException.
    virtual size_t Read(char* buffer, size_t capacity) = 0;

    // Opens a File or ZipEntry address; throws engine::IOException with a text
    // that names the path.
    static std::unique_ptr<LocalSource> Open(const WebUrl& url);
};

}  // namespace engine::web
