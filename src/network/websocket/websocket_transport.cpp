// The websocket transport on Boost.Beast: the only translation unit that
// includes Beast. One connection is a Session on a strand of the network
// runtime's I/O context; every step of it (resolve, connect, TLS, handshake,
// reads, writes, close) runs on that strand, so a session needs no lock of
// its own. Events cross to the main thread through WebSocketEvents.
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
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "engine/exceptions.hpp"
#include "framework/executors.hpp"
#include "network/net.hpp"
#include "network/network_runtime.hpp"
#include "network/websocket/websocket_events.hpp"

namespace Script::Network {

namespace {

namespace beast = boost::beast;
namespace ws = beast::websocket;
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

std::string Describe(const error_code& ec, bool open, double pingInterval) {
    if (ec == beast::error::timeout && open)
        return "No answer from the peer for " + std::to_string(static_cast<int>(pingInterval * 2000)) + " ms";
    if (ec == beast::error::timeout) return "The connection timed out";
    if (ec == ws::error::message_too_big) return "Message too big";
    return ec.message();
}

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

template <bool kTls>
class Session final : public WebSocketTransport, public std::enable_shared_from_this<Session<kTls>> {
    // A plain socket bound to the strand: Beast's own tcp_stream wraps its
    // executor in a type-erased one and costs several times as much per
    // message; the connect time-out is a timer of ours instead.
    using Strand = asio::strand<asio::io_context::executor_type>;
    using Socket = asio::basic_stream_socket<tcp, Strand>;
    using Next = std::conditional_t<kTls, ssl::stream<Socket>, Socket>;
    // Without permessage-deflate: not offered, and not compiled either.
    using Stream = ws::stream<Next, false>;

public:
    Session(Target target, const WebSocketOptions& options, std::shared_ptr<WebSocketEvents> events)
        : target_(std::move(target)),
          options_(options),
          events_(std::move(events)),
          strand_(asio::make_strand(NetworkRuntime::Instance().Context())),
          resolver_(strand_),
          connectTimer_(strand_),
          tls_(MakeTls()),
          stream_(MakeStream()) {}

    void Start() {
        asio::dispatch(strand_, [self = this->shared_from_this()] { self->Resolve(); });
    }

    void Send(std::string data, bool binary) override {
        buffered_.fetch_add(data.size(), std::memory_order_relaxed);
        asio::post(strand_, [self = this->shared_from_this(), data = std::move(data), binary]() mutable {
            self->outbox_.push_back({std::move(data), binary});
            if (!self->writing_) self->Write();
        });
    }

