#include "framework/web/download_file_handler.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace framework {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxValidator = 256;
constexpr size_t kDigestBlock = 1 << 20;
// Bodies from this size on get their validator on disk before their bytes.
constexpr int64_t kEagerValidatorBytes = 256 * 1024;

std::string HeaderOf(const std::vector<std::pair<std::string, std::string>>& headers, const char* name) {
    for (const auto& [key, value] : headers)
        if (::strcasecmp(key.c_str(), name) == 0) return value;
    return {};
}

// A validator goes back to the server as a header value: printable and short.
bool UsableValidator(const std::string& value) {
    if (value.empty() || value.size() > kMaxValidator) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// What If-Range may name: a strong ETag (a weak one never matches a range), or
// else the Last-Modified date.
std::string ValidatorOf(const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string etag = HeaderOf(headers, "ETag");
    if (UsableValidator(etag) && !etag.starts_with("W/")) return etag;
    std::string modified = HeaderOf(headers, "Last-Modified");
    return UsableValidator(modified) ? modified : std::string();
}

// The first byte of "Content-Range: bytes FIRST-LAST/TOTAL"; -1 when unreadable.
int64_t RangeStart(const std::string& contentRange) {
    constexpr std::string_view kUnit = "bytes ";
    if (contentRange.size() <= kUnit.size() || ::strncasecmp(contentRange.c_str(), "bytes ", kUnit.size()) != 0)
        return -1;
    int64_t first = -1;
    const char* begin = contentRange.data() + kUnit.size();
    auto [end, ec] = std::from_chars(begin, contentRange.data() + contentRange.size(), first);
    if (ec != std::errc() || end == begin || *end != '-') return -1;
    return first;
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) std::getline(in, text);
    return text;
}

}  // namespace

DownloadFileHandler::DownloadFileHandler(std::string path, std::optional<ExpectedContent> expected, bool resumable)
    : path_(std::move(path)), temp_path_(path_ + ".tmp"), expected_(std::move(expected)), resumable_(resumable) {
    if (expected_ && !expected_->md5.empty()) digest_ = std::make_unique<Md5Digest>();
    if (resumable_) {
        resumeOffset_ = KeptBytes(path_, expected_ ? expected_->size : -1);
        written_.store(resumeOffset_, std::memory_order_relaxed);
        if (resumeOffset_ > 0) validator_ = ReadSmallFile(ValidatorPath());
    }
    if (resumeOffset_ > 0) {
        validatorOnDisk_ = true;
    } else if (::unlink(temp_path_.c_str()) == 0) {
        ::unlink(ValidatorPath().c_str());  // a stale ".tmp" may have left one
    } else if (errno != ENOENT && errno != ENOTDIR) {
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
    const int truncate = resumeOffset_ > 0 ? 0 : O_TRUNC;
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | truncate, 0644);
    if (fd_ < 0) {
        Fail("Cannot open '" + temp_path_ + "' for writing", errno);
    } else if (resumeOffset_ > 0 && ::lseek(fd_, resumeOffset_, SEEK_SET) < 0) {
        Fail("Cannot seek '" + temp_path_ + "'", errno);
    }
}

DownloadFileHandler::~DownloadFileHandler() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t DownloadFileHandler::KeptBytes(const std::string& path, int64_t expectedSize) {
    // Kept bytes are continued only with their validator and when shorter than
    // the whole: anything else starts again.
    const std::string temp = path + ".tmp";
    struct stat st {};
    if (::stat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
    if (expectedSize >= 0 && st.st_size >= expectedSize) return 0;
    return UsableValidator(ReadSmallFile(temp + ".validator")) ? st.st_size : 0;
}

std::vector<std::pair<std::string, std::string>> DownloadFileHandler::RangeHeaders() const {
    if (resumeOffset_ == 0) return {};
    return {{"Range", fmt::format("bytes={}-", resumeOffset_)}, {"If-Range", validator_}};
}

bool DownloadFileHandler::Fail(const std::string& what, int error) {
    error_ = what + ": " + std::strerror(error);
    return false;
}

void DownloadFileHandler::Discard() {
    CloseFile();
    ::unlink(temp_path_.c_str());
    ::unlink(ValidatorPath().c_str());
    validatorOnDisk_ = false;
    discardBody_ = true;  // nothing is left to write to, or to continue
}

bool DownloadFileHandler::Restart() {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) return Fail("Cannot rewrite '" + temp_path_ + "'", errno);
    written_.store(0, std::memory_order_relaxed);
    resumeOffset_ = 0;
    if (digest_) digest_->Reset();
    return true;
}

