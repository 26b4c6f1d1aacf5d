#pragma once
// A request (GET unless told otherwise) for an http(s) address, a file:// URL or plain path, or a
// member of a zip (jar:file://<zip>!/<entry>). Create it with a download
// handler, send it, read its state once per frame, and destroy it. The
// transfer runs on the web I/O thread; every state getter is safe to call
// from the main thread at any time. Destroying a running request aborts it
// and returns only after the I/O thread has let go of the handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/web/download_handler.hpp"

namespace engine {

namespace web {
struct Transfer;
class IoThread;
}  // namespace web

enum class WebRequestResult : int {
    InProgress = 0,
    Success,
    ConnectionError,      // no connection, broken off, timed out, aborted, source missing
    ProtocolError,        // the server answered with a status of 400 or more
    DataProcessingError,  // the download handler could not take the data
};

const char* WebRequestResultName(WebRequestResult result);

struct WebRequestSettings {
    // Longest wait for the TCP/TLS connection; 0 or less: no limit of ours.
    double connectTimeoutSeconds = 30.0;
    // Longest time without receiving any byte, counted from the start of the
    // request; 0 or less: never.
    double stallTimeoutSeconds = 60.0;
    // Average body bytes per second this transfer may receive; 0 or less: no limit.
    int64_t maxReceiveBytesPerSecond = 0;
    // Longest time for the whole request; 0 or less: none.
    double timeoutSeconds = 0.0;
    // A PEM file of extra trusted certificates, used beside the system's
    // certificate folder; empty: the system's store alone.
    std::string caFile = {};
    // curl's receive buffer for this request (made and freed per request):
    // large for big bodies, small for many short answers, which then skip
    // a fresh mapping of that much memory each.
    size_t receiveBufferBytes = 128 * 1024;
};

// What a request sends beyond a plain GET.
struct WebRequestBody {
    std::string method = "GET";
    // Sent when `present` (POST and PUT send an empty body when none is set).
    bool present = false;
    std::string data;
    std::string contentType;
    // Redirects followed at most; past it the request fails. 0: none followed.
    int redirectLimit = 10;
};

// What SendWebRequest hands back: poll it per frame like the request itself.
class WebRequestOperation {
public:
    WebRequestOperation() = default;
    bool IsDone() const;
    // 0..1, or negative while the body size is unknown.
    float Progress() const;

private:
    friend class WebRequest;
    explicit WebRequestOperation(std::shared_ptr<const web::Transfer> transfer) : transfer_(std::move(transfer)) {}
    std::shared_ptr<const web::Transfer> transfer_;
};

class WebRequest {
public:
    // A null handler gets an in-memory buffer.
    explicit WebRequest(std::string url, std::shared_ptr<DownloadHandler> handler = nullptr);
    static std::unique_ptr<WebRequest> Get(std::string url, std::shared_ptr<DownloadHandler> handler = nullptr);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Settings every new request starts from (the host fills them from its
    // configuration).
    static WebRequestSettings DefaultSettings();
    static void SetDefaultSettings(const WebRequestSettings& settings);

    const std::string& Url() const { return url_; }
    const std::shared_ptr<DownloadHandler>& GetDownloadHandler() const { return handler_; }

    // Before SendWebRequest only (InvalidOperationException afterwards).
    // A null handler gets an in-memory buffer.
    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
    void SetRequestHeader(std::string name, std::string value);
    void SetConnectTimeout(double seconds);
    void SetStallTimeout(double seconds);
    void SetMaxReceiveSpeed(int64_t bytesPerSecond);
    void SetTimeout(double seconds);
    void SetCaFile(std::string path);
    void SetReceiveBuffer(size_t bytes);
    const WebRequestSettings& Settings() const { return settings_; }
    // GET, POST, PUT, DELETE, HEAD (or any other token); ArgumentException for
    // a name that is not one.
    void SetMethod(std::string method);
    void SetUploadData(std::string data, std::string contentType);
    void SetRedirectLimit(int limit);
    const WebRequestBody& Body() const { return body_; }
    // Runs once on the web I/O thread right after the request reports done
    // (on the calling thread when the I/O thread had already stopped).
    void SetCompletionCallback(std::function<void()> callback);

    // Starts the transfer. A request is sent once (InvalidOperationException).
    WebRequestOperation SendWebRequest();
    // Ends a running transfer as a connection error "Request aborted"; waits
    // until the I/O thread has stopped using the handler. No effect when done.
    void Abort();

    bool IsSent() const { return transfer_ != nullptr; }
    bool IsDone() const;
    WebRequestResult Result() const;
    // Empty unless the request failed.
    std::string Error() const;
    uint64_t DownloadedBytes() const;
    // 0..1 while the size is known (1 when done), negative while unknown.
    float DownloadProgress() const;
    uint64_t UploadedBytes() const;
    // 0..1 while the upload size is known, negative before.
    float UploadProgress() const;
    // The HTTP status; 0 before headers and for local reads.
    long ResponseCode() const;
    // A header of the final response (case-insensitive name), empty if absent.
    std::string GetResponseHeader(const std::string& name) const;
    // Every header of the final response, in the order received.
    std::vector<std::pair<std::string, std::string>> GetResponseHeaders() const;

    // The in-memory body once done (empty for handlers that keep none).
    std::string_view Data() const { return handler_->Data(); }
    std::string Text() const { return handler_->Text(); }

private:
    std::string url_;
    std::shared_ptr<DownloadHandler> handler_;
    WebRequestSettings settings_;
    WebRequestBody body_;
    std::function<void()> onDone_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::shared_ptr<web::IoThread> io_;
    std::shared_ptr<web::Transfer> transfer_;
};

}  // namespace engine
