#pragma once
// The state one request shares between the main thread (which reads it) and
// the web I/O thread (which writes it). Counters are atomics; texts sit under
// a mutex; `done` is stored last with release order, so everything written
// before it (handler state included) is visible to a reader that saw it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/web/download_handler.hpp"
#include "engine/web/web_request.hpp"

namespace engine::web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Transfer {
    Transfer(std::string url, std::shared_ptr<DownloadHandler> handler, WebRequestSettings settings,
             HeaderList requestHeaders, WebRequestBody body = {}, std::function<void()> onDone = {})
        : url(std::move(url)),
          handler(std::move(handler)),
          settings(std::move(settings)),
          requestHeaders(std::move(requestHeaders)),
          body(std::move(body)),
          onDone(std::move(onDone)) {}

    const std::string url;
    const std::shared_ptr<DownloadHandler> handler;
    const WebRequestSettings settings;
    const HeaderList requestHeaders;
    const WebRequestBody body;
    const std::function<void()> onDone;

    std::atomic<uint64_t> received{0};
    std::atomic<int64_t> contentLength{-1};
    std::atomic<uint64_t> uploaded{0};
    std::atomic<int64_t> uploadLength{-1};
    std::atomic<long> responseCode{0};
    std::atomic<WebRequestResult> result{WebRequestResult::InProgress};
    std::atomic<bool> done{false};

    // I/O thread: records the outcome; the handler has been completed before.
    void Finish(WebRequestResult outcome, std::string errorText);
    void SetResponseHeaders(HeaderList headers);

    bool IsDone() const { return done.load(std::memory_order_acquire); }
    float Progress() const;
    float UploadProgress() const;
    HeaderList ResponseHeaders() const;
    std::string Error() const;
    std::string ResponseHeader(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::string error_;
    HeaderList response_headers_;
};

}  // namespace engine::web
