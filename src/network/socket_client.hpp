#pragma once
// The game's TCP channel to its game server: one connection carrying UTF-8
// text messages, each ended by a line feed.
//
// Threads: the constructor, SetHostPort, SendConnect (its name lookup blocks
// the caller), SendMessage, Close and every callback belong to the main
// thread. The connect and read completions run on the shared network pool and
// reach the callbacks only through posted main-thread actions, in the order
// they were made. A client must be owned by a std::shared_ptr: completions
// hold it weakly, so a client that scripts drop is freed (on the main thread)
// and its late completions report nothing.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/message_batch.hpp"
#include "network/network_evt.hpp"
#include "network/report_callback.hpp"
#include "network/socket_error.hpp"

namespace Script::Network {

class SocketClient : public std::enable_shared_from_this<SocketClient> {
public:
    SocketClient();
    // Closes the connection (without a report).
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // The outcome of each connection attempt.
    ReportCallback OnConnectFunc;
    // The connection was lost.
    ReportCallback OnClosedFunc;
    // A send failed.
    ReportCallback OnSendMsgFunc;
    // Each received message, without its line feed.
    SocketMessageHandler ReceivePkgHandle;
    // Not a script field: when set, the messages of each read go to it at
    // once instead of to ReceivePkgHandle one by one, so that a binding
    // crosses into its script engine once per read. It runs holding
    // mNetworkMsgLock and must keep ReceivePkgHandle's rules: each message to
    // the handler set at that moment (none: dropped), in order, and a handler
    // that throws loses none of the messages after it (the first error is
    // rethrown once all were handed out).
    SocketMessageBatchHandler ReceivePkgBatch;

    // Stores both; a connection already open is not affected. No host (the
    // default) makes SendConnect report -2; an empty host has no addresses.
    void SetHostPort(std::optional<std::string> host, int port);
    // Drops the current connection, resolves the host on this thread and
    // starts connecting; the outcome arrives through OnConnectFunc.
    void SendConnect();
    // Writes the text and a line feed; 0 when every byte went out, -1 (with an
    // OnSendMsgFunc report made before returning) otherwise. No text sends an
    // empty message.
    int SendMessage(std::optional<std::string_view> message);
    // Ends the connection without any report.
    void Close();

    // Most UTF-8 bytes of received text kept while waiting for a line feed;
    // past it the connection is closed and OnClosedFunc gets -2.
    static constexpr size_t MAX_CARRIED_TEXT = 16u * 1024 * 1024;
    // Bound of the blocking write in SendMessage.
    static constexpr int SEND_TIMEOUT_MS = 1000;

protected:
    // Main thread: if the matching callback is set now, hand a report to it.
    void ReportSocketConnected(int result, std::string msg);
    void ReportSocketClosed(int result, std::string msg);
    void ReportSendMsg(int result, std::string msg);
    void AddNetworkEvt(NetworkEvt evt);

private:
    struct Connection;
    class Stream;

    static constexpr int MAX_READ = 8192;

    void ConnectServer();
    void Report(const SocketEventHandler& handler, int result, std::string msg);
    void OnReceivedMessages(const MessageBatch& messages);
    bool isValid() const;

    std::recursive_mutex mNetworkEvtLock;
    std::recursive_mutex mNetworkMsgLock;
    std::optional<std::string> host;
    int port = 0;
    // The read buffer, the carried text and the current connection, shared
    // with the completions in flight so they never outlive what they touch.
    std::shared_ptr<Stream> stream_;
};

}  // namespace Script::Network
