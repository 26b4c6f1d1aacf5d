/*
 * Serves canned or computed HTTP answers on a loopback port, with replies that can be chunked,
 * delayed, cut short or stalled. One background thread runs the accept loop and all connection
 * handlers, while the test's thread sets routes, reads counters and waits for them. Each
 * connection carries one request: it reads the head and body, looks up the answer, writes the
 * reply piece by piece and closes. Routes and per-path counts are guarded by a mutex, the other
 * counters are atomic, and the set of stalled connections belongs to the server thread while it
 * runs.
 */
#include "support/http_test_server.hpp"

#include <strings.h>

#include <asio.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

namespace ferlow_test {

namespace {

using asio::ip::tcp;

// A status outside the list still gets a phrase, so 418 is sent as "418 Status".
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// The carriage return is stripped at the end only, where getline leaves it after removing the line
// feed. The result is a copy because callers pass temporary strings.
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Names match regardless of case, and the first match wins. The sizes are compared first, since
// strncasecmp alone would accept a longer key that merely starts with the name. An absent header
// and an empty one both give an empty string.
std::string HttpTestServer::Request::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return {};
}

struct HttpTestServer::Impl {
    struct Connection;
    using Route = std::variant<Response, Handler>;

    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    mutable std::mutex mutex;  // routes and per-path counts
    mutable std::condition_variable changed;
    std::map<std::string, Route> routes;
    std::map<std::string, int> perPath;
    // Atomic, so the getters can read them without the mutex while the server thread changes them.
    std::atomic<int> inFlight{0}, maxInFlight{0}, total{0}, stalled{0};
    std::set<std::shared_ptr<Connection>> stalledConnections;  // server thread only

    // Called after a counter has changed. Taking the mutex matters although the counters are
    // atomic: a waiter between its check and its sleep still holds the mutex, so the wake-up can't
    // slip through that gap.
    void Notify() {
        std::lock_guard lock(mutex);
        changed.notify_all();
    }

