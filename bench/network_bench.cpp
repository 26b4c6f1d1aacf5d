// Socket client speed on loopback, each figure beside plain POSIX sockets
// doing the same bytes in the same run:
//  - SendMessage: 100,000 short sends, µs per send, against one send() each;
//  - receive: ~60-byte messages from a peer into a C++ callback through the
//    main-thread queue, ns per message, against recv() plus a line-feed scan;
//  - the websocket frame reader parsing 60-byte text messages read 64 KiB at
//    a time, ns per message, against the TCP client's line decoder on the
//    same count of 60-byte lines.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench_support.hpp"
#include "engine/main_thread.hpp"
#include "network/line_decoder.hpp"
#include "network/message_batch.hpp"
#include "network/socket_client.hpp"
#include "network/websocket/websocket_frames.hpp"
#include "support/tcp_peer.hpp"

namespace {

using ferlow_bench::Clock;
using ferlow_bench::Seconds;
using Script::Network::SocketClient;
using test_support::TcpPeer;

constexpr int kSends = 100000;
constexpr int kMessages = 100000;
// Holds no line feed. The reference send adds one, so each message is counted as 11 bytes on the
// wire.
const std::string kShort = "move 12 34";
const std::string kLine = std::string(59, 'r') + "\n";  // a 60-byte message on the wire

// A plain client socket to `peer`, no-delay on, as the client sets it.
int RawConnect(const TcpPeer& peer) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(peer.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking connect() returns once the kernel has finished the handshake, before the peer
    // accepts, which lets Connections call Accept() afterwards on the same thread. A failed
    // socket() ends here too, since connect() fails on descriptor -1.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Starts the connection, accepts it at the peer, then pumps the main-thread queue until the
// connect callback has reported result 0. A refused accept, or a wait that runs out, gives null.
std::shared_ptr<SocketClient> ConnectedClient(TcpPeer& peer) {
    auto client = std::make_shared<SocketClient>();
    bool connected = false;
    client->OnConnectFunc = [&](SocketClient*, int result, const std::string&) { connected = result == 0; };
    client->SetHostPort(peer.Host(), peer.Port());
    client->SendConnect();
    if (!peer.Accept() || !test_support::PumpUntil([&] { return connected; })) return nullptr;
    // The callback captures the local flag by reference, so it must be removed before the client
    // outlives this call.
    client->OnConnectFunc = nullptr;
    return client;
}

// Our client and a plain socket, each connected to its own loopback peer.
struct Connections {
    // The peers are declared before the client, so they are destroyed after it and the client
    // never outlives its listening side.
    TcpPeer ourPeer, refPeer;
    std::shared_ptr<SocketClient> client;
    int raw = -1;
    bool ready = false;

    Connections() {
        engine::MainThread::Bind();
        client = ConnectedClient(ourPeer);
        raw = RawConnect(refPeer);
        // The accept on the reference peer is tried only when both connections were made. Each
        // benchmark must check this flag before touching the client or the raw socket.
        ready = client && raw >= 0 && refPeer.Accept();
    }
    ~Connections() {
        if (raw >= 0) ::close(raw);
    }
};

void BM_SendMessage(benchmark::State& state) {
    Connections c;
    if (!c.ready) return state.SkipWithError("loopback connect failed");
    const std::string line = kShort + "\n";
    const size_t bytes = static_cast<size_t>(kSends) * line.size();
    double ours = 0, ref = 0;
    for (auto _ : state) {
        // Drains 1,100,000 bytes (100,000 times 11) while the sends run. Without a reader the
        // socket buffers would fill and the sending side would stall.
        std::thread reader([&] { c.ourPeer.Discard(bytes, std::chrono::seconds(60)); });
        auto t0 = Clock::now();
        for (int i = 0; i < kSends; ++i) benchmark::DoNotOptimize(c.client->SendMessage(kShort));
        // The clock stops before the join, so the figure is what the calls cost the sending
        // thread, not the time until the last byte arrives.
        ours += Seconds(t0);
        // Waiting here also keeps the tail of this transfer from overlapping the reference run
        // that follows.
        reader.join();

        std::thread refReader([&] { c.refPeer.Discard(bytes, std::chrono::seconds(60)); });
        t0 = Clock::now();
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // process.
        for (int i = 0; i < kSends; ++i) benchmark::DoNotOptimize(::send(c.raw, line.data(), line.size(), MSG_NOSIGNAL));
        ref += Seconds(t0);
        refReader.join();
    }
    const double sends = static_cast<double>(state.iterations()) * kSends;
    // Three iterations make 300,000 sends, so a total of 0.6 s would report 2 us per send. The 1.5
    // is the goal for the ratio between the two figures.
    ferlow_bench::ReportVsReference(state, ours / sends * 1e6, ref / sends * 1e6, 1.5, "us per SendMessage vs one send()");
}
// The library's own figure is wall time for a whole iteration, joins included; the per-send
// figures come from the sums kept in the loop.
BENCHMARK(BM_SendMessage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Receive(benchmark::State& state) {
    Connections c;
    if (!c.ready) return state.SkipWithError("loopback connect failed");
    std::string payload;
    payload.reserve(kLine.size() * kMessages);
    for (int i = 0; i < kMessages; ++i) payload += kLine;

    size_t received = 0;
    c.client->ReceivePkgHandle = [&](const std::string& m) {
        benchmark::DoNotOptimize(m.data());
        ++received;
    };
    double ours = 0, ref = 0;
    for (auto _ : state) {
        // Must be reset before the sender starts, or the previous iteration's full count would
        // satisfy the wait at once.
        received = 0;
        // The clock starts before the thread is created, here and in the reference run, so both
        // carry the same start-up cost.
        auto t0 = Clock::now();
        std::thread sender([&] { c.ourPeer.Send(payload, std::chrono::seconds(60)); });
        bool all = test_support::PumpUntil([&] { return received >= kMessages; }, std::chrono::seconds(60));
        ours += Seconds(t0);
        // The join comes before the check because leaving the loop with a joinable std::thread
        // would call std::terminate.
        sender.join();
        if (!all) {
            state.SkipWithError("messages missing");
            break;
        }

        t0 = Clock::now();
        std::thread refSender([&] { c.refPeer.Send(payload, std::chrono::seconds(60)); });
        size_t lines = 0;
        char buf[8192];
        while (lines < static_cast<size_t>(kMessages)) {
            ssize_t n = ::recv(c.raw, buf, sizeof buf, 0);
            if (n <= 0) break;
            // Only line feeds are counted, so a message split between two reads needs no
            // buffering: a full 8,192-byte read holds 136 lines and 32 bytes of the next, whose
            // line feed is counted in a later read. When a line feed is the last byte, p reaches
            // the end, the remaining length is 0 and memchr returns null.
            for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', buf + n - p))); ++p) ++lines;
        }
        ref += Seconds(t0);
        refSender.join();
    }
    const double messages = static_cast<double>(state.iterations()) * kMessages;
    ferlow_bench::ReportVsReference(state, ours / messages * 1e9, ref / messages * 1e9, 3.0,
                                    "ns per received 60-byte message vs recv() + line-feed scan");
}
BENCHMARK(BM_Receive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Works purely in memory, with no socket or thread, so it compares the two parsers alone. Building
// the input stays outside the timed parts.
void BM_FrameReader(benchmark::State& state) {
    // Chunks do not line up with messages: 65,536 bytes hold 1,057 frames of 62 bytes plus the
    // 2-byte header of the next, or 1,092 lines plus 16 bytes. Both parsers therefore have to
    // carry a partial message over to the next Feed.
    constexpr size_t kChunk = 64 * 1024;
    const std::string text(60, 'm');
    std::string frames, lines;
    for (int i = 0; i < kMessages; ++i) {
        // 0x81 marks a final, unfragmented text frame. The next byte is the length, 60, with the
        // mask bit clear; one byte is enough for lengths up to 125.
        frames += "\x81";
        frames += static_cast<char>(text.size());
        frames += text;
        lines += std::string(59, 'm') + "\n";
    }
    // Counts the messages, as a sink that copies them out would see them.
    struct Count : Script::Network::WsFrameReader::Sink {
        size_t messages = 0, bytes = 0;
        void OnMessage(std::string_view data, bool) override { ++messages, bytes += data.size(); }
        void OnPing(std::string_view) override {}
        void OnCloseFrame(int, std::string_view) override {}
    };
    double ours = 0, ref = 0;
    size_t seen = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // One reader serves all chunks of an iteration, since it holds the unfinished frame
        // between calls; a new one per iteration starts with no leftovers.
        Script::Network::WsFrameReader reader(1 << 20);
        Count count;
        for (size_t at = 0; at < frames.size(); at += kChunk)
            reader.Feed(frames.data() + at, std::min(kChunk, frames.size() - at), count);
        ours += Seconds(t0);
        seen = count.messages;

        t0 = Clock::now();
        Script::Network::LineDecoder decoder(1 << 20);
        size_t decoded = 0;
        for (size_t at = 0; at < lines.size(); at += kChunk) {
            // The batch is new for each chunk while the decoder lives on, so each size is that
            // chunk's completed lines alone and the sum counts no line twice.
            Script::Network::MessageBatch batch;
            decoder.Feed(lines.data() + at, std::min(kChunk, lines.size() - at), batch);
            decoded += batch.size();
        }
        ref += Seconds(t0);
        benchmark::DoNotOptimize(decoded);
    }
    // The count is that of the last iteration, as both the sink and the reader start afresh each
    // time.
    if (seen != static_cast<size_t>(kMessages)) state.SkipWithError("messages missing");
    const double messages = static_cast<double>(state.iterations()) * kMessages;
    ferlow_bench::ReportVsReference(state, ours / messages * 1e9, ref / messages * 1e9, 1.5,
                                    "ns per 60-byte websocket text message parsed vs a line decoded");
}
BENCHMARK(BM_FrameReader)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
