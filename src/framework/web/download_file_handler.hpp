#pragma once
// Streams a body to disk: written to "<path>.tmp" chunk by chunk and moved
// over `path` only when the whole transfer succeeded, so the target keeps
// its old content (or stays absent) after any failure.
#include <string>

#include "engine/web/download_handler.hpp"

namespace framework {

class DownloadFileHandler final : public engine::DownloadHandler {
public:
    // Deletes a stale "<path>.tmp", creates the target's folder with parents
    // and opens the ".tmp". A failure here does not throw: the request it is
    // attached to ends as a data-processing error with the reason.
    explicit DownloadFileHandler(std::string path);
    ~DownloadFileHandler() override;
    DownloadFileHandler(const DownloadFileHandler&) = delete;
    DownloadFileHandler& operator=(const DownloadFileHandler&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TempPath() const { return temp_path_; }

    std::string PrepareError() const override { return error_; }
    bool ReceiveData(const char* data, size_t size) override;
    bool Complete(bool success) override;
    std::string ErrorText() const override { return error_; }

private:
    bool Fail(const std::string& what, int error);
    bool CloseFile();

    std::string path_;
    std::string temp_path_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace framework
