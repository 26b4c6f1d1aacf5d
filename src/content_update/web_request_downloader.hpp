#pragma once
// The downloader the scripts construct: bundle transfers through the engine's
// web requests, at most MaxTaskCount at once, each body streamed to
// "<storable folder><filename>.tmp" and moved into place when complete.
#include <memory>
#include <optional>

#include "content_update/abstract_downloader.hpp"
#include "framework/log_factory.hpp"

namespace Script::Downloader {

class WebRequestDownloader : public AbstractDownloader {
public:
    // MaxTaskCount: twice the processor count.
    explicit WebRequestDownloader(const std::optional<framework::Uri>& baseUri);
    WebRequestDownloader(const std::optional<framework::Uri>& baseUri, int maxTaskCount);

    // This class's logger from the framework's log factory, made on first use.
    static const std::shared_ptr<framework::ILog>& log();

protected:
    const std::shared_ptr<framework::ILog>& Log() const override { return log(); }
    framework::Routine DoDownloadBundles(std::shared_ptr<DownloadBundlesResult> promise, BundleList bundles) override;
};

}  // namespace Script::Downloader
