#include "network/socket_client.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <system_error>
#include <vector>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/executors.hpp"
#include "network/host_lookup.hpp"
#include "network/line_decoder.hpp"
#include "network/net.hpp"
#include "network/network_runtime.hpp"
#include "network/timed_send.hpp"

namespace Script::Network {

using asio::ip::tcp;

namespace {

constexpr char kSplit = '\n';
constexpr char kCloseLog[] = "Close SocketClient ";

void SetTimeout(tcp::socket& socket, int option, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(socket.native_handle(), SOL_SOCKET, option, &tv, sizeof tv) != 0) {
        throw std::system_error(errno, std::system_category(), "setsockopt");
    }
}

void OpenSocket(tcp::socket& socket, const tcp& protocol) {
    socket.open(protocol);
    // These bound any blocking call on the descriptor; SendMessage also waits
    // no longer than SEND_TIMEOUT_MS on its own, since the descriptor is
    // non-blocking for the pool's reads.
    SetTimeout(socket, SO_SNDTIMEO, SocketClient::SEND_TIMEOUT_MS);
    SetTimeout(socket, SO_RCVTIMEO, SocketClient::SEND_TIMEOUT_MS);
    socket.set_option(tcp::no_delay(true));
}

}  // namespace

// One connection attempt and, when it succeeds, its connection. Guarded by the
// stream's lock, except that SendMessage writes to the descriptor outside it;
// the descriptor is therefore only shut down while shared, and closed when the
// last holder lets go, so a concurrent write never meets a reused descriptor.
struct SocketClient::Connection {
    explicit Connection(asio::io_context& context) : socket(context) {}

    tcp::socket socket;
    std::vector<tcp::endpoint> endpoints;  // the addresses of the chosen family, in order
    size_t next = 0;                        // the one being tried
    bool connected = false;
};

// What the pool threads touch. Every completion holds the stream and its own
// connection; it is stale once the stream's current connection is another
// one, and then touches nothing.
class SocketClient::Stream : public std::enable_shared_from_this<Stream> {
public:
    std::mutex lock;  // the network stream's lock
    std::shared_ptr<Connection> client;
    LineDecoder decoder{MAX_CARRIED_TEXT};  // holds the carried text
    std::array<char, MAX_READ> byteBuffer{};
    std::weak_ptr<SocketClient> owner;
    // The client's report callbacks, read when a report is handed over.
    std::shared_ptr<ReportCallback::Cell> onConnect, onClosed;

    static void BeginConnect(const std::shared_ptr<Stream>& self, const std::shared_ptr<Connection>& conn) {
        conn->socket.async_connect(conn->endpoints[conn->next], [self, conn](const error_code& ec) {
            self->OnConnect(conn, ec);
        });
    }

    // Holding the lock. Returns whether an open connection was closed (the
    // caller logs that, outside the lock).
    bool CloseLocked() {
        bool wasConnected = false;
        if (client) {
            error_code ignored;
            if (client->connected) {
                client->socket.shutdown(tcp::socket::shutdown_both, ignored);
                wasConnected = true;
            }
            client->socket.cancel(ignored);
            client->connected = false;
            client.reset();
        }
        ClearMsg();
        return wasConnected;
    }

    void ClearMsg() { decoder.Clear(); }

private:
    void OnConnect(const std::shared_ptr<Connection>& conn, const error_code& ec) {
        std::lock_guard guard(lock);
        if (client != conn) return;
        ClearMsg();
        if (!ec) {
            conn->connected = true;
            PostReport(onConnect, SocketError::NORMAL_CONNECTED, "connected");
            BeginRead(conn);
            return;
        }
        // Further addresses of the same family, each on a fresh socket (a
        // socket whose connect failed cannot be reused).
        while (++conn->next < conn->endpoints.size()) {
            try {
                error_code ignored;
                conn->socket.close(ignored);
                OpenSocket(conn->socket, conn->endpoints[conn->next].protocol());
                BeginConnect(shared_from_this(), conn);
                return;
            } catch (const std::exception&) {
                // try the next one
            }
        }
        // Kept, unconnected: sends report "not connect" until the next
        // SendConnect or Close.
        PostReport(onConnect, SocketError::ERROR_CONNECT_FAILED, "connected failed");
    }

    void BeginRead(const std::shared_ptr<Connection>& conn) {
        conn->socket.async_read_some(asio::buffer(byteBuffer), [self = shared_from_this(), conn](const error_code& ec, size_t n) {
            self->OnRead(conn, ec, n);
        });
    }

