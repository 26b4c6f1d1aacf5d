/*
 * Holds the caller's side of a web request: it gathers the URL, headers, body and settings, then
 * copies them into a Transfer that an I/O thread works on. Whether transfer_ is set decides how
 * the methods behave. While it is null the setters work and the state getters give neutral values;
 * once it is set the setters throw and the getters read the shared Transfer. The setters and
 * SendWebRequest change plain members without a lock, so they must not run at the same time on one
 * request.
 */
#include "engine/web/web_request.hpp"

#include <algorithm>
#include <mutex>

#include "engine/exceptions.hpp"
#include "engine/web/web_io_thread.hpp"
#include "engine/web/web_transfer.hpp"

namespace engine {

namespace {

// Guards g_defaults, whose string member could be torn if one thread copied it while another
// assigned it.
std::mutex g_defaults_mutex;
WebRequestSettings g_defaults;

}  // namespace

// The returned text is a string literal, so callers never free it and may keep the pointer.
const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return "Unknown";
}

// A default-constructed operation has no transfer and is never done. One from SendWebRequest
// shares ownership of the transfer, so it can still be polled after the WebRequest is destroyed.
bool WebRequestOperation::IsDone() const { return transfer_ && transfer_->IsDone(); }

float WebRequestOperation::Progress() const { return transfer_ ? transfer_->Progress() : -1.0f; }

// Settings are copied from the defaults here, so a later SetDefaultSettings does not reach
// requests that already exist.
WebRequest::WebRequest(std::string url, std::shared_ptr<DownloadHandler> handler)
    : url_(std::move(url)),
      handler_(handler ? std::move(handler) : std::make_shared<DownloadHandlerBuffer>()),
      settings_(DefaultSettings()) {}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, std::shared_ptr<DownloadHandler> handler) {
    return std::make_unique<WebRequest>(std::move(url), std::move(handler));
}

WebRequest::~WebRequest() {
    // Must come before the members are released, because the I/O thread may still be calling the
    // handler. A request that was never sent has nothing to stop, and its io_ may be null.
    if (transfer_) io_->Abort(transfer_);
}

WebRequestSettings WebRequest::DefaultSettings() {
    std::lock_guard lock(g_defaults_mutex);
    // The copy is made while the lock is held, so the caller gets a consistent snapshot.
    return g_defaults;
}

