#pragma once
// Streams a body to disk: written to "<path>.tmp" chunk by chunk and moved
// over `path` only when the whole transfer succeeded, so the target keeps
// its old content (or stays absent) after any failure.
//
// With an expected content (a manifest entry's size and MD5) the body is
// hashed as it is written, and a body of the wrong size or digest never takes
// the target's name: the transfer fails with a text naming the file, what was
// expected and what arrived, and the ".tmp" is deleted.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/download_handler.hpp"
#include "framework/md5_digest.hpp"

namespace framework {

struct ExpectedContent {
    std::string label;  // names the file in error texts ("bundle 'ui.hd'")
    int64_t size = 0;   // bytes
    std::string md5;    // hexadecimal digest; empty: the size alone is checked
};

class DownloadFileHandler final : public engine::DownloadHandler {
public:
    // Deletes a stale "<path>.tmp", creates the target's folder with parents
    // and opens the ".tmp". A failure here does not throw: the request it is
    // attached to ends as a data-processing error with the reason.
    explicit DownloadFileHandler(std::string path, std::optional<ExpectedContent> expected = std::nullopt);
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
    // Size and digest of what was written against the expectation; on a
    // mismatch the ".tmp" is deleted and the error text set.
    bool CheckContent();

    std::string path_;
    std::string temp_path_;
    std::optional<ExpectedContent> expected_;
    std::unique_ptr<Md5Digest> digest_;  // only with an expected digest
    int64_t written_ = 0;
    int fd_ = -1;
    std::string error_;
};

}  // namespace framework