    void Close(int code, std::string reason) override {
        asio::post(strand_, [self = this->shared_from_this(), code, reason = std::move(reason)]() mutable {
            self->RequestClose(code, std::move(reason));
        });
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

    void Resolve() {
        if (done_) return;
        phase_ = Phase::Connecting;
        deadline_ = std::chrono::steady_clock::now() + Seconds(options_.connectTimeoutSeconds);
        connectTimer_.expires_at(deadline_);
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

    void OnResolve(const error_code& ec, tcp::resolver::results_type results) {
        if (ec) return Fail(ec);
        asio::async_connect(Tcp(), results, [self = this->shared_from_this()](const error_code& ec, const tcp::endpoint&) {
            self->OnConnect(ec);
        });
    }

    void OnConnect(const error_code& ec) {
        if (ec) return Fail(ec);
        error_code ignored;
        Tcp().set_option(tcp::no_delay(true), ignored);
        if constexpr (kTls) {
            auto& tls = stream_.next_layer();
            error_code parse;
            asio::ip::make_address(target_.host, parse);
            // Server name indication for names, not for address literals.
            if (parse && !SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str()))
                return Fail(error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
            tls.set_verify_callback(ssl::host_name_verification(target_.host));
            tls.async_handshake(ssl::stream_base::client,
                                [self = this->shared_from_this()](const error_code& ec) { self->Handshake(ec); });
        } else {
            Handshake({});
        }
    }

    void Handshake(const error_code& ec) {
        if (ec) return Fail(ec);
        // From here Beast keeps its own time: the rest of the connect time
        // for the handshake, then the keep-alive rules.
        ws::stream_base::timeout timeout = ws::stream_base::timeout::suggested(beast::role_type::client);
        auto left = deadline_ - std::chrono::steady_clock::now();
        timeout.handshake_timeout = std::max<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(1));
        if (options_.pingIntervalSeconds > 0) {
            timeout.idle_timeout = Seconds(options_.pingIntervalSeconds * 2);
            timeout.keep_alive_pings = true;
        } else {
            timeout.idle_timeout = ws::stream_base::none();
            timeout.keep_alive_pings = false;
        }
        stream_.set_option(timeout);
        stream_.set_option(ws::stream_base::decorator([this](ws::request_type& request) {
            for (const auto& [name, value] : options_.headers) request.set(name, value);
            if (!options_.subprotocols.empty()) {
                std::string offered;
                for (const auto& p : options_.subprotocols) offered += (offered.empty() ? "" : ", ") + p;
                request.set(beast::http::field::sec_websocket_protocol, offered);
            }
        }));
        stream_.read_message_max(options_.maxMessageSize);
        stream_.auto_fragment(false);
        stream_.async_handshake(response_, target_.hostHeader, target_.path,
                                [self = this->shared_from_this()](const error_code& ec) { self->OnHandshake(ec); });
    }

    void OnHandshake(const error_code& ec) {
        if (ec) {
            if (ec == ws::error::upgrade_declined && response_.result_int() != 0)
                return Fail(ec, "The server declined the websocket upgrade: HTTP " +
                                    std::to_string(response_.result_int()));
            return Fail(ec);
        }
        std::string chosen(response_[beast::http::field::sec_websocket_protocol]);
        const auto& offered = options_.subprotocols;
        if (!chosen.empty() && std::find(offered.begin(), offered.end(), chosen) == offered.end()) {
            Fail({}, "The server chose the sub-protocol '" + chosen + "', which was not offered");
            return;
        }
        response_ = {};
        phase_ = Phase::Open;
        connectTimer_.cancel();
        events_->Push(WebSocketEvents::Kind::Open, chosen);
        Read();
        if (closeWanted_ && !writing_) SendClose();
    }

    // Whole messages: Beast joins the fragments in inbox_.
    void Read() {
        stream_.async_read(inbox_, [self = this->shared_from_this()](const error_code& ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(const error_code& ec) {
        if (ec == ws::error::closed) return FinishWithPeerReason();
        if (ec == ws::error::message_too_big) {
            // Beast has told the peer 1009 and shut the connection.
            events_->Push(WebSocketEvents::Kind::Error,
                          "Message larger than the limit of " + std::to_string(options_.maxMessageSize) + " bytes");
            return Finish(WebSocket::kMessageTooBig, "Message too big");
        }
        // Our close takes the reading over: the close handshake's end is
        // reported by its own completion.
        if (ec == asio::error::operation_aborted && sentClose_) return;
        if (ec) return Fail(ec);
        const auto data = inbox_.cdata();
        events_->Push(stream_.got_text() ? WebSocketEvents::Kind::Text : WebSocketEvents::Kind::Binary,
                      std::string_view(static_cast<const char*>(data.data()), data.size()));
        inbox_.clear();
        Read();
    }

    void Write() {
        if (outbox_.empty() || phase_ != Phase::Open || sentClose_) {
            // Not open (yet or any more): what is queued is dropped.
            for (auto& m : outbox_) buffered_.fetch_sub(m.data.size(), std::memory_order_relaxed);
            outbox_.clear();
            writing_ = false;
            return;
        }
        writing_ = true;
        stream_.binary(outbox_.front().binary);
        stream_.async_write(asio::buffer(outbox_.front().data),
                            [self = this->shared_from_this()](const error_code& ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(const error_code& ec) {
        buffered_.fetch_sub(outbox_.front().data.size(), std::memory_order_relaxed);
        outbox_.pop_front();
        // A failed write shows up in the read as well; the read reports it.
        if (ec) {
            for (auto& m : outbox_) buffered_.fetch_sub(m.data.size(), std::memory_order_relaxed);
            outbox_.clear();
            writing_ = false;
            return;
        }
        // Messages queued before the close go out before it.
        if (!outbox_.empty()) return Write();
        writing_ = false;
        if (closeWanted_) SendClose();
    }

    void RequestClose(int code, std::string reason) {
        if (done_ || closeWanted_) return;
        closeWanted_ = true;
        closeReason_ = ws::close_reason(static_cast<ws::close_code>(code), reason);
        if (phase_ != Phase::Open) {
            // Still connecting: give up the attempt; its handlers see the
            // cancellation and end as abandoned.
            abandoned_ = true;
            error_code ignored;
            resolver_.cancel();
            Tcp().close(ignored);
            return;
        }
        if (!writing_) SendClose();
    }

    void SendClose() {
        if (sentClose_ || done_) return;
        sentClose_ = true;
        // Completes once the peer's close frame has come back (the read in
        // flight ends as aborted, or as `closed` when the peer's frame came
        // first); the close event carries the peer's code and reason.
        stream_.async_close(closeReason_, [self = this->shared_from_this()](const error_code& ec) {
            if (ec && ec != ws::error::closed) return self->Fail(ec);
            self->FinishWithPeerReason();
        });
    }

    void FinishWithPeerReason() {
        const ws::close_reason& reason = stream_.reason();
        // 1005: the peer's close frame carried no code.
        int code = reason.code == ws::close_code::none ? 1005 : static_cast<int>(reason.code);
        Finish(code, std::string(reason.reason.data(), reason.reason.size()));
    }

    void Fail(const error_code& ec, std::string text = {}) {
        if (done_) return;
        if (abandoned_ && phase_ != Phase::Open) return Finish(WebSocket::kAbnormalClosure, {});
        if (timedOut_ && phase_ == Phase::Connecting) text = "The connection timed out";
        events_->Push(WebSocketEvents::Kind::Error,
                      text.empty() ? Describe(ec, phase_ == Phase::Open, options_.pingIntervalSeconds) : text);
        Finish(WebSocket::kAbnormalClosure, {});
    }

    void Finish(int code, std::string reason) {
        if (done_) return;
        done_ = true;
        phase_ = Phase::Closed;
        error_code ignored;
        connectTimer_.cancel();
        Tcp().shutdown(tcp::socket::shutdown_both, ignored);
        Tcp().close(ignored);
        events_->Push(WebSocketEvents::Kind::Close, reason, code);
    }

    enum class Phase { Idle, Connecting, Open, Closed };

    Target target_;
    WebSocketOptions options_;
    std::shared_ptr<WebSocketEvents> events_;
    Strand strand_;
    asio::ip::basic_resolver<tcp, Strand> resolver_;
    asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Strand>
        connectTimer_;
    TlsContext tls_;
    Stream stream_;
    beast::flat_buffer inbox_;
    ws::response_type response_;
    std::deque<Outgoing> outbox_;
    std::chrono::steady_clock::time_point deadline_;
    ws::close_reason closeReason_;
    Phase phase_ = Phase::Idle;
    bool writing_ = false;
    bool closeWanted_ = false;
    bool sentClose_ = false;
    bool abandoned_ = false;
    bool timedOut_ = false;  // the connect time ran out
    bool done_ = false;
};

// OpenSSL frees the per-thread state that TLS work leaves on a pool thread
// when that thread ends, but only while OpenSSL itself is still set up. Its
// clean-up runs at exit, and the runtime's threads would be joined after it
// (the runtime was made first); an exit handler registered after OpenSSL's
// runs before it and joins them in time.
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
    if (target.tls) {
        JoinPoolBeforeOpenSslCleanup();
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