    // Waits for an exact match, not for at least that many: if the total is already 3, waiting for
    // 2 runs until the timeout and returns false.
    bool WaitFor(const std::atomic<int>& counter, int count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return counter.load() == count; });
    }

    // Counts the path even when no route exists and the answer is 404. The route is copied under
    // the lock and a handler runs after its release, so it may call methods that take the same
    // mutex. It runs on the server thread, so a slow handler holds up all connections.
    Response Answer(const Request& request) {
        Route route;
        {
            std::lock_guard lock(mutex);
            ++perPath[request.path];
            auto it = routes.find(request.path);
            if (it == routes.end()) {
                Response missing;
                missing.status = 404;
                missing.body = "Not Found";
                missing.contentType = "text/plain";
                return missing;
            }
            route = it->second;
        }
        if (auto* handler = std::get_if<Handler>(&route)) return (*handler)(request);
        return std::get<Response>(route);
    }

    // Stays alive through the shared pointers captured by its pending handlers, plus the stalled
    // set while it waits there. Once no handler is left, the object goes away by itself.
    struct Connection : std::enable_shared_from_this<Connection> {
        Impl& server;
        tcp::socket socket;
        asio::streambuf input;
        asio::steady_timer timer;
        Response response;
        std::string head;
        std::string frame;  // the piece being written, with chunk framing
        size_t sent = 0;
        // Set once the request is complete, so Close lowers the in-flight count only for
        // connections that raised it.
        bool counted = false;
        bool closed = false;
        bool stallPassed = false;
        bool isStalled = false;
        char watchByte = 0;

        Connection(Impl& s, tcp::socket sock) : server(s), socket(std::move(sock)), timer(s.io) {}

        void Start() {
            auto self = shared_from_this();
            // The read may take in more than the head. Whatever follows the blank line stays in
            // the buffer and is the start of the body.
            asio::async_read_until(socket, input, "\r\n\r\n", [self](std::error_code ec, size_t) {
                if (ec) return self->Close();
                self->OnRequest();
            });
        }

        void OnRequest() {
            std::istream stream(&input);
            std::string line;
            Request request;
            std::getline(stream, line);
            {
                std::string_view text = line;
                // The target lies between the first and the last space. In "GET /a?x=1 HTTP/1.1"
                // these are at 3 and 10, giving the target "/a?x=1" and the path "/a". A line with
                // fewer than two spaces closes the connection uncounted.
                size_t a = text.find(' '), b = text.rfind(' ');
                if (a == std::string_view::npos || b <= a) return Close();
                request.method = std::string(text.substr(0, a));
                request.target = std::string(text.substr(a + 1, b - a - 1));
                request.path = request.target.substr(0, request.target.find('?'));
            }
            // The blank line that ends the head arrives as a lone carriage return; stopping there
            // leaves the body unread in the buffer.
            while (std::getline(stream, line) && line != "\r" && !line.empty()) {
                size_t colon = line.find(':');
                if (colon != std::string::npos)
                    request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
            }
            // A body announced by Content-Length is read whole before the answer.
            const std::string length = request.Header("Content-Length");
            const size_t want = length.empty() ? 0 : std::stoul(length);
            if (input.size() >= want) {
                request.body.resize(want);
                stream.read(request.body.data(), static_cast<std::streamsize>(want));
                return Respond(std::move(request));
            }
            auto self = shared_from_this();
            auto pending = std::make_shared<Request>(std::move(request));
            // Asks only for the part still missing: with a length of 10 and 4 bytes buffered, it
            // reads 6. Waiting for all 10 would hang, since the client has no more to send.
            asio::async_read(socket, input, asio::transfer_exactly(want - input.size()),
                             [self, pending, want](std::error_code ec, size_t) {
                                 if (ec) return self->Close();
                                 std::istream rest(&self->input);
                                 pending->body.resize(want);
                                 rest.read(pending->body.data(), static_cast<std::streamsize>(want));
                                 self->Respond(std::move(*pending));
                             });
        }

        void Respond(Request request) {
            counted = true;
            // Raised before the answer is worked out, so a handler that looks at the in-flight
            // count finds its own request included.
            int now = ++server.inFlight;
            int peak = server.maxInFlight.load();
            // Raises the peak without a lock. A failed exchange reloads peak and tries again,
            // which matters because ResetCounters may write the same value from another thread.
            while (now > peak && !server.maxInFlight.compare_exchange_weak(peak, now)) {
            }
            ++server.total;
            response = server.Answer(request);
            server.Notify();

            head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
            head += "Content-Type: " + response.contentType + "\r\n";
            if (response.chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else
                head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
            head += "Connection: close\r\n\r\n";

            // Starts before the first write, so a client that hangs up is noticed during delays
            // and stalls too, when no write is there to fail.
            Watch();
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(head), [self](std::error_code ec, size_t) {
                if (ec) return self->Close();
                self->WriteBody();
            });
        }

        // A read that only ends when the client hangs up.
        void Watch() {
            auto self = shared_from_this();
            // Bytes that do arrive are dropped and the read starts again. When Close shuts the
            // socket, this read ends with an error and calls Close once more, which then returns
            // at once.
            socket.async_read_some(asio::buffer(&watchByte, 1), [self](std::error_code ec, size_t) {
                if (ec) return self->Close();
                self->Watch();
            });
        }

        void WriteBody() {
            if (closed) return;
            // The order of these checks matters. The stall comes first, so a stall point equal to
            // the body's size holds the reply open after its last byte, and one of 0 stalls right
            // after the head. A cut closes without the chunk terminator, so the client sees a
            // broken reply.
            if (sent == response.stallAfter && !stallPassed) return Stall();
            if (sent >= response.cutAfter) return Close();
            if (sent >= response.body.size()) return Finish();
            // Pieces are trimmed so that sent lands exactly on the stall point, which the equality
            // check above relies on. With a body of 100, pieces of 30, a stall at 50 and a cut at
            // 80, it sends 30 and 20, stalls, then sends 30 and closes.
            size_t limit = std::min(response.body.size(), std::min(response.cutAfter, stallPassed ? kNever : response.stallAfter));
            size_t n = std::min(response.chunkSize, limit - sent);
            if (response.chunked) {
                char size[32];
                // Chunk sizes are written in hexadecimal, so a piece of 26 bytes starts with "1a".
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                frame = size + response.body.substr(sent, n) + "\r\n";
            } else {
                frame = response.body.substr(sent, n);
            }
            auto self = shared_from_this();
            // The write refers to frame without copying it, so the text lives in the connection
            // and is not changed until this handler runs.
            asio::async_write(socket, asio::buffer(frame), [self, n](std::error_code ec, size_t) {
                if (ec) return self->Close();
                self->sent += n;
                // The delay falls between pieces, never after the last one. Its timer ignores the
                // error code because a cancelled wait comes from Close, and WriteBody then stops
                // at the closed flag.
                if (self->response.chunkDelay.count() > 0 && self->sent < self->response.body.size()) {
                    self->timer.expires_after(self->response.chunkDelay);
                    self->timer.async_wait([self](std::error_code) { self->WriteBody(); });
                } else {
                    self->WriteBody();
                }
            });
        }

        // Pauses the reply until ReleaseStalls or Close cancels the timer; the 24 hours merely
        // stand for no end. A test woken by the notification may ask for release at once, but that
        // request is posted to this same thread, so it runs only after the wait below has been set
        // up.
        void Stall() {
            isStalled = true;
            server.stalledConnections.insert(shared_from_this());
            ++server.stalled;
            server.Notify();
            timer.expires_after(std::chrono::hours(24));
            auto self = shared_from_this();
            timer.async_wait([self](std::error_code) {
                self->Unstall();
                self->stallPassed = true;
                self->WriteBody();
            });
        }

        // Reached from both the timer handler and Close, so the flag makes sure that the count
        // drops once per stall.
        void Unstall() {
            if (!isStalled) return;
            isStalled = false;
            server.stalledConnections.erase(shared_from_this());
            --server.stalled;
            server.Notify();
        }

        void Finish() {
            if (closed) return;
            // A chunked reply needs a zero-size chunk to mark its end. With Content-Length the
            // client already knows the size, so closing is enough.
            if (response.chunked) {
                frame = "0\r\n\r\n";
                auto self = shared_from_this();
                response.chunked = false;  // the terminator goes out once
                asio::async_write(socket, asio::buffer(frame), [self](std::error_code, size_t) { self->Close(); });
                return;
            }
            Close();
        }

        // May be called repeatedly, as each cancelled read, write or wait can lead back here; the
        // closed flag is set first so only one call does the work. Socket errors are ignored
        // because the client may already be gone.
        void Close() {
            if (closed) return;
            closed = true;
            Unstall();
            timer.cancel();
            std::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            if (counted) {
                --server.inFlight;
                server.Notify();
            }
        }
    };

    // Handles one accept at a time and queues the next after each connection, which also keeps the
    // io context supplied with work.
    void Accept() {
        acceptor.async_accept([this](std::error_code ec, tcp::socket socket) {
            if (ec) return;  // the acceptor closed: the server stops
            std::make_shared<Connection>(*this, std::move(socket))->Start();
            Accept();
        });
    }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
    // Port 0 lets the system pick a free port, so servers in parallel tests don't collide.
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Must come before the thread starts: run returns at once when the context has no work, and
    // then nothing would be served.
    impl_->Accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

