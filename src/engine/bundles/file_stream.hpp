#pragma once
// A read-only stream over a file. Reads use positioned reads (pread), so the
// stream keeps its own position and seeking costs nothing.
#include <string>

#include "engine/bundles/stream.hpp"

namespace engine {

class FileStream : public Stream {
public:
    // Throws FileNotFoundException when the file does not exist, IOException
    // when it cannot be opened.
    explicit FileStream(std::string path);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t Read(std::span<uint8_t> buffer) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Position() const override { return position_; }
    int64_t Length() const override { return length_; }
    std::string Description() const override { return path_; }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

}  // namespace engine
