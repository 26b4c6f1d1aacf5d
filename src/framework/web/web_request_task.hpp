#pragma once
// One web request as scripts make it: built up, sent once, completed on the
// main thread through an asynchronous result that always ends with a
// response (a failure is a response with an error text, never an error of
// the result), so awaiting it never raises for a network fault.
//
// A task in flight keeps itself alive until its completion has run, so a
// request that scripts send and forget still completes; Abort ends it early.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/web/web_request.hpp"
#include "framework/async_result.hpp"

namespace framework {

struct WebResponse {
    std::string url;
    // "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
    std::string result;
    bool isSuccess = false;
    long responseCode = 0;
    std::string error;  // empty on success
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;   // empty when the body went to a file
    std::string file;   // the target file, when the body was streamed to one
    uint64_t downloadedBytes = 0;
    uint64_t uploadedBytes = 0;

    // Case-insensitive; several headers of one name joined by ", ".
    std::string Header(const std::string& name) const;
    // The body as text: a leading UTF-8 byte-order mark removed.
    std::string Text() const;
};

using WebResponsePtr = std::shared_ptr<WebResponse>;
// Progress: the download's fraction (negative while its size is unknown).
using WebResult = ProgressResult<float, WebResponsePtr>;

class WebRequestTask : public std::enable_shared_from_this<WebRequestTask> {
public:
    WebRequestTask(std::string url, std::string method);
    ~WebRequestTask();
    WebRequestTask(const WebRequestTask&) = delete;
    WebRequestTask& operator=(const WebRequestTask&) = delete;

    // Form fields sent as application/x-www-form-urlencoded, in key order.
    static std::string EncodeForm(const std::map<std::string, std::string>& fields);

    // Before Send only (InvalidOperationException afterwards).
    void SetRequestHeader(std::string name, std::string value);
    void SetBody(std::string data, std::string contentType);
    // Streams the body to `path` (through "<path>.tmp") instead of memory.
    void DownloadToFile(std::string path);
    void SetTimeout(double seconds);
    void SetConnectTimeout(double seconds);
    void SetRedirectLimit(int limit);

    const std::string& Url() const { return request_.Url(); }
    const std::string& Method() const { return request_.Body().method; }
    double Timeout() const { return request_.Settings().timeoutSeconds; }
    double ConnectTimeout() const { return request_.Settings().connectTimeoutSeconds; }
    int RedirectLimit() const { return request_.Body().redirectLimit; }

    // Starts the request (once; InvalidOperationException again). `onDone`,
    // when given, runs on the main thread with the response before the
    // result's own callbacks.
    std::shared_ptr<WebResult> Send(std::function<void(const WebResponsePtr&)> onDone = {});
    // Ends a request in flight as "Request aborted"; its completion still runs
    // (on a later frame). No effect before Send or once done.
    void Abort();

    bool IsSent() const { return request_.IsSent(); }
    bool IsDone() const { return result_ && result_->IsDone(); }
    float UploadProgress() const { return request_.UploadProgress(); }
    float DownloadProgress() const { return request_.DownloadProgress(); }
    uint64_t UploadedBytes() const { return request_.UploadedBytes(); }
    uint64_t DownloadedBytes() const { return request_.DownloadedBytes(); }
    const std::shared_ptr<WebResult>& Result() const { return result_; }

private:
    void Complete();
    WebResponsePtr MakeResponse() const;

    engine::WebRequest request_;
    std::string file_;
    std::shared_ptr<WebResult> result_;
    std::function<void(const WebResponsePtr&)> onDone_;
    // Held from Send until the completion has run.
    std::shared_ptr<WebRequestTask> inFlight_;
};

}  // namespace framework
