#pragma once
// One report of the socket client: who reports, the code, the text, and the
// callback chosen to receive it when the report was made.
#include <functional>
#include <string>
#include <utility>

namespace Script::Network {

class SocketClient;

// (sender, result, msg). The sender is the reporting client itself; a binding
// maps the pointer back to the script value that owns the client.
using SocketEventHandler = std::function<void(SocketClient* sender, int result, const std::string& msg)>;
using SocketMessageHandler = std::function<void(const std::string& message)>;
class MessageBatch;
using SocketMessageBatchHandler = std::function<void(const MessageBatch& messages)>;

struct NetworkEvt {
    NetworkEvt(SocketClient* sender, int result, std::string msg, SocketEventHandler evtHandle)
        : sender(sender), result(result), msg(std::move(msg)), evtHandle(std::move(evtHandle)) {}

    SocketClient* sender;
    int result;
    std::string msg;
    SocketEventHandler evtHandle;
};

}  // namespace Script::Network
