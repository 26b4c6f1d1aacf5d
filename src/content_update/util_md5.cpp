/*
 * Computes MD5 digests of text in memory and of whole files. A file is fed to the digest block by
 * block, and a failure on the way becomes an exception whose text names the path and the reason.
 */
#include "content_update/util_md5.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/md5_digest.hpp"

namespace Script::Utility {

namespace {

// The file passes through one buffer of this size, so memory use does not grow with the file.
constexpr size_t kBlock = 1 << 20;

[[noreturn]] void ThrowOpenError(const std::string& path, int error) {
    namespace fs = std::filesystem;
    // ENOENT does not tell which part is missing: if the parent folder exists, it is the file
    // itself, otherwise a folder on the way. ENOTDIR means a part of the path used as a folder is
    // not one.
    if (error == ENOENT || error == ENOTDIR) {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (error == ENOENT && (parent.empty() || fs::is_directory(parent, ec)))
            throw engine::FileNotFoundException("Could not find file '" + path + "'.");
        throw engine::DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
    }
    if (error == EACCES || error == EPERM || error == EROFS || error == EISDIR || error == ETXTBSY)
        throw engine::IOException("Access to the path '" + path + "' is denied. (" + std::strerror(error) + ")");
    throw engine::IOException(std::string(std::strerror(error)) + ": '" + path + "'");
}

std::string DigestFile(const std::string& path) {
    // Read and write access, as the digest of a file the caller may rewrite.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ThrowOpenError(path, errno);
    // Closes the descriptor on every way out, including the throw in the read loop.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    framework::Md5Digest digest;
    std::vector<char> block(kBlock);
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            throw engine::IOException("Cannot read '" + path + "': " + std::strerror(errno));
        }
        digest.Update(block.data(), static_cast<size_t>(n));
    }
    return digest.HexDigest();
}

}  // namespace

std::string UtilMd5::md5(std::string_view source) {
    framework::Md5Digest digest;
    digest.Update(source.data(), source.size());
    return digest.HexDigest();
}

// Callers see only engine::Exception: the more specific type thrown inside is lost and just its
// message is carried over.
std::string UtilMd5::md5file(const std::string& file) {
    try {
        return DigestFile(file);
    } catch (const std::exception& e) {
        throw engine::Exception(std::string("md5file() fail, error:") + e.what());
    }
}

}  // namespace Script::Utility
