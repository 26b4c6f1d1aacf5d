/*
 * Reads local files and zip members through one interface, in blocks the caller sizes. Opening
 * does all the checks up front and records the size, so a source that was constructed has an open
 * handle and can be read until it returns 0. Failures surface as IOException with the path in the
 * text, and destructors release the handles.
 */
#include "engine/web/local_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/exceptions.hpp"

namespace engine::web {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path, int error) {
    throw IOException(what + " '" + path + "': " + std::strerror(error));
}

class FileSource final : public LocalSource {
public:
    explicit FileSource(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) ThrowErrno("Cannot open file", path, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            // Saved first, because close may overwrite errno.
            int error = errno;
            ::close(fd_);
            ThrowErrno("Cannot open file", path, error);
        }
        // Opening a directory read-only succeeds and only the later read would fail, so it is
        // turned away here with the matching error text.
        if (S_ISDIR(st.st_mode)) {
            ::close(fd_);
            ThrowErrno("Cannot open file", path, EISDIR);
        }
        // The size as of opening; Read goes by the end of the file and not by this value.
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileSource() override { ::close(fd_); }

    uint64_t Size() const override { return size_; }

    size_t Read(char* buffer, size_t capacity) override {
        for (;;) {
            ssize_t n = ::read(fd_, buffer, capacity);
            if (n >= 0) return static_cast<size_t>(n);
            // A read interrupted by a signal before it got any data is simply tried again; other
            // errors throw.
            if (errno != EINTR) ThrowErrno("Cannot read file", path_, errno);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

class ZipEntrySource final : public LocalSource {
public:
    ZipEntrySource(const std::string& zipPath, const std::string& entry) : zip_path_(zipPath), entry_(entry) {
        int code = 0;
        // With no archive object to ask on failure, libzip reports the reason through this code,
        // which is turned into text below.
        archive_ = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
        if (!archive_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw IOException("Cannot open zip '" + zipPath + "': " + text);
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in `valid` which fields it filled in, so a size without its flag counts as
        // not found.
        if (zip_stat(archive_, entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            zip_discard(archive_);
            throw IOException("Cannot find entry '" + entry + "' in zip '" + zipPath + "'");
        }
        size_ = st.size;
        file_ = zip_fopen(archive_, entry.c_str(), 0);
        if (!file_) {
            // Copied before the discard, since the message belongs to the archive.
            std::string text = zip_strerror(archive_);
            zip_discard(archive_);
            throw IOException("Cannot read entry '" + entry + "' in zip '" + zipPath + "': " + text);
        }
    }
    // Runs only after the constructor succeeded, so both handles are set. The member is closed
    // before the archive it came from, and discarding closes the archive without writing to it.
    ~ZipEntrySource() override {
        zip_fclose(file_);
        zip_discard(archive_);
    }

    uint64_t Size() const override { return size_; }

    size_t Read(char* buffer, size_t capacity) override {
        zip_int64_t n = zip_fread(file_, buffer, capacity);
        if (n < 0)
            throw IOException("Cannot read entry '" + entry_ + "' in zip '" + zip_path_ +
                              "': " + zip_file_strerror(file_));
        return static_cast<size_t>(n);
    }

private:
    std::string zip_path_;
    std::string entry_;
    zip_t* archive_ = nullptr;
    zip_file_t* file_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace

// Anything that is not a zip entry is opened as a file, so the caller has to sort out other
// address kinds beforehand.
std::unique_ptr<LocalSource> LocalSource::Open(const WebUrl& url) {
    if (url.kind == WebUrl::Kind::ZipEntry) return std::make_unique<ZipEntrySource>(url.path, url.entry);
    return std::make_unique<FileSource>(url.path);
}

}  // namespace engine::web
