#pragma once
// A loopback route for resume tests and benchmarks.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_test_server.hpp"

namespace content_update_test {

using ferlow_test::HttpTestServer;

// Serves one file with an ETag: honours "Range: bytes=N-" when If-Range names
// the current ETag (206), otherwise sends all of it (200). Records each
// request's range and the body bytes it sent.
class RangeServer {
public:
    struct Seen {
        std::string range, ifRange;
    };

    RangeServer(HttpTestServer& server, std::string path) {
        server.Route(path, [this](const HttpTestServer::Request& request) { return Answer(request); });
    }

    void Set(std::string body, std::string etag) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        etag_ = std::move(etag);
    }
    // The next answer closes the connection after this many body bytes.
    void CutNextAt(size_t bytes) { cut_ = bytes; }
    void IgnoreRanges(bool ignore) { ignoreRanges_ = ignore; }
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    size_t BytesSent() const { return sent_; }

private:
    HttpTestServer::Response Answer(const HttpTestServer::Request& request) {
        std::lock_guard lock(mutex_);
        seen_.push_back({request.Header("Range"), request.Header("If-Range")});
        HttpTestServer::Response r;
        r.headers.push_back({"ETag", etag_});
        size_t from = 0;
        const std::string range = request.Header("Range");
        if (!ignoreRanges_ && range.starts_with("bytes=") && request.Header("If-Range") == etag_) {
            from = std::stoul(range.substr(6));
            r.status = 206;
            r.headers.push_back(
                {"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body_.size() - 1) + "/" +
                                      std::to_string(body_.size())});
        }
        r.body = body_.substr(from);
        r.cutAfter = cut_.exchange(HttpTestServer::kNever);
        sent_ += std::min(r.body.size(), r.cutAfter);
        return r;
    }

    mutable std::mutex mutex_;
    std::string body_, etag_;
    std::vector<Seen> seen_;
    std::atomic<size_t> cut_{HttpTestServer::kNever};
    std::atomic<size_t> sent_{0};
    bool ignoreRanges_ = false;
};

}  // namespace content_update_test