    void OnRead(const std::shared_ptr<Connection>& conn, const error_code& ec, size_t n) {
        std::unique_lock guard(lock);
        if (client != conn || !conn->connected) return;
        if (ec == asio::error::eof || (!ec && n < 1)) {
            OnDisconnected(guard, SocketError::ERROR_CLOSE_RCV_MSG, "bytesRead < 1");
            return;
        }
        if (ec) {
            OnDisconnected(guard, SocketError::ERROR_CLOSE_EXCEPTION, ec.message());
            return;
        }
        try {
            if (!OnReceive(n)) {
                OnDisconnected(guard, SocketError::ERROR_CLOSE_EXCEPTION,
                               "received more than " + std::to_string(decoder.MaxCarried()) +
                                   " bytes without a line feed");
                return;
            }
            BeginRead(conn);
        } catch (const std::exception& e) {
            OnDisconnected(guard, SocketError::ERROR_CLOSE_EXCEPTION, e.what());
        }
    }

    // Decodes one read and posts the messages it completes, in one main-thread
    // action. Posting under the lock keeps the order of reports and messages
    // the order in which the connection produced them.
    bool OnReceive(size_t n) {
        MessageBatch messages;
        // Room for the read's bytes and for as many short messages as a
        // read of chatty game traffic holds.
        messages.Reserve(n + decoder.Carried().size(), 64);
        bool fits = decoder.Feed(byteBuffer.data(), n, messages);
        if (!messages.empty()) {
            framework::Executors::PostToMainThread([owner = owner, messages = std::move(messages)] {
                if (auto self = owner.lock()) self->OnReceivedMessages(messages);
            });
        }
        return fits;
    }

    void OnDisconnected(std::unique_lock<std::mutex>& guard, int errorCode, std::string msg) {
        bool wasConnected = CloseLocked();
        PostReport(onClosed, errorCode, std::move(msg));
        guard.unlock();
        if (wasConnected) engine::Debug::Log(kCloseLog);
    }

    // A report made on a pool thread goes to the callback set now, when it is
    // handed over, whatever the main thread sets before it arrives.
    void PostReport(const std::shared_ptr<ReportCallback::Cell>& callback, int result, std::string msg) {
        SocketEventHandler handler = callback->Get();
        if (!handler) return;  // unset at this moment: the report is dropped
        framework::Executors::PostToMainThread(
            [owner = owner, handler = std::move(handler), result, msg = std::move(msg)]() mutable {
                if (auto client = owner.lock()) client->Report(handler, result, std::move(msg));
            });
    }

};

SocketClient::SocketClient() : stream_(std::make_shared<Stream>()) {
    stream_->onConnect = OnConnectFunc.Shared();
    stream_->onClosed = OnClosedFunc.Shared();
}

SocketClient::~SocketClient() {
    try {
        Close();
    } catch (...) {
        // nothing to report to any more
    }
}

void SocketClient::SetHostPort(std::optional<std::string> host, int port) {
    this->host = std::move(host);
    this->port = port;
}

void SocketClient::SendConnect() { ConnectServer(); }

void SocketClient::ConnectServer() {
    {
        // Dropped without a report or log line; its completions find
        // themselves stale.
        std::lock_guard guard(stream_->lock);
        stream_->CloseLocked();
    }
    // The reports come after the try: an error raised by a callback is the
    // caller's, not a connect failure.
    std::string failure;
    try {
        auto self = weak_from_this();
        if (self.expired()) throw engine::InvalidOperationException("SocketClient must be owned by a std::shared_ptr");
        auto addresses = LookupHost(host);
        if (!addresses.empty()) {
            if (port < 0 || port > 65535) throw engine::ArgumentOutOfRangeException("port out of range: " + std::to_string(port));
            // The family of the first address decides the socket; the connect
            // tries that family's addresses in order.
            const bool v6 = addresses.front().is_v6();
            auto conn = std::make_shared<Connection>(NetworkRuntime::Instance().Context());
            for (const auto& a : addresses) {
                if (a.is_v6() == v6) conn->endpoints.emplace_back(a, static_cast<unsigned short>(port));
            }
            OpenSocket(conn->socket, v6 ? tcp::v6() : tcp::v4());
            std::lock_guard guard(stream_->lock);
            stream_->owner = self;
            stream_->client = conn;
            Stream::BeginConnect(stream_, conn);
            return;
        }
    } catch (const std::exception& e) {
        failure = e.what();
        if (failure.empty()) failure = "connect failed";
    }
    if (failure.empty()) {
        ReportSocketConnected(SocketError::ERROR_CONNECT_INVALID_HOST, "host invalid");
        return;
    }
    Close();
    ReportSocketConnected(SocketError::ERROR_CONNECT_EXCEPTION, std::move(failure));
}

