/*
 * Wraps one HTTP request from set-up to a finished response. The setters forward to the engine
 * request, and Send then registers a completion callback, starts the request and runs a routine
 * that refreshes the progress once per frame. The callback only posts Complete to the main thread,
 * where the response is built, the caller's callback runs and the result is published, in that
 * order. From Send until Complete the task owns itself through inFlight_, while the callback and
 * the routine hold weak references.
 */
#include "framework/web/web_request_task.hpp"

#include <strings.h>

#include "engine/exceptions.hpp"
#include "framework/executors.hpp"
#include "framework/routine.hpp"
#include "framework/web/download_file_handler.hpp"

namespace framework {

// An absent header and one with an empty value both return an empty string. The separator depends
// on `found` rather than on `out` being empty, so the values "" and "b" give ", b" and no entry is
// lost.
std::string WebResponse::Header(const std::string& name) const {
    std::string out;
    bool found = false;
    for (const auto& [key, value] : headers) {
        if (::strcasecmp(key.c_str(), name.c_str()) != 0) continue;
        if (found) out += ", ";
        out += value;
        found = true;
    }
    return out;
}

std::string WebResponse::Text() const {
    // With position 0, rfind can match at the start only, so a long body is not searched through.
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) return body.substr(3);
    return body;
}

namespace {

// Script requests mostly get short answers; a body to a file gets the
// engine's large buffer back (DownloadToFile).
constexpr size_t kMemoryReceiveBuffer = 16 * 1024;

}  // namespace

WebRequestTask::WebRequestTask(std::string url, std::string method) : request_(std::move(url)) {
    request_.SetMethod(std::move(method));
    request_.SetReceiveBuffer(kMemoryReceiveBuffer);
}

WebRequestTask::~WebRequestTask() = default;

std::string WebRequestTask::EncodeForm(const std::map<std::string, std::string>& fields) {
    static const char kHex[] = "0123456789ABCDEF";
    auto append = [](std::string& out, const std::string& text) {
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '*') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                // `c` is unsigned, so a byte above 0x7F still gives two indexes from 0 to 15: the
                // UTF-8 bytes C3 A9 become "%C3%A9".
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [key, value] : fields) {
        // Each pair adds at least its '=', so `out` is empty before the first pair only, even when
        // that pair has an empty key.
        if (!out.empty()) out += '&';
        append(out, key);
        out += '=';
        append(out, value);
    }
    return out;
}

void WebRequestTask::SetRequestHeader(std::string name, std::string value) {
    request_.SetRequestHeader(std::move(name), std::move(value));
}

void WebRequestTask::SetBody(std::string data, std::string contentType) {
    request_.SetUploadData(std::move(data), std::move(contentType));
}

// The handler is created here, not in Send, so a stale ".tmp" is deleted and a new one opened at
// once. A failure to open it does not throw here; the handler keeps the reason for the request.
// `path` is copied into the handler first because the last line moves it away.
void WebRequestTask::DownloadToFile(std::string path) {
    if (path.empty()) throw engine::ArgumentException("The download file path is empty");
    request_.SetDownloadHandler(std::make_shared<DownloadFileHandler>(path));
    request_.SetReceiveBuffer(engine::WebRequest::DefaultSettings().receiveBufferBytes);
    file_ = std::move(path);
}

void WebRequestTask::SetTimeout(double seconds) { request_.SetTimeout(seconds); }
void WebRequestTask::SetConnectTimeout(double seconds) { request_.SetConnectTimeout(seconds); }
void WebRequestTask::SetRedirectLimit(int limit) { request_.SetRedirectLimit(limit); }

std::shared_ptr<WebResult> WebRequestTask::Send(std::function<void(const WebResponsePtr&)> onDone) {
    if (request_.IsSent()) throw engine::InvalidOperationException("The request has already been sent");
    // Checked before any member changes: shared_from_this below needs an owning shared_ptr.
    std::weak_ptr<WebRequestTask> weak = weak_from_this();
    if (weak.expired()) throw engine::InvalidOperationException("WebRequestTask must be owned by a std::shared_ptr");
    // Completion goes through the main-thread queue even when the request
    // ends on the calling thread, so a callback never runs inside Send.
    request_.SetCompletionCallback([weak] {
        Executors::PostToMainThread([weak] {
            if (auto self = weak.lock()) self->Complete();
        });
    });
    // The completion may be posted before SendWebRequest returns, so everything Complete uses must
    // be in place before that call.
    result_ = MakeProgressResult<float, WebResponsePtr>();
    onDone_ = std::move(onDone);
    inFlight_ = shared_from_this();
    request_.SendWebRequest();
    // Progress once per frame while the request runs; the routine ends at
    // completion (it holds the result only, not the task).
    RoutineRunner::Instance().Start([](std::shared_ptr<WebResult> result, std::weak_ptr<WebRequestTask> task) -> Routine {
        // The result and the task come in as parameters, not captures: a coroutine keeps its
        // parameters in its own frame, while captures would die with the temporary lambda at the
        // first suspension.
        while (!result->IsDone()) {
            if (auto self = task.lock()) result->UpdateProgress(self->DownloadProgress());
            co_await NextFrame{};
        }
    }(result_, weak));
    return result_;
}

void WebRequestTask::Abort() {
    if (request_.IsSent() && !request_.IsDone()) request_.Abort();
}

WebResponsePtr WebRequestTask::MakeResponse() const {
    auto response = std::make_shared<WebResponse>();
    response->url = request_.Url();
    response->result = engine::WebRequestResultName(request_.Result());
    response->isSuccess = request_.Result() == engine::WebRequestResult::Success;
    response->responseCode = request_.ResponseCode();
    response->error = request_.Error();
    response->headers = request_.GetResponseHeaders();
    if (file_.empty()) response->body = std::string(request_.Data());
    // Set on failure too, so the name alone does not prove that the file was written; isSuccess
    // tells.
    response->file = file_;
    response->downloadedBytes = request_.DownloadedBytes();
    response->uploadedBytes = request_.UploadedBytes();
    return response;
}

void WebRequestTask::Complete() {
    // Released however the callbacks end.
    std::shared_ptr<WebRequestTask> hold = std::move(inFlight_);
    WebResponsePtr response = MakeResponse();
    // Moved out of the member so that whatever the callback captured is released when this method
    // ends. A callback holding its own task would otherwise keep it alive for good.
    auto onDone = std::move(onDone_);
    std::exception_ptr error;
    if (onDone) {
        try {
            onDone(response);
        } catch (...) {
            // Kept for later instead of leaving at once; otherwise the result would never be set
            // and its waiters would hang.
            error = std::current_exception();
        }
    }
    // Success always ends at 1, even if the size was unknown and the fraction negative until now;
    // a failure keeps the fraction it reached. This must come before SetResult, which takes
    // `response` away.
    result_->UpdateProgress(response->isSuccess ? 1.0f : DownloadProgress());
    result_->SetResult(std::move(response));
    // A callback's error belongs to the frame that ran it, after the result
    // was published.
    if (error) std::rethrow_exception(error);
}

}  // namespace framework
