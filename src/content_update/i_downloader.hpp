#pragma once
// The content-update contract the scripts drive: a content server's base
// address, a limit on parallel transfers, and the long operations that answer
// with a progress result (done flag, value or error, progress).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content_update/progress.hpp"
#include "framework/async_result.hpp"
#include "framework/bundles/bundle_info.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/resources/uri.hpp"

namespace Script::Downloader {

using ProgressPtr = std::shared_ptr<Progress>;
using ManifestPtr = std::shared_ptr<framework::BundleManifest>;
using BundleList = std::vector<framework::BundleInfoPtr>;

// The same Progress object is published again and again, so a watcher always
// reads the live record.
using VersionResult = framework::ProgressResult<ProgressPtr, std::string>;
using ManifestResult = framework::ProgressResult<ProgressPtr, ManifestPtr>;
using DownloadListResult = framework::ProgressResult<float, BundleList>;
using DownloadBundlesResult = framework::ProgressResult<ProgressPtr, bool>;

class IDownloader {
public:
    virtual ~IDownloader() = default;

    virtual const framework::Uri& BaseUri() const = 0;
    // None, or an address that is not allowed: NotSupportedException.
    virtual void SetBaseUri(const std::optional<framework::Uri>& value) = 0;
    virtual int MaxTaskCount() const = 0;
    virtual void SetMaxTaskCount(int value) = 0;

    virtual std::shared_ptr<DownloadListResult> GetDownloadList(ManifestPtr newVersionManifest) = 0;
    virtual std::shared_ptr<ManifestResult> DownloadManifest(const std::string& relativePath) = 0;
    virtual std::shared_ptr<DownloadBundlesResult> DownloadBundles(BundleList bundles) = 0;
};

}  // namespace Script::Downloader
