#pragma once
// Where a web request puts the body it receives. The hooks run on the web I/O
// thread, one call at a time and never after the request reports done; the
// main thread only reads the finished result (Data/Text once done).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // --- web I/O thread ---
    // Asked once before any data moves; a non-empty text fails the request as
    // a data-processing error without contacting the server.
    virtual std::string PrepareError() const { return {}; }
    // The announced body size, when the source names one.
    virtual void ReceiveContentLength(uint64_t /*length*/) {}
    // HTTP only: the final response's status and headers, before its body
    // (not for redirects or interim responses). Returning false (or throwing)
    // ends the request as a data-processing error with ErrorText().
    virtual bool ReceiveResponse(long /*status*/,
                                 const std::vector<std::pair<std::string, std::string>>& /*headers*/) {
        return true;
    }
    // One chunk of the body. Returning false (or throwing) ends the request
    // as a data-processing error with ErrorText().
    virtual bool ReceiveData(const char* data, size_t size) = 0;
    // Called once when the transfer ends in any way, before the request
    // reports done; `success` only when the whole body arrived with a status
    // below 400. Returning false on success turns the request into a
    // data-processing error with ErrorText().
    virtual bool Complete(bool /*success*/) { return true; }
    virtual std::string ErrorText() const { return {}; }

    // --- any thread, once the request is done ---
    // The body held in memory, for handlers that keep one; empty otherwise.
    virtual std::string_view Data() const { return {}; }
    std::string Text() const { return std::string(Data()); }
};

// Keeps the whole body in memory (version texts, manifests).
class DownloadHandlerBuffer final : public DownloadHandler {
public:
    void ReceiveContentLength(uint64_t length) override;
    bool ReceiveData(const char* data, size_t size) override;
    bool Complete(bool success) override;
    // Empty until the transfer has ended.
    std::string_view Data() const override;

private:
    std::string body_;
    std::atomic<bool> complete_{false};
};

}  // namespace engine
