#pragma once
// Streams a body to disk: written to "<path>.tmp" chunk by chunk and moved
// over `path` only when the whole transfer succeeded, so the target keeps
// its old content (or stays absent) after any failure. Error bodies (status
// 400 and above) are not written.
//
// With an expected content (a manifest entry's size and MD5) the body is
// hashed as it is written, and a body of the wrong size or digest never takes
// the target's name: the transfer fails with a text naming the file, what was
// expected and what arrived, and the ".tmp" is deleted.
//
// Resumable handlers keep a failed transfer's ".tmp" with the validator of its
// response (a strong ETag, else Last-Modified) in "<path>.tmp.validator"
// (bodies of 256 KiB and more get it before their first byte, smaller ones
// when their transfer fails). The
// next resumable handler for the path continues from there: its request asks
// for the rest (RangeHeaders), a 206 answer starting at that offset is
// appended (the kept bytes are digested once, as the answer arrives), and any
// other success answer (range ignored, or the file changed) starts again from
// zero.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // Creates the target's folder with parents and opens the ".tmp": a stale
    // one is deleted, unless the handler is resumable and it can be continued.
    // A failure here does not throw: the request it is attached to ends as a
    // data-processing error with the reason.
    explicit DownloadFileHandler(std::string path, std::optional<ExpectedContent> expected = std::nullopt,
                                 bool resumable = false);
    ~DownloadFileHandler() override;
    DownloadFileHandler(const DownloadFileHandler&) = delete;
    DownloadFileHandler& operator=(const DownloadFileHandler&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TempPath() const { return temp_path_; }
    std::string ValidatorPath() const { return temp_path_ + ".validator"; }

    // The bytes a resumable handler for `path` would continue from: those of
    // its ".tmp" when it has a validator and is shorter than `expectedSize`
    // (negative: unknown); else 0. Changes nothing.
    static int64_t KeptBytes(const std::string& path, int64_t expectedSize);

    // Kept bytes this handler continues from (0: a fresh transfer).
    int64_t ResumeOffset() const { return resumeOffset_; }
    // The request headers that ask for the rest ("Range", "If-Range"); none
    // for a fresh transfer.
    std::vector<std::pair<std::string, std::string>> RangeHeaders() const;
    // Bytes in the ".tmp" so far, kept ones included (any thread).
    int64_t Written() const { return written_.load(std::memory_order_relaxed); }

    std::string PrepareError() const override { return error_; }
    bool ReceiveResponse(long status, const std::vector<std::pair<std::string, std::string>>& headers) override;
    bool ReceiveData(const char* data, size_t size) override;
    bool Complete(bool success) override;
    std::string ErrorText() const override { return error_; }

private:
    bool Fail(const std::string& what, int error);
    bool CloseFile();
    // Deletes the ".tmp" and its validator: nothing is left to continue from.
    void Discard();
    // Sizes and digests the kept bytes; false (error set) when they cannot be read.
    bool DigestKeptBytes();
    // Writes validator_ beside the ".tmp" (or removes a stale one when empty).
    void SaveValidator();
    // Starts the ".tmp" again from zero bytes.
    bool Restart();
    // Size and digest of what was written against the expectation; on a
    // mismatch the ".tmp" is deleted and the error text set.
    bool CheckContent();

    std::string path_;
    std::string temp_path_;
    std::optional<ExpectedContent> expected_;
    bool resumable_;
    std::unique_ptr<Md5Digest> digest_;  // only with an expected digest
    int64_t resumeOffset_ = 0;
    std::string validator_;          // the kept bytes' validator
    bool discardBody_ = false;       // an error body: not written
    bool validatorOnDisk_ = false;
    std::atomic<int64_t> written_{0};
    int fd_ = -1;
    std::string error_;
};

}  // namespace framework