void WebRequest::SetDefaultSettings(const WebRequestSettings& settings) {
    std::lock_guard lock(g_defaults_mutex);
    g_defaults = settings;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (transfer_) throw InvalidOperationException("Request headers cannot be set after the request was sent");
    // A line break would end the header early and let the rest pass as another header, and a colon
    // in the name would move the border between name and value. Values may hold colons, so "Host"
    // with "a:80" passes while "Ho:st" is refused.
    if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        throw ArgumentException("Invalid request header '" + name + "'");
    // Appends without looking for the same name, so setting a header twice keeps both entries in
    // call order.
    headers_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetConnectTimeout(double seconds) {
    if (transfer_) throw InvalidOperationException("Time-outs cannot be changed after the request was sent");
    settings_.connectTimeoutSeconds = seconds;
}

void WebRequest::SetStallTimeout(double seconds) {
    if (transfer_) throw InvalidOperationException("Time-outs cannot be changed after the request was sent");
    settings_.stallTimeoutSeconds = seconds;
}

void WebRequest::SetMaxReceiveSpeed(int64_t bytesPerSecond) {
    if (transfer_) throw InvalidOperationException("The receive speed cannot be changed after the request was sent");
    settings_.maxReceiveBytesPerSecond = bytesPerSecond;
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    if (transfer_) throw InvalidOperationException("The download handler cannot be changed after the request was sent");
    handler_ = handler ? std::move(handler) : std::make_shared<DownloadHandlerBuffer>();
}

void WebRequest::SetTimeout(double seconds) {
    if (transfer_) throw InvalidOperationException("Time-outs cannot be changed after the request was sent");
    settings_.timeoutSeconds = seconds;
}

void WebRequest::SetCaFile(std::string path) {
    if (transfer_) throw InvalidOperationException("The CA file cannot be changed after the request was sent");
    settings_.caFile = std::move(path);
}

// Out-of-range sizes are pulled to the nearest bound instead of refused: 100 becomes 1024 and
// 1000000 becomes 524288.
void WebRequest::SetReceiveBuffer(size_t bytes) {
    if (transfer_) throw InvalidOperationException("The receive buffer cannot be changed after the request was sent");
    // curl's own bounds.
    settings_.receiveBufferBytes = std::clamp<size_t>(bytes, 1024, 512 * 1024);
}

// Accepts 1 to 16 capital letters. "PATCH" passes, while "get" and "M-SEARCH" throw and leave the
// earlier method in place.
void WebRequest::SetMethod(std::string method) {
    if (transfer_) throw InvalidOperationException("The method cannot be changed after the request was sent");
    // An HTTP token: letters only is all the methods in use need.
    if (method.empty() || method.size() > 16 ||
        method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
        throw ArgumentException("Invalid request method '" + method + "'");
    body_.method = std::move(method);
}

// Leaves the method alone, so a caller who wants a POST must also call SetMethod. Empty data still
// counts as a body, since `present` is what marks one. The content type is checked first, so a
// throw leaves the old body whole.
void WebRequest::SetUploadData(std::string data, std::string contentType) {
    if (transfer_) throw InvalidOperationException("The body cannot be changed after the request was sent");
    if (contentType.find_first_of("\r\n") != std::string::npos)
        throw ArgumentException("Invalid content type '" + contentType + "'");
    body_.present = true;
    body_.data = std::move(data);
    body_.contentType = std::move(contentType);
}

void WebRequest::SetRedirectLimit(int limit) {
    if (transfer_) throw InvalidOperationException("The redirect limit cannot be changed after the request was sent");
    // Zero is valid and means that no redirect is followed.
    if (limit < 0) throw ArgumentOutOfRangeException("The redirect limit cannot be negative");
    body_.redirectLimit = limit;
}

void WebRequest::SetCompletionCallback(std::function<void()> callback) {
    if (transfer_) throw InvalidOperationException("The completion callback cannot be set after the request was sent");
    onDone_ = std::move(callback);
}

// io_ is set before transfer_, so a non-null transfer_ guarantees a usable io_ for Abort and the
// destructor. transfer_ is in turn set before Start, because the completion callback may run
// before Start returns.
WebRequestOperation WebRequest::SendWebRequest() {
    if (transfer_) throw InvalidOperationException("The request has already been sent");
    io_ = web::IoThread::Shared();
    // The strings, lists and callback are copied, which leaves Body and Settings readable after
    // sending but holds the upload data twice. The handler is shared, so the I/O thread fills the
    // same object that Data and Text read.
    transfer_ = std::make_shared<web::Transfer>(url_, handler_, settings_, headers_, body_, onDone_);
    io_->Start(transfer_);
    return WebRequestOperation(transfer_);
}

void WebRequest::Abort() {
    if (transfer_) io_->Abort(transfer_);
}

bool WebRequest::IsDone() const { return transfer_ && transfer_->IsDone(); }

// Finish stores the result just before the done flag, so this can briefly give a final outcome
// while IsDone is still false. Check IsDone before reading the handler's data.
WebRequestResult WebRequest::Result() const {
    return transfer_ ? transfer_->result.load(std::memory_order_acquire) : WebRequestResult::InProgress;
}

std::string WebRequest::Error() const { return transfer_ ? transfer_->Error() : std::string(); }

uint64_t WebRequest::DownloadedBytes() const {
    return transfer_ ? transfer_->received.load(std::memory_order_acquire) : 0;
}

float WebRequest::DownloadProgress() const { return transfer_ ? transfer_->Progress() : -1.0f; }

uint64_t WebRequest::UploadedBytes() const {
    return transfer_ ? transfer_->uploaded.load(std::memory_order_acquire) : 0;
}

float WebRequest::UploadProgress() const { return transfer_ ? transfer_->UploadProgress() : -1.0f; }

std::vector<std::pair<std::string, std::string>> WebRequest::GetResponseHeaders() const {
    return transfer_ ? transfer_->ResponseHeaders() : std::vector<std::pair<std::string, std::string>>{};
}

long WebRequest::ResponseCode() const {
    return transfer_ ? transfer_->responseCode.load(std::memory_order_acquire) : 0;
}

// An empty string can mean not sent, header absent, or header present with an empty value.
std::string WebRequest::GetResponseHeader(const std::string& name) const {
    return transfer_ ? transfer_->ResponseHeader(name) : std::string();
}

}  // namespace engine
