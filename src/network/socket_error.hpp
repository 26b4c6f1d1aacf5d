#pragma once
// Result codes of the socket client's reports. The codes of different
// callbacks overlap; which callback is called tells them apart.

namespace Script::Network {

struct SocketError {
    // OnConnectFunc
    static constexpr int NORMAL_CONNECTED = 0;              // "connected"
    static constexpr int ERROR_CONNECT_INVALID_HOST = -1;   // "host invalid"
    static constexpr int ERROR_CONNECT_EXCEPTION = -2;      // the failure's message
    static constexpr int ERROR_CONNECT_FAILED = -3;         // "connected failed"
    // OnClosedFunc
    static constexpr int NORMAL_CLOSE = 0;                  // never reported: Close reports nothing
    static constexpr int ERROR_CLOSE_RCV_MSG = -1;          // "bytesRead < 1"
    static constexpr int ERROR_CLOSE_EXCEPTION = -2;        // the failure's message
    // SendMessage / OnSendMsgFunc
    static constexpr int NORMAL_SEND = 0;                   // returned on success, never reported
    static constexpr int ERROR_SEND_MSG_EXCEPTION = -1;     // the failure's message, or "not connect"
    static constexpr int ERROR_SEND_MSG_INVALID_STATUS = -2;  // never reported
};

}  // namespace Script::Network
