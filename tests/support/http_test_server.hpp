#pragma once
// A loopback HTTP/1.1 server for tests. Routes answer with a body or an error
// status, and can stall a body (until ReleaseStalls) or cut it short (the
// connection closes mid-body). It counts requests in flight and in total, and
// notices a client that hangs up while its response is still running.
// Every connection is closed after one response. Runs on its own thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferlow_test {

class HttpTestServer {
public:
    static constexpr size_t kNever = static_cast<size_t>(-1);

    struct Request {
        std::string method;
        std::string target;  // as sent, with any query
        std::string path;    // the target up to '?'
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;  // as announced by Content-Length
        std::string Header(std::string_view name) const;  // case-insensitive; empty if absent
    };

    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        std::vector<std::pair<std::string, std::string>> headers;
        // No Content-Length; the body goes out in chunked encoding.
        bool chunked = false;
        // After this many body bytes the response sends nothing until
        // ReleaseStalls() (or the client hangs up).
        size_t stallAfter = kNever;
        // After this many body bytes the connection is closed.
        size_t cutAfter = kNever;
        // The body goes out in pieces of chunkSize with this pause between.
        size_t chunkSize = 64 * 1024;
        std::chrono::milliseconds chunkDelay{0};
    };

    // Runs on the server thread for each request of its path.
    using Handler = std::function<Response(const Request&)>;

    // Listens on 127.0.0.1 at a port the system picks.
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t Port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(std::string_view path = "/") const;

    // Paths match exactly (query ignored); unknown paths answer 404.
    void Route(const std::string& path, Response response);
    void Route(const std::string& path, Handler handler);
    void SetBody(const std::string& path, std::string body);
    void SetStatus(const std::string& path, int status, std::string body = {});

    // Lets every response stalled at this moment go on (wait for Stalled()
    // first: a response still on its way to the stall point is not released).
    void ReleaseStalls();

    int InFlight() const;
    int MaxInFlight() const;  // peak since start or ResetCounters
    int TotalRequests() const;
    int RequestCount(const std::string& path) const;
    int Stalled() const;
    void ResetCounters();

    // Block until the count matches (true) or the timeout passes (false).
    bool WaitForInFlight(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForTotal(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForStalled(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // A loopback port with nothing listening (connections are refused).
    static uint16_t UnusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ferlow_test