int SocketClient::SendMessage(std::optional<std::string_view> message) {
    std::string data;
    data.reserve((message ? message->size() : 0) + 1);
    if (message) data.append(*message);
    data.push_back(kSplit);

    std::shared_ptr<Connection> conn;
    int fd = -1;
    {
        std::lock_guard guard(stream_->lock);
        if (isValid()) {
            conn = stream_->client;
            fd = conn->socket.native_handle();
        }
    }
    if (!conn) {
        ReportSendMsg(SocketError::ERROR_SEND_MSG_EXCEPTION, "not connect");
        return SocketError::ERROR_SEND_MSG_EXCEPTION;
    }
    // Not under the stream's lock: reads go on while this write waits.
    auto outcome = SendAll(fd, data.data(), data.size(), std::chrono::milliseconds(SEND_TIMEOUT_MS));
    if (outcome.Ok()) return SocketError::NORMAL_SEND;
    if (outcome.written == 0) {
        // Nothing left: the connection still frames correctly and stays open.
        ReportSendMsg(SocketError::ERROR_SEND_MSG_EXCEPTION, outcome.error);
        return SocketError::ERROR_SEND_MSG_EXCEPTION;
    }
    // Part of the message went out: whatever is sent next would be glued to
    // it at the peer, so this connection can no longer carry messages.
    std::string text = outcome.error + " after " + std::to_string(outcome.written) + " of " +
                       std::to_string(data.size()) + " bytes; connection closed";
    bool wasConnected = false;
    {
        std::lock_guard guard(stream_->lock);
        if (stream_->client == conn) wasConnected = stream_->CloseLocked();
    }
    if (wasConnected) engine::Debug::Log(kCloseLog);
    ReportSendMsg(SocketError::ERROR_SEND_MSG_EXCEPTION, text);
    ReportSocketClosed(SocketError::ERROR_CLOSE_EXCEPTION, text);
    return SocketError::ERROR_SEND_MSG_EXCEPTION;
}

void SocketClient::Close() {
    bool wasConnected;
    {
        std::lock_guard guard(stream_->lock);
        wasConnected = stream_->CloseLocked();
    }
    if (wasConnected) engine::Debug::Log(kCloseLog);
}

bool SocketClient::isValid() const { return stream_->client && stream_->client->connected; }

void SocketClient::ReportSocketConnected(int result, std::string msg) {
    Report(OnConnectFunc.Get(), result, std::move(msg));
}
void SocketClient::ReportSocketClosed(int result, std::string msg) { Report(OnClosedFunc.Get(), result, std::move(msg)); }
void SocketClient::ReportSendMsg(int result, std::string msg) { Report(OnSendMsgFunc.Get(), result, std::move(msg)); }

void SocketClient::Report(const SocketEventHandler& handler, int result, std::string msg) {
    if (!handler) return;  // unset at this moment: the report is dropped
    AddNetworkEvt(NetworkEvt(this, result, std::move(msg), handler));
}

void SocketClient::AddNetworkEvt(NetworkEvt evt) {
    // Made on the main thread, so this runs at once; the guard keeps the
    // client alive should its callback drop the last reference to it.
    framework::Executors::RunOnMainThread([guard = weak_from_this().lock(), this, evt = std::move(evt)] {
        std::lock_guard lock(mNetworkEvtLock);
        evt.evtHandle(evt.sender, evt.result, evt.msg);
    });
}

void SocketClient::OnReceivedMessages(const MessageBatch& messages) {
    std::lock_guard lock(mNetworkMsgLock);
    // A copy: the handler may assign the field while it runs.
    if (auto batch = ReceivePkgBatch) {
        batch(messages);
        return;
    }
    // Each message on its own, like separate posted actions: a callback that
    // throws does not lose the ones after it; the first error is rethrown.
    std::exception_ptr first;
    std::string msg;
    for (size_t i = 0; i < messages.size(); ++i) {
        try {
            if (auto handler = ReceivePkgHandle) {
                msg.assign(messages[i]);
                handler(msg);
            }
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace Script::Network
