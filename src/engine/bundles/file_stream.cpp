/*
 * Reads a regular file through a descriptor it owns, keeping its own position and the length
 * measured at opening.
 */
#include "engine/bundles/file_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace engine {

FileStream::FileStream(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        // Saved at once, since later calls may overwrite errno.
        int err = errno;
        if (err == ENOENT) throw FileNotFoundException(fmt::format("Could not find file '{}'.", path_));
        throw IOException(fmt::format("Cannot open '{}': {}", path_, std::strerror(err)));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        // A constructor that throws gets no destructor call, so the descriptor is closed here.
        fd_ = -1;
        throw IOException(fmt::format("Cannot open '{}': not a regular file.", path_));
    }
    length_ = st.st_size;
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

size_t FileStream::Read(std::span<uint8_t> buffer) {
    if (buffer.empty() || position_ >= length_) return 0;
    for (;;) {
        // pread takes the offset as an argument, so position_ alone decides where reading happens.
        // It advances by the bytes that arrived, which may be fewer than asked; a call interrupted
        // by a signal is repeated.
        ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), position_);
        if (n >= 0) {
            position_ += n;
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) throw IOException(fmt::format("Cannot read '{}': {}", path_, std::strerror(errno)));
    }
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    // No system call is needed: the next Read uses the new position.
    position_ = ResolveSeek(offset, origin);
    return position_;
}

}  // namespace engine
