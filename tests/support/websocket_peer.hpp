#pragma once
// The websocket test peer (websocket_peer.py, on Debian's python3 with its
// websockets package) as a child process on a loopback port of its own. The
// peer ends when this object closes its standard input or is destroyed;
// Kill ends it at once, taking its connections with it.
#include <string>
#include <sys/types.h>

namespace ferlow_test {

class WebSocketPeer {
public:
    // With a certificate chain and its key, the peer speaks TLS.
    explicit WebSocketPeer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~WebSocketPeer();
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    int Port() const { return port_; }
    // "ws://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path) const;
    void Kill();

    static const char* Script();

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace ferlow_test
