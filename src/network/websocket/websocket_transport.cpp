// The websocket transport: the only translation unit that includes Beast,
// whose HTTP layer writes the upgrade request and parses the answer. The
// frames after it are ours (websocket_frames.hpp): a read takes whatever the
// socket holds, up to 64 KiB, and every message in it crosses to the main
// thread in one hand-over. One connection is a Session on a strand of the
// network runtime's I/O context; every step of it (resolve, connect, TLS,
// handshake, reads, writes, close) runs on that strand, so a session needs
// no lock of its own. Events cross to the main thread through
// WebSocketEvents.
#include "network/websocket/websocket_transport.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <strings.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "engine/exceptions.hpp"
#include "framework/executors.hpp"
#include "network/net.hpp"
#include "network/network_runtime.hpp"
#include "network/websocket/websocket_events.hpp"
#include "network/websocket/websocket_frames.hpp"
#include "network/websocket/websocket_handshake.hpp"

namespace Script::Network {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct Target {
    bool tls = false;
    std::string host;  // without brackets
    std::string port;
    std::string hostHeader;
    std::string path;  // with the query
};

Target ParseUrl(const std::string& url) {
    Target t;
    std::string rest;
    auto starts = [&](const char* scheme) { return ::strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
    if (starts("wss://")) {
        t.tls = true;
        rest = url.substr(6);
    } else if (starts("ws://")) {
        rest = url.substr(5);
    } else {
        throw engine::ArgumentException("A websocket address starts with ws:// or wss://: " + url);
    }
    size_t slash = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, slash);
    t.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (size_t hash = t.path.find('#'); hash != std::string::npos) t.path.erase(hash);
    if (t.path.empty() || t.path[0] != '/') t.path.insert(0, "/");
    if (authority.find('@') != std::string::npos)
        throw engine::ArgumentException("A websocket address cannot carry a user name: " + url);
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) throw engine::ArgumentException("Invalid websocket address: " + url);
        t.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') throw engine::ArgumentException("Invalid websocket address: " + url);
            port = authority.substr(close + 2);
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string::npos) {
        t.host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    } else {
        t.host = authority;
    }
    if (t.host.empty()) throw engine::ArgumentException("A websocket address needs a host: " + url);
    const std::string defaultPort = t.tls ? "443" : "80";
    if (port.empty()) port = defaultPort;
    if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 || std::stoi(port) > 65535 ||
        std::stoi(port) == 0)
        throw engine::ArgumentException("Invalid websocket port: " + url);
    t.port = port;
    const bool v6 = t.host.find(':') != std::string::npos;
    t.hostHeader = v6 ? "[" + t.host + "]" : t.host;
    if (port != defaultPort) t.hostHeader += ":" + port;
    return t;
}

std::string Millis(double seconds) { return std::to_string(static_cast<long>(seconds * 1000 + 0.5)) + " ms"; }

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

