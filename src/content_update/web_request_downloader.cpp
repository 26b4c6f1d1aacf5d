#include "content_update/web_request_downloader.hpp"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/web/download_file_handler.hpp"

namespace Script::Downloader {

using framework::NextFrame;
using framework::Routine;

namespace {

struct Task {
    framework::BundleInfoPtr info;
    std::unique_ptr<engine::WebRequest> request;
};

}  // namespace

WebRequestDownloader::WebRequestDownloader(const std::optional<framework::Uri>& baseUri)
    : AbstractDownloader(baseUri, DefaultMaxTaskCount()) {}

WebRequestDownloader::WebRequestDownloader(const std::optional<framework::Uri>& baseUri, int maxTaskCount)
    : AbstractDownloader(baseUri, maxTaskCount) {}

const std::shared_ptr<framework::ILog>& WebRequestDownloader::log() {
    static const std::shared_ptr<framework::ILog> logger =
        framework::LogManager::GetLogger("Script.Downloader.WebRequestDownloader");
    return logger;
}

Routine WebRequestDownloader::DoDownloadBundles(std::shared_ptr<DownloadBundlesResult> promise, BundleList bundles) {
    // First step: count what is already on the device. An unsafe file name
    // from the manifest fails the whole operation here, before any transfer.
    int64_t downloaded = 0;
    int64_t total = 0;
    auto progress = std::make_shared<Progress>(0, 0);
    BundleList pending;
    for (const auto& info : bundles) {
        if (!info) throw engine::ArgumentNullException("bundles: the list holds a none bundle info.");
        total += info->FileSize;
        if (framework::IsBundlePresent(*info)) {
            downloaded += info->FileSize;
        } else {
            pending.push_back(info);
        }
    }
    const auto inputCount = static_cast<int32_t>(bundles.size());
    progress->SetTotalCount(inputCount);
    progress->SetTotalSize(total);
    progress->SetCompletedCount(inputCount - static_cast<int32_t>(pending.size()));
    progress->SetCompletedSize(downloaded);
    co_await NextFrame{};

    // Running transfers, in the order started. Destroying a request aborts
    // it, so leaving this frame early (failure, abandoned routine) stops them.
    std::vector<Task> tasks;
    ProgressPace pace;
    const std::string storable = framework::BundleFolders::StorableFolder();
    for (size_t i = 0;; ++i) {
        if (i >= pending.size()) {
            promise->SetResult(true);
            co_return;
        }
        const auto& info = pending[i];
        std::string target = framework::BundleFolders::Combine(storable, info->Filename);
        // Checked against its manifest entry before it takes its name.
        framework::ExpectedContent expected{fmt::format("bundle '{}'", info->FullName()), info->FileSize, info->Hash};
        auto request = engine::WebRequest::Get(
            GetAbsoluteUri(info->Filename),
            std::make_shared<framework::DownloadFileHandler>(std::move(target), std::move(expected)));
        request->SetStallTimeout(StallTimeout());
        request->SendWebRequest();
        tasks.push_back({info, std::move(request)});

        // The limit is read afresh at every check: scripts may change it.
        while (static_cast<int>(tasks.size()) >= MaxTaskCount() || (i + 1 == pending.size() && !tasks.empty())) {
            int64_t inFlight = 0;
            for (size_t j = tasks.size(); j-- > 0;) {
                if (!tasks[j].request->IsDone()) {
                    inFlight += static_cast<int64_t>(tasks[j].request->DownloadedBytes());
                    continue;
                }
                Task task = std::move(tasks[j]);
                tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(j));
                progress->SetCompletedCount(progress->CompletedCount() + 1);
                downloaded += task.info->FileSize;  // the manifest's size, not the bytes received
                if (task.request->Result() != engine::WebRequestResult::Success) {
                    std::string error = task.request->Error();
                    if (error.empty()) error = engine::WebRequestResultName(task.request->Result());
                    promise->SetException(engine::Exception(error));
                    if (log()->IsErrorEnabled())
                        log()->Error(fmt::format("Downloads AssetBundle '{}' failure from the address '{}'.Reason:{}",
                                                 task.info->FullName(), GetAbsoluteUri(task.info->Filename), error));
                    task.request.reset();
                    tasks.clear();  // aborts the others in flight
                    co_return;
                }
                task.request.reset();
            }
            progress->SetCompletedSize(downloaded + inFlight);
            // The last figures are always published, whatever the pace held back.
            const bool finished = tasks.empty() && i + 1 == pending.size();
            if (pace.Due() || finished) promise->UpdateProgress(progress);
            co_await NextFrame{};
        }
    }
}

}  // namespace Script::Downloader
