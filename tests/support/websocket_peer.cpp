/*
 * Runs the Python peer as a child process joined by two pipes. The child reports its port in a
 * first line on standard output, which the constructor waits for; the write end of its standard
 * input stays open as the sign to keep running. The destructor closes that end, waits, and kills
 * the child if it lingers.
 */
#include "support/websocket_peer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ferlow_test {

const char* WebSocketPeer::Script() { return FERLOW_SOURCE_DIR "/tests/support/websocket_peer.py"; }

WebSocketPeer::WebSocketPeer(const std::string& certFile, const std::string& keyFile) {
    int in[2], out[2];
    // O_CLOEXEC keeps the original pipe ends out of the child; the copies dup2 makes at 0 and 1
    // stay open. If the child inherited in[1], closing stdin_ here would never give it end of
    // file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Debian's interpreter: the websockets package is installed for it.
    const char* argv[] = {"/usr/bin/python3", Script(), nullptr, nullptr, nullptr};
    if (!certFile.empty()) {
        argv[2] = certFile.c_str();
        argv[3] = keyFile.c_str();
    }
    int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error(std::string("cannot start the websocket peer: ") + std::strerror(rc));
    }
    // "PORT <n>\n", within ten seconds.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // The line may arrive in pieces, so reads are joined until the line feed.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10'000) > 0) {
        char buffer[64];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (std::sscanf(line.c_str(), "PORT %d", &port_) != 1) {
        // A throwing constructor never runs the destructor, so the child is ended and reaped here.
        Kill();
        throw std::runtime_error("the websocket peer did not start: " + line);
    }
}

WebSocketPeer::~WebSocketPeer() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
        int status = 0;
        // Ends by itself once its input closes; waited for a few seconds at most.
        for (int i = 0; i < 300 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10'000);
        // If the loop already reaped the child, this returns -1 rather than 0 and no signal is
        // sent. Zero means it still runs after 300 waits of 10 ms, about 3 seconds.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
}

std::string WebSocketPeer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
}

void WebSocketPeer::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second Kill and the destructor's wait do nothing, as the process id may be reused
    // once reaped.
    pid_ = -1;
}

}  // namespace ferlow_test
