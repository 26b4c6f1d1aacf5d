#include "framework/web/download_file_handler.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace framework {

namespace fs = std::filesystem;

DownloadFileHandler::DownloadFileHandler(std::string path, std::optional<ExpectedContent> expected)
    : path_(std::move(path)), temp_path_(path_ + ".tmp"), expected_(std::move(expected)) {
    if (expected_ && !expected_->md5.empty()) digest_ = std::make_unique<Md5Digest>();
    if (::unlink(temp_path_.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        Fail("Cannot delete '" + temp_path_ + "'", errno);
        return;
    }
    fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            error_ = "Cannot create folder '" + folder.string() + "': " + ec.message();
            return;
        }
    }
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("Cannot open '" + temp_path_ + "' for writing", errno);
}

DownloadFileHandler::~DownloadFileHandler() {
    if (fd_ >= 0) ::close(fd_);
}

bool DownloadFileHandler::Fail(const std::string& what, int error) {
    error_ = what + ": " + std::strerror(error);
    return false;
}

bool DownloadFileHandler::ReceiveData(const char* data, size_t size) {
    if (fd_ < 0) return false;
    // A body longer than expected is refused at once rather than written out.
    if (expected_ && written_ + static_cast<int64_t>(size) > expected_->size) {
        CloseFile();
        ::unlink(temp_path_.c_str());
        error_ = fmt::format("The {} is corrupt: expected {} bytes, received more", expected_->label, expected_->size);
        return false;
    }
    // Hashed as it is written, so checking costs no second read of the file.
    if (digest_) digest_->Update(data, size);
    written_ += static_cast<int64_t>(size);
    // Unbuffered writes: each chunk is in the file when the call returns.
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("Cannot write '" + temp_path_ + "'", errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool DownloadFileHandler::CloseFile() {
    if (fd_ < 0) return error_.empty();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail("Cannot write '" + temp_path_ + "'", errno);
    return true;
}

bool DownloadFileHandler::Complete(bool success) {
    bool closed = CloseFile();
    // A failed transfer leaves the ".tmp" behind; the next attempt deletes it.
    if (!success) return true;
    if (!closed) return false;
    if (expected_ && !CheckContent()) return false;
    // rename() replaces an existing target in one step, so readers see either
    // the old file or the whole new one.
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0)
        return Fail("Cannot move '" + temp_path_ + "' to '" + path_ + "'", errno);
    return true;
}

bool DownloadFileHandler::CheckContent() {
    const std::string md5 = digest_ ? digest_->HexDigest() : std::string();
    const bool sizeMatches = written_ == expected_->size;
    if (sizeMatches && (!digest_ || SameHex(md5, expected_->md5))) return true;
    if (digest_)
        error_ = fmt::format("The {} is corrupt: expected {} bytes with MD5 {}, received {} bytes with MD5 {}",
                             expected_->label, expected_->size, expected_->md5, written_, md5);
    else
        error_ = fmt::format("The {} is corrupt: expected {} bytes, received {} bytes", expected_->label,
                             expected_->size, written_);
    // A wrong body is worth nothing to a later attempt.
    ::unlink(temp_path_.c_str());
    return false;
}

}  // namespace framework
