#pragma once
// The websocket wire format (frames as a client reads and writes them), free
// of sockets and threads: a reader that takes bytes as they arrive, in any
// split, and reports whole messages and control frames; a writer that frames
// and masks a client's messages.
//
// The reader parses every frame a read brought in one pass, so a read of many
// small messages costs one call, not one per message. A message that arrives
// in one unfragmented frame wholly inside the bytes given is handed over as a
// view into them, without a copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Script::Network {

enum class WsOpcode : unsigned char { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Checks UTF-8 fed in pieces of any split (a character may straddle two).
class Utf8Validator {
public:
    // False once the bytes so far cannot be valid UTF-8.
    bool Feed(const char* data, size_t size);
    // Valid and not inside a character.
    bool Complete() const { return need_ == 0 && !failed_; }
    void Reset() { need_ = 0, lo_ = 0x80, hi_ = 0xBF, failed_ = false; }

private:
    unsigned need_ = 0;           // continuation bytes still expected
    unsigned char lo_ = 0x80;     // bounds of the next continuation byte
    unsigned char hi_ = 0xBF;
    bool failed_ = false;
};

class WsFrameReader {
public:
    // What the frames carried, in order. Views are valid only during the call.
    class Sink {
    public:
        virtual void OnMessage(std::string_view data, bool binary) = 0;
        virtual void OnPing(std::string_view payload) = 0;
        // The peer's close frame: `code` 1005 when it carried none.
        virtual void OnCloseFrame(int code, std::string_view reason) = 0;

    protected:
        ~Sink() = default;
    };

    enum class Failure { None, Protocol, BadUtf8, TooBig };

    explicit WsFrameReader(size_t maxMessageSize) : maxMessage_(maxMessageSize) {}

    // Parses `data`. Stops at the peer's close frame (the bytes after it are
    // ignored) or at the first fault; either way nothing more is read.
    void Feed(const char* data, size_t size, Sink& sink);

    bool Stopped() const { return closed_ || failure_ != Failure::None; }
    Failure GetFailure() const { return failure_; }
    // What went wrong, for the error event.
    const std::string& FailureText() const { return failureText_; }
    // The close code to answer a fault with: 1002, 1007 or 1009.
    int FailureCode() const;

private:
    bool Fail(Failure failure, std::string text);
    // Validates the header in header_; false (and failed) for a bad frame.
    bool BeginFrame();
    bool ParseHeaderLength(size_t& headerSize) const;
    void EndFrame(Sink& sink);
    bool TakePayload(const char* data, size_t size);

    const size_t maxMessage_;
    unsigned char header_[14];
    size_t headerHave_ = 0;
    // The frame being read.
    bool fin_ = false;
    WsOpcode opcode_ = WsOpcode::Continuation;
    uint64_t remaining_ = 0;
    bool inFrame_ = false;
    // The message being joined from fragments (or from a frame split
    // across reads), and a control frame's payload.
    bool inMessage_ = false;
    bool messageBinary_ = false;
    std::string message_;
    std::string control_;
    Utf8Validator utf8_;
    bool closed_ = false;
    Failure failure_ = Failure::None;
    std::string failureText_;
};

// Appends one final, masked frame (a client's frames are always masked).
void AppendWsFrame(std::string& out, WsOpcode opcode, std::string_view payload, uint32_t maskKey);
// A close frame's payload: the code, then the reason; empty for 1005.
std::string WsClosePayload(int code, std::string_view reason);
// True for a code a peer may put in a close frame.
bool IsValidWsCloseCode(int code);

}  // namespace Script::Network