bool DownloadFileHandler::DigestKeptBytes() {
    written_.store(resumeOffset_, std::memory_order_relaxed);
    if (!digest_) return true;
    int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("Cannot read '" + temp_path_ + "'", errno);
    std::vector<char> block(kDigestBlock);
    int64_t left = resumeOffset_;
    while (left > 0) {
        ssize_t n = ::read(fd, block.data(), static_cast<size_t>(std::min<int64_t>(left, kDigestBlock)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::close(fd);
            return Fail("Cannot read '" + temp_path_ + "'", error);
        }
        digest_->Update(block.data(), static_cast<size_t>(n));
        left -= n;
    }
    ::close(fd);
    return true;
}

bool DownloadFileHandler::ReceiveResponse(long status, const std::vector<std::pair<std::string, std::string>>& headers) {
    if (fd_ < 0) return false;
    if (status >= 400) {
        // An error page is no part of the file. A refused range means the kept
        // bytes cannot be continued: the next attempt starts from zero.
        discardBody_ = true;
        if (status == 416 && resumeOffset_ > 0) Discard();
        return true;
    }
    if (status == 206 && resumeOffset_ > 0) {
        if (RangeStart(HeaderOf(headers, "Content-Range")) != resumeOffset_) {
            Discard();
            error_ = fmt::format("'{}' was answered with another range than bytes {}-", path_, resumeOffset_);
            return false;
        }
        if (!DigestKeptBytes()) return false;
    } else if (status == 206 && RangeStart(HeaderOf(headers, "Content-Range")) != 0) {
        // A range from the start is the whole file; any other was not asked for.
        error_ = fmt::format("'{}' was answered with a range it did not ask for", path_);
        return false;
    } else if (resumeOffset_ > 0 && !Restart()) {
        // The server sent the whole file: it ignored the range, or the file changed.
        return false;
    }
    if (!resumable_ || status == 206) return true;  // a 206 keeps the validator on disk
    validator_ = ValidatorOf(headers);
    // A large body's validator is written before any of its bytes, so even a
    // killed process leaves what the next attempt needs. A small one is
    // written only if its transfer fails: creating a file per bundle cost
    // a set of small downloads more than restarting a small body does.
    const int64_t left = expected_ ? expected_->size : kEagerValidatorBytes;
    if (left >= kEagerValidatorBytes) {
        SaveValidator();
    } else if (validatorOnDisk_) {
        ::unlink(ValidatorPath().c_str());  // the kept bytes it named are gone
        validatorOnDisk_ = false;
    }
    return true;
}

void DownloadFileHandler::SaveValidator() {
    if (validator_.empty()) {
        if (validatorOnDisk_) ::unlink(ValidatorPath().c_str());
        validatorOnDisk_ = false;
        return;
    }
    std::ofstream out(ValidatorPath(), std::ios::binary | std::ios::trunc);
    out << validator_ << '\n';
    validatorOnDisk_ = static_cast<bool>(out);
}

bool DownloadFileHandler::ReceiveData(const char* data, size_t size) {
    if (fd_ < 0) return false;
    if (discardBody_) return true;
    // A body longer than expected is refused at once rather than written out.
    const int64_t written = written_.load(std::memory_order_relaxed);
    if (expected_ && written + static_cast<int64_t>(size) > expected_->size) {
        Discard();
        error_ = fmt::format("The {} is corrupt: expected {} bytes, received more", expected_->label, expected_->size);
        return false;
    }
    // Hashed as it is written, so checking costs no second read of the file.
    if (digest_) digest_->Update(data, size);
    written_.store(written + static_cast<int64_t>(size), std::memory_order_relaxed);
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
    // A failed transfer leaves the ".tmp" behind: a resumable handler continues
    // it, any other deletes it first.
    if (!success) {
        if (resumable_ && Written() > 0 && !discardBody_) SaveValidator();
        return true;
    }
    if (!closed) return false;
    if (expected_ && !CheckContent()) return false;
    // rename() replaces an existing target in one step, so readers see either
    // the old file or the whole new one.
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0)
        return Fail("Cannot move '" + temp_path_ + "' to '" + path_ + "'", errno);
    if (validatorOnDisk_) ::unlink(ValidatorPath().c_str());
    return true;
}

bool DownloadFileHandler::CheckContent() {
    const int64_t written = written_.load(std::memory_order_relaxed);
    const std::string md5 = digest_ ? digest_->HexDigest() : std::string();
    if (written == expected_->size && (!digest_ || SameHex(md5, expected_->md5))) return true;
    if (digest_)
        error_ = fmt::format("The {} is corrupt: expected {} bytes with MD5 {}, received {} bytes with MD5 {}",
                             expected_->label, expected_->size, expected_->md5, written, md5);
    else
        error_ = fmt::format("The {} is corrupt: expected {} bytes, received {} bytes", expected_->label,
                             expected_->size, written);
    // A wrong body is worth nothing to a later attempt.
    Discard();
    return false;
}

}  // namespace framework