HttpTestServer::~HttpTestServer() {
    // Stopping abandons unfinished replies. Only after the join may this thread touch the stalled
    // set.
    impl_->io.stop();
    impl_->thread.join();
    // Handlers still queued hold connections that point back at the set.
    impl_->stalledConnections.clear();
}

uint16_t HttpTestServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

std::string HttpTestServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

// Replaces an earlier route for the same path. A request already being answered keeps the copy it
// took.
void HttpTestServer::Route(const std::string& path, Response response) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(response);
}

void HttpTestServer::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

void HttpTestServer::SetBody(const std::string& path, std::string body) {
    Response response;
    response.body = std::move(body);
    Route(path, std::move(response));
}

void HttpTestServer::SetStatus(const std::string& path, int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = "text/plain";
    Route(path, std::move(response));
}

void HttpTestServer::ReleaseStalls() {
    // Posted because the set and the timers belong to the server thread, so the call returns
    // before the stalls end. Only connections stalled at that moment are released; later ones
    // stall anew.
    asio::post(impl_->io, [impl = impl_.get()] {
        // Cancelling only queues the wait handlers, so none of them erases from the set during
        // this loop.
        for (auto& connection : impl->stalledConnections) connection->timer.cancel();
    });
}

int HttpTestServer::InFlight() const { return impl_->inFlight.load(); }
int HttpTestServer::MaxInFlight() const { return impl_->maxInFlight.load(); }
int HttpTestServer::TotalRequests() const { return impl_->total.load(); }
int HttpTestServer::Stalled() const { return impl_->stalled.load(); }

// The key is the path without its query, so "/a?x=1" counts under "/a". Paths without a route are
// counted too.
int HttpTestServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->perPath.find(path);
    return it == impl_->perPath.end() ? 0 : it->second;
}

// The in-flight and stalled counts are left alone, since open connections will still lower them.
// The peak restarts from what is open now: with 2 requests in flight it becomes 2, not 0.
void HttpTestServer::ResetCounters() {
    std::lock_guard lock(impl_->mutex);
    impl_->perPath.clear();
    impl_->total = 0;
    impl_->maxInFlight = impl_->inFlight.load();
}

bool HttpTestServer::WaitForInFlight(int count, std::chrono::milliseconds timeout) const {
    return impl_->WaitFor(impl_->inFlight, count, timeout);
}

bool HttpTestServer::WaitForTotal(int count, std::chrono::milliseconds timeout) const {
    return impl_->WaitFor(impl_->total, count, timeout);
}

bool HttpTestServer::WaitForStalled(int count, std::chrono::milliseconds timeout) const {
    return impl_->WaitFor(impl_->stalled, count, timeout);
}

// Binds to a port picked by the system, notes its number and lets it go, which gives a port where
// nothing listens. The number is not reserved afterwards, so it should be used soon.
uint16_t HttpTestServer::UnusedPort() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    // Read before the close, because a closed acceptor has no local endpoint to ask.
    uint16_t port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

}  // namespace ferlow_test
