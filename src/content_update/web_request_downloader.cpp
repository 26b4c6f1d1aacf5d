#include "content_update/web_request_downloader.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/clock.hpp"
#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/web/download_file_handler.hpp"

namespace Script::Downloader {

using framework::NextFrame;
using framework::Routine;

namespace {

// One pending bundle from its first attempt to its end. Between attempts it
// has no request but keeps its slot, so retries never exceed MaxTaskCount.
struct Task {
    framework::BundleInfoPtr info;
    std::unique_ptr<engine::WebRequest> request;
    std::shared_ptr<framework::DownloadFileHandler> handler;
    SourceAttempts attempts;
    int64_t retryAtNanos = 0;  // waiting until then when there is no request
};

int64_t NowNanos() { return engine::Clock::Current().MonotonicNanos(); }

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

    const std::string storable = framework::BundleFolders::StorableFolder();
    // Sends the next attempt of `task` to `source`. The body continues what
    // an earlier attempt (of this run or another) kept, and is checked against
    // its manifest entry before it takes its name.
    auto start = [&](Task& task, const framework::Uri& source) {
        const auto& info = *task.info;
        task.attempts.source = source;
        framework::ExpectedContent expected{fmt::format("bundle '{}'", info.FullName()), info.FileSize, info.Hash};
        task.handler = std::make_shared<framework::DownloadFileHandler>(
            framework::BundleFolders::Combine(storable, info.Filename), std::move(expected), true);
        task.request = engine::WebRequest::Get(AbsoluteUriOn(source, info.Filename), task.handler);
        for (auto& [name, value] : task.handler->RangeHeaders()) task.request->SetRequestHeader(name, value);
        task.request->SetStallTimeout(StallTimeout());
        if (MaxBytesPerSecond() > 0) {
            // Shared evenly among the transfers that can run at once.
            const auto share = static_cast<int64_t>(std::min<size_t>(MaxTaskCount(), pending.size()));
            task.request->SetMaxReceiveSpeed(std::max<int64_t>(1, MaxBytesPerSecond() / std::max<int64_t>(1, share)));
        }
        task.request->SendWebRequest();
    };
    // After a failed attempt: true when the task goes on (another source at
    // once, or a retry after its back-off; either keeps the slot).
    auto another = [&](Task& task) {
        const bool resumed = task.handler->ResumeOffset() > 0;
        const std::optional<double> wait =
            AfterFailure(task.attempts, *task.request, resumed, fmt::format("AssetBundle '{}'", task.info->FullName()));
        if (!wait) return false;
        task.request.reset();
        task.retryAtNanos = NowNanos() + static_cast<int64_t>(*wait * 1e9);
        return true;
    };

    // Running transfers, in the order started. Destroying a request aborts
    // it, so leaving this frame early (failure, abandoned routine) stops them.
    std::vector<Task> tasks;
    ProgressPace pace;
    for (size_t i = 0;; ++i) {
        if (i >= pending.size()) {
            promise->SetResult(true);
            co_return;
        }
        tasks.emplace_back();
        tasks.back().info = pending[i];
        start(tasks.back(), NextSource(tasks.back().attempts).value_or(BaseUri()));

        // The limit is read afresh at every check: scripts may change it.
        while (static_cast<int>(tasks.size()) >= MaxTaskCount() || (i + 1 == pending.size() && !tasks.empty())) {
            int64_t inFlight = 0;
            for (size_t j = tasks.size(); j-- > 0;) {
                Task& task = tasks[j];
                if (!task.request) {
                    if (NowNanos() >= task.retryAtNanos)
                        start(task, NextSource(task.attempts).value_or(task.attempts.source));
                    inFlight += task.handler->Written();
                    continue;
                }
                if (!task.request->IsDone()) {
                    inFlight += task.handler->Written();
                    continue;
                }
                if (task.request->Result() != engine::WebRequestResult::Success && another(task)) {
                    inFlight += task.handler->Written();
                    continue;
                }
                Task finished = std::move(task);
                tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(j));
                progress->SetCompletedCount(progress->CompletedCount() + 1);
                downloaded += finished.info->FileSize;  // the manifest's size, not the bytes received
                if (finished.request->Result() != engine::WebRequestResult::Success) {
                    std::string error = finished.request->Error();
                    if (error.empty()) error = engine::WebRequestResultName(finished.request->Result());
                    promise->SetException(engine::Exception(error));
                    if (log()->IsErrorEnabled())
                        log()->Error(fmt::format("Downloads AssetBundle '{}' failure from the address '{}'.Reason:{}",
                                                 finished.info->FullName(), finished.request->Url(), error));
                    finished.request.reset();
                    tasks.clear();  // aborts the others in flight
                    co_return;
                }
                finished.request.reset();
            }
            progress->SetCompletedSize(downloaded + inFlight);
            // The last figures are always published, whatever the pace held back.
            const bool allDone = tasks.empty() && i + 1 == pending.size();
            if (pace.Due() || allDone) promise->UpdateProgress(progress);
            co_await NextFrame{};
        }
    }
}

}  // namespace Script::Downloader
