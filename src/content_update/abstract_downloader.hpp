#pragma once
// The content-update engine minus the bundle transfer: base-address rules, the
// parallel-transfer limit, the version and manifest fetches, the download-list
// analysis and manifest saving. Every long operation returns a progress result
// at once and runs as a step routine on the main-thread routine runner; an
// error escaping the routine fails the result. Subclasses supply
// DoDownloadBundles.
//
// Downloaders must be owned by a std::shared_ptr: a running routine keeps its
// downloader alive until it ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content_update/i_downloader.hpp"
#include "framework/routine.hpp"

namespace Script::Downloader {

class AbstractDownloader : public IDownloader, public std::enable_shared_from_this<AbstractDownloader> {
public:
    ~AbstractDownloader() override = default;

    const framework::Uri& BaseUri() const override { return baseUri; }
    void SetBaseUri(const std::optional<framework::Uri>& value) override;
    int MaxTaskCount() const override { return maxTaskCount; }
    // 0 or less: twice the processor count. Never below 1.
    void SetMaxTaskCount(int value) override;
    // Seconds a transfer may go without receiving a byte before it fails
    // ("Stall timeout: ..."); 0 or less: never. Starts from the web requests'
    // default (60 s, or app.json's "downloadStallTimeout"); read when each
    // request starts.
    double StallTimeout() const { return stallTimeout; }
    void SetStallTimeout(double seconds) { stallTimeout = seconds; }

    std::shared_ptr<DownloadListResult> GetDownloadList(ManifestPtr newVersionManifest) override;
    std::shared_ptr<ManifestResult> DownloadManifest(const std::string& relativePath) override;
    std::shared_ptr<DownloadBundlesResult> DownloadBundles(BundleList bundles) override;

    // The body of the text at relativePath, as it arrived.
    std::shared_ptr<VersionResult> DownloadVersion(const std::string& relativePath);
    // Writes the manifest to the storable folder + relativePath, keeping the
    // previous file as "<path>.bak". File-system failures throw IOException.
    bool SaveManifest(const std::string& relativePath, const ManifestPtr& manifest);

    // Twice the processor count (at least 1): the default transfer limit.
    static int DefaultMaxTaskCount();

protected:
    AbstractDownloader(const std::optional<framework::Uri>& baseUri, int maxTaskCount);

    virtual bool IsAllowedAbsoluteUri(const framework::Uri& uri) const;
    // The address of a file on the content server: the normalised base text
    // joined with relativePath by one "/". The path is not escaped.
    virtual std::string GetAbsoluteUri(const std::string& relativePath) const;
    // The same on the base address's path part alone.
    virtual std::string GetAbsolutePath(const std::string& relativePath) const;

    framework::Routine DoDownloadVersion(std::string relativePath, std::shared_ptr<VersionResult> promise);
    virtual framework::Routine DoDownloadManifest(std::string relativePath, std::shared_ptr<ManifestResult> promise);
    virtual framework::Routine DoAnalyzeDownloadList(std::shared_ptr<DownloadListResult> promise,
                                                     ManifestPtr newVersionManifest);
    virtual framework::Routine DoDownloadBundles(std::shared_ptr<DownloadBundlesResult> promise,
                                                 BundleList bundles) = 0;

private:
    // Runs `routine` bound to `result`, holding this downloader until it ends.
    template <class R>
    std::shared_ptr<R> Run(framework::Routine routine, std::shared_ptr<R> result);
    // GETs `address` into memory, publishing a fresh Progress on `promise` at
    // once and then each frame. Ends with the body in `body`, or throws the
    // transfer's error text.
    template <class R>
    framework::Routine FetchText(std::string address, std::shared_ptr<R> promise, std::string& body);

    framework::Uri baseUri;
    int maxTaskCount = 1;
    double stallTimeout;
};

// Paces progress publishing to real time: a flood of callbacks under unpaced
// frames would cost the scripts more than the transfer itself.
class ProgressPace {
public:
    static constexpr int64_t kIntervalNanos = 50'000'000;
    // True at the first call and then once at least kIntervalNanos of real
    // time (the engine's clock) has passed since the last true.
    bool Due();

private:
    int64_t last_ = 0;
    bool started_ = false;
};

}  // namespace Script::Downloader