template <bool kTls>
class Session final : public WebSocketTransport,
                      private WsFrameReader::Sink,
                      public std::enable_shared_from_this<Session<kTls>> {
    // A plain socket bound to the strand, so every completion runs on it.
    using Strand = asio::strand<asio::io_context::executor_type>;
    using Socket = asio::basic_stream_socket<tcp, Strand>;
    using Stream = std::conditional_t<kTls, ssl::stream<Socket>, Socket>;
    using Timer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Strand>;
    // One read takes whatever the socket holds up to this much, and every
    // frame in it is parsed before the next read starts.
    static constexpr size_t kReadSize = 64 * 1024;
    // Messages queued faster than they go out are framed and written in
    // pieces of about this size, not all at once.
    static constexpr size_t kWriteChunk = 256 * 1024;

public:
    Session(Target target, const WebSocketOptions& options, std::shared_ptr<WebSocketEvents> events)
        : target_(std::move(target)),
          options_(options),
          events_(std::move(events)),
          strand_(asio::make_strand(NetworkRuntime::Instance().Context())),
          resolver_(strand_),
          connectTimer_(strand_),
          keepAliveTimer_(strand_),
          closeTimer_(strand_),
          tls_(MakeTls()),
          stream_(MakeStream()),
          reader_(options.maxMessageSize) {}

    void Start() {
        asio::dispatch(strand_, [self = this->shared_from_this()] { self->Resolve(); });
    }

    void Send(std::string data, bool binary) override {
        buffered_.fetch_add(data.size(), std::memory_order_relaxed);
        asio::post(strand_, [self = this->shared_from_this(), data = std::move(data), binary]() mutable {
            if (self->phase_ != Phase::Open || self->closeQueued_) {
                self->buffered_.fetch_sub(data.size(), std::memory_order_relaxed);
                return;
            }
            self->outbox_.push_back({std::move(data), binary});
            self->Flush();
        });
    }

    void Close(int code, std::string reason) override {
        asio::post(strand_, [self = this->shared_from_this(), code, reason = std::move(reason)]() mutable {
            self->RequestClose(code, std::move(reason));
        });
    }

    void Drop() override {
        asio::post(strand_, [self = this->shared_from_this()] { self->Finish(WebSocket::kGoingAway, {}); });
    }

private:
    struct Outgoing {
        std::string data;
        bool binary;
    };

    // Plain sessions make no TLS context at all.
    struct NoTls {};
    using TlsContext = std::conditional_t<kTls, ssl::context, NoTls>;
    static TlsContext MakeTls() {
        if constexpr (kTls)
            return ssl::context(ssl::context::tls_client);
        else
            return {};
    }

    Stream MakeStream() {
        if constexpr (kTls) {
            // Certificate and host-name checks are always on; a CA file adds
            // to the system's store, it does not replace it.
            tls_.set_verify_mode(ssl::verify_peer);
            tls_.set_default_verify_paths();
            if (!options_.caFile.empty()) tls_.load_verify_file(options_.caFile);
            return Stream(strand_, tls_);
        } else {
            return Stream(strand_);
        }
    }

    Socket& Tcp() { return beast::get_lowest_layer(stream_); }

    // --- Connecting: lookup, TCP, TLS, the HTTP upgrade ---

    void Resolve() {
        if (done_) return;
        phase_ = Phase::Connecting;
        connectTimer_.expires_after(Seconds(options_.connectTimeoutSeconds));
        connectTimer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
            if (ec || self->phase_ != Phase::Connecting) return;
            self->timedOut_ = true;
            error_code ignored;
            self->resolver_.cancel();
            self->Tcp().close(ignored);
        });
        resolver_.async_resolve(target_.host, target_.port,
                                [self = this->shared_from_this()](const error_code& ec, tcp::resolver::results_type r) {
                                    self->OnResolve(ec, std::move(r));
                                });
    }

    // A step of connecting that failed, or that completed when the attempt
    // was already given up (abandoned or timed out: the cancel came too late
    // to stop it) ends the attempt.
    bool Ended(const error_code& ec) {
        if (!ec && !abandoned_ && !timedOut_) return false;
        Fail(ec);
        return true;
    }

    void OnResolve(const error_code& ec, tcp::resolver::results_type results) {
        if (Ended(ec)) return;
        asio::async_connect(Tcp(), results, [self = this->shared_from_this()](const error_code& ec, const tcp::endpoint&) {
            self->OnConnect(ec);
        });
    }

    void OnConnect(const error_code& ec) {
        if (Ended(ec)) return;
        error_code ignored;
        Tcp().set_option(tcp::no_delay(true), ignored);
        if constexpr (kTls) {
            error_code parse;
            asio::ip::make_address(target_.host, parse);
            // Server name indication for names, not for address literals.
            if (parse && !SSL_set_tlsext_host_name(stream_.native_handle(), target_.host.c_str()))
                return Fail(error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
            stream_.set_verify_callback(ssl::host_name_verification(target_.host));
            stream_.async_handshake(ssl::stream_base::client,
                                    [self = this->shared_from_this()](const error_code& ec) { self->Upgrade(ec); });
        } else {
            Upgrade({});
        }
    }

    void Upgrade(const error_code& ec) {
        if (Ended(ec)) return;
        key_ = WsMakeKey();
        request_.method(http::verb::get);
        request_.target(target_.path);
        request_.version(11);
        request_.set(http::field::host, target_.hostHeader);
        for (const auto& [name, value] : options_.headers) request_.set(name, value);
        // Set last: a script's header cannot break the handshake itself.
        request_.set(http::field::upgrade, "websocket");
        request_.set(http::field::connection, "Upgrade");
        request_.set(http::field::sec_websocket_key, key_);
        request_.set(http::field::sec_websocket_version, "13");
        if (!options_.subprotocols.empty()) {
            std::string offered;
            for (const auto& p : options_.subprotocols) offered += (offered.empty() ? "" : ", ") + p;
            request_.set(http::field::sec_websocket_protocol, offered);
        }
        http::async_write(stream_, request_,
                          [self = this->shared_from_this()](const error_code& ec, size_t) { self->OnRequestSent(ec); });
    }

    void OnRequestSent(const error_code& ec) {
        if (Ended(ec)) return;
        request_ = {};
        parser_.emplace();
        // The answer's header only: what follows it in the buffer is frames.
        http::async_read_header(stream_, handshakeBuffer_, *parser_,
                                [self = this->shared_from_this()](const error_code& ec, size_t) { self->OnAnswer(ec); });
    }

    void OnAnswer(const error_code& ec) {
        if (Ended(ec)) return;
        const auto& answer = parser_->get();
        if (answer.result_int() != 101)
            return Fail({}, "The server declined the websocket upgrade: HTTP " + std::to_string(answer.result_int()));
        auto field = [&](http::field f) {
            const auto v = answer[f];
            return std::string_view(v.data(), v.size());
        };
        if (!WsHeaderHasToken(field(http::field::upgrade), "websocket") ||
            !WsHeaderHasToken(field(http::field::connection), "upgrade"))
            return Fail({}, "The server's upgrade answer is not a websocket upgrade");
        if (field(http::field::sec_websocket_accept) != WsAcceptFor(key_))
            return Fail({}, "The server's upgrade answer carries a wrong Sec-WebSocket-Accept");
        if (!answer[http::field::sec_websocket_extensions].empty())
            return Fail({}, "The server chose an extension, but none was offered");
        std::string chosen(field(http::field::sec_websocket_protocol));
        const auto& offered = options_.subprotocols;
        if (!chosen.empty() && std::find(offered.begin(), offered.end(), chosen) == offered.end())
            return Fail({}, "The server chose the sub-protocol '" + chosen + "', which was not offered");
        parser_.reset();
        phase_ = Phase::Open;
        connectTimer_.cancel();
        events_->Push(WebSocketEvents::Kind::Open, chosen);
        readBuffer_.reset(new char[kReadSize]);
        if (options_.pingIntervalSeconds > 0) {
            lastHeard_ = std::chrono::steady_clock::now();
            ArmKeepAlive();
        }
        // Frames that came in with the answer.
        const auto early = handshakeBuffer_.cdata();
        if (early.size()) Consume(static_cast<const char*>(early.data()), early.size());
        handshakeBuffer_ = {};
        if (!done_ && !reader_.Stopped()) Read();
    }

    // --- Reading ---

    void Read() {
        stream_.async_read_some(asio::buffer(readBuffer_.get(), kReadSize),
                                [self = this->shared_from_this()](const error_code& ec, size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(const error_code& ec, size_t n) {
        if (done_) return;
        if (ec) {
            if (failing_) return Finish(finishCode_, finishReason_);
            bool truncated = ec == asio::error::eof;
            if constexpr (kTls) truncated = truncated || ec == ssl::error::stream_truncated;
            if (truncated) return Fail({}, "The peer closed the connection without a close frame");
            return Fail(ec);
        }
        if (options_.pingIntervalSeconds > 0) {
            lastHeard_ = std::chrono::steady_clock::now();
            pinged_ = false;
        }
        Consume(readBuffer_.get(), n);
        if (!done_ && !reader_.Stopped()) Read();
    }

    // Every frame of one read; the messages cross to the main thread in one
    // hand-over, before whatever the read ends with (a close or a fault).
    void Consume(const char* data, size_t n) {
        reader_.Feed(data, n, *this);
        events_->Push(incoming_);
        if (reader_.GetFailure() != WsFrameReader::Failure::None) return FailFrames();
        if (!peerClosed_) return;
        if (closeSent_) return Finish(peerCode_, peerReason_);
        // The peer closes first: queued messages are dropped, the close
        // is answered with its code, and the session ends once it is out.
        DropOutbox();
        if (!closeQueued_) {
            closeQueued_ = true;
            closePayload_ = WsClosePayload(peerCode_, {});
            StartCloseTimer();
        }
        Flush();
    }

    void OnMessage(std::string_view data, bool binary) override {
        // Once our close frame is on its way the scripts have let go.
        if (closeQueued_) return;
        incoming_.Add(binary ? WebSocketEvents::Kind::Binary : WebSocketEvents::Kind::Text, data);
    }

    void OnPing(std::string_view payload) override {
        if (closeQueued_) return;  // nothing may follow our close frame
        AppendWsFrame(control_, WsOpcode::Pong, payload, masks_.Next());
        Flush();
    }

    void OnCloseFrame(int code, std::string_view reason) override {
        peerClosed_ = true;
        peerCode_ = code;
        peerReason_.assign(reason);
    }

    // A fault in the peer's frames: an error event, the peer is told with
    // the matching close code, and the connection ends.
    void FailFrames() {
        failing_ = true;
        const int code = reader_.FailureCode();
        const bool tooBig = code == WebSocket::kMessageTooBig;
        finishCode_ = tooBig ? WebSocket::kMessageTooBig : WebSocket::kAbnormalClosure;
        finishReason_ = tooBig ? "Message too big" : "";
        events_->Push(WebSocketEvents::Kind::Error, reader_.FailureText());
        DropOutbox();
        if (closeSent_) return Finish(finishCode_, finishReason_);
        if (!closeQueued_) {
            closeQueued_ = true;
            closePayload_ = WsClosePayload(code, finishReason_);
            StartCloseTimer();
        }
        Flush();
    }

    // --- Writing ---

    // Everything queued goes out in one write: pongs first, then messages in
    // order, then the close frame once no message is left before it.
    void Flush() {
        if (writing_ || done_ || phase_ != Phase::Open || closeSent_) return;
        wire_.clear();
        wire_.swap(control_);
        wireData_ = 0;
        while (!outbox_.empty() && wire_.size() < kWriteChunk) {
            Outgoing& m = outbox_.front();
            AppendWsFrame(wire_, m.binary ? WsOpcode::Binary : WsOpcode::Text, m.data, masks_.Next());
            wireData_ += m.data.size();
            outbox_.pop_front();
        }
        if (closeQueued_ && outbox_.empty()) {
            AppendWsFrame(wire_, WsOpcode::Close, closePayload_, masks_.Next());
            closeInWire_ = true;
        }
        if (wire_.empty()) return;
        writing_ = true;
        asio::async_write(stream_, asio::buffer(wire_),
                          [self = this->shared_from_this()](const error_code& ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(const error_code& ec) {
        writing_ = false;
        buffered_.fetch_sub(wireData_, std::memory_order_relaxed);
        wireData_ = 0;
        if (done_) return;
        if (ec) {
            DropOutbox();
            // Nothing reads any more to report the broken connection.
            if (failing_) return Finish(finishCode_, finishReason_);
            if (peerClosed_) return Finish(peerCode_, peerReason_);
            return;  // the read in flight fails as well and reports it
        }
        if (closeInWire_) closeSent_ = true;
        if (closeSent_ && failing_) return Finish(finishCode_, finishReason_);
        if (closeSent_ && peerClosed_) return Finish(peerCode_, peerReason_);
        Flush();
    }

    void DropOutbox() {
        for (auto& m : outbox_) buffered_.fetch_sub(m.data.size(), std::memory_order_relaxed);
        outbox_.clear();
    }

    // --- Closing ---

    void RequestClose(int code, std::string reason) {
        if (done_ || closeQueued_) return;
        if (phase_ != Phase::Open) {
            // Still connecting: give up the attempt; its handlers see the
            // cancellation and end as abandoned.
            abandoned_ = true;
            error_code ignored;
            resolver_.cancel();
            Tcp().close(ignored);
            return;
        }
        closeQueued_ = true;
        closePayload_ = WsClosePayload(code, reason);
        StartCloseTimer();
        Flush();
    }

    // The closing handshake gets as long as the opening one.
    void StartCloseTimer() {
        closeTimer_.expires_after(Seconds(options_.connectTimeoutSeconds));
        closeTimer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
            if (ec || self->done_) return;
            if (self->failing_) return self->Finish(self->finishCode_, self->finishReason_);
            self->events_->Push(WebSocketEvents::Kind::Error,
                                "The peer did not answer the close within " + Millis(self->options_.connectTimeoutSeconds));
            self->Finish(WebSocket::kAbnormalClosure, {});
        });
    }

    // --- Keep-alive ---

    // A ping once nothing was heard for the interval; given up once nothing
    // was heard for twice as long.
    void ArmKeepAlive() {
        const auto interval = Seconds(options_.pingIntervalSeconds);
        keepAliveTimer_.expires_at(lastHeard_ + (pinged_ ? 2 * interval : interval));
        keepAliveTimer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
            if (ec || self->done_) return;
            self->OnKeepAlive();
        });
    }

    void OnKeepAlive() {
        const auto interval = Seconds(options_.pingIntervalSeconds);
        const auto silent = std::chrono::steady_clock::now() - lastHeard_;
        if (silent >= 2 * interval) {
            if (failing_) return Finish(finishCode_, finishReason_);
            events_->Push(WebSocketEvents::Kind::Error,
                          "No answer from the peer for " + Millis(options_.pingIntervalSeconds * 2));
            return Finish(WebSocket::kAbnormalClosure, {});
        }
        if (silent >= interval && !pinged_ && !closeQueued_) {
            pinged_ = true;
            AppendWsFrame(control_, WsOpcode::Ping, {}, masks_.Next());
            Flush();
        }
        ArmKeepAlive();
    }

    // --- Ending ---

    void Fail(const error_code& ec, std::string text = {}) {
        if (done_) return;
        if (failing_) return Finish(finishCode_, finishReason_);
        if (abandoned_ && phase_ != Phase::Open) return Finish(WebSocket::kAbnormalClosure, {});
        if (timedOut_ && phase_ == Phase::Connecting) text = "The connection timed out";
        events_->Push(WebSocketEvents::Kind::Error, text.empty() ? ec.message() : text);
        Finish(WebSocket::kAbnormalClosure, {});
    }

    void Finish(int code, std::string reason) {
        if (done_) return;
        done_ = true;
        phase_ = Phase::Closed;
        error_code ignored;
        connectTimer_.cancel();
        keepAliveTimer_.cancel();
        closeTimer_.cancel();
        resolver_.cancel();
        Tcp().shutdown(tcp::socket::shutdown_both, ignored);
        Tcp().close(ignored);
        DropOutbox();
        events_->Push(WebSocketEvents::Kind::Close, reason, code);
    }

    enum class Phase { Idle, Connecting, Open, Closed };

    Target target_;
    WebSocketOptions options_;
    std::shared_ptr<WebSocketEvents> events_;
    Strand strand_;
    asio::ip::basic_resolver<tcp, Strand> resolver_;
    Timer connectTimer_;
    Timer keepAliveTimer_;
    Timer closeTimer_;
    TlsContext tls_;
    Stream stream_;
    // The opening handshake.
    std::string key_;
    http::request<http::empty_body> request_;
    std::optional<http::response_parser<http::empty_body>> parser_;
    beast::flat_buffer handshakeBuffer_;
    // Reading.
    std::unique_ptr<char[]> readBuffer_;
    WsFrameReader reader_;
    WebSocketEvents::Batch incoming_;
    std::chrono::steady_clock::time_point lastHeard_;
    bool pinged_ = false;
    // Writing.
    WsMaskSource masks_;
    std::deque<Outgoing> outbox_;
    std::string control_;  // framed pongs and pings waiting for the next write
    std::string wire_;     // the bytes of the write in flight
    size_t wireData_ = 0;  // message bytes among them
    bool writing_ = false;
    // Closing.
    std::string closePayload_;
    bool closeQueued_ = false;
    bool closeInWire_ = false;
    bool closeSent_ = false;
    bool peerClosed_ = false;
    int peerCode_ = 1005;
    std::string peerReason_;
    bool failing_ = false;  // a fault in the peer's frames: ending
    int finishCode_ = WebSocket::kAbnormalClosure;
    std::string finishReason_;
    Phase phase_ = Phase::Idle;
    bool abandoned_ = false;
    bool timedOut_ = false;  // the connect time ran out
    bool done_ = false;
};

// OpenSSL frees the per-thread state that its work (TLS, the random
// generator) leaves on a pool thread when that thread ends, but only while
// OpenSSL itself is still set up. Its clean-up runs at exit, and the
// runtime's threads would be joined after it (the runtime was made first); an
// exit handler registered after OpenSSL's runs before it and joins them in
// time.
void JoinPoolBeforeOpenSslCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        NetworkRuntime::Instance();  // made before the handler is registered, so destroyed after it ran
        OPENSSL_init_ssl(0, nullptr);
        std::atexit([] { NetworkRuntime::Instance().Shutdown(); });
    });
}

}  // namespace

std::shared_ptr<WebSocketTransport> WebSocketTransport::Open(const std::string& url, const WebSocketOptions& options,
                                                             std::weak_ptr<WebSocket> owner) {
    Target target = ParseUrl(url);
    auto events = std::make_shared<WebSocketEvents>(std::move(owner));
    // Plain sessions use OpenSSL too: its generator makes the keys and masks.
    JoinPoolBeforeOpenSslCleanup();
    if (target.tls) {
        std::shared_ptr<Session<true>> session;
        try {
            session = std::make_shared<Session<true>>(std::move(target), options, std::move(events));
        } catch (const boost::system::system_error& e) {
            throw engine::IOException("Cannot set up TLS (CA file '" + options.caFile + "'): " + e.code().message());
        }
        session->Start();
        return session;
    }
    auto session = std::make_shared<Session<false>>(std::move(target), options, std::move(events));
    session->Start();
    return session;
}

}  // namespace Script::Network
