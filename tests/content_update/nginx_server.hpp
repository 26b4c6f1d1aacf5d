#pragma once
// Runs nginx on a free loopback port, serving one folder, with a config file
// and prefix of its own in a temporary folder. Stopped by its pid.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <asio.hpp>

#include "support/http_test_server.hpp"

namespace content_update_test {

class NginxServer {
public:
    static constexpr const char* kBinary = "/usr/sbin/nginx";
    static bool Available() { return ::access(kBinary, X_OK) == 0; }

    // `prefix` holds the config, logs and nginx's temporary folders. With
    // `accessLog`, each answer's status and body bytes go to AccessLog().
    NginxServer(const std::filesystem::path& root, const std::filesystem::path& prefix, bool accessLog = false)
        : prefix_(prefix), port_(ferlow_test::HttpTestServer::UnusedPort()) {
        std::filesystem::create_directories(prefix_);
        const std::string config = (prefix_ / "nginx.conf").string();
        {
            std::ofstream out(config);
            // Workers of a root master would run as "nobody" and could not
            // read a private temporary folder.
            if (::geteuid() == 0) out << "user root;\n";
            out << "worker_processes 2;\n"
                << "pid " << (prefix_ / "nginx.pid").string() << ";\n"
                << "error_log " << (prefix_ / "error.log").string() << " warn;\n"
                << "events { worker_connections 1024; }\n"
                << "http {\n"
                << (accessLog ? "  log_format counts '$status $body_bytes_sent';\n  access_log " +
                                    (prefix_ / "access.log").string() + " counts;\n"
                              : std::string("  access_log off;\n"))
                << "  sendfile on;\n"
                << "  keepalive_requests 100000;\n"
                << "  default_type application/octet-stream;\n"
                << "  server {\n"
                << "    listen 127.0.0.1:" << port_ << ";\n"
                << "    root " << std::filesystem::absolute(root).string() << ";\n"
                << "  }\n"
                << "}\n";
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(kBinary, kBinary, "-p", (prefix_.string() + "/").c_str(), "-c", config.c_str(), "-g",
                    "daemon off;", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ready_ = pid_ > 0 && WaitListening();
    }
    ~NginxServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGQUIT);  // graceful stop of the master and its workers
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Ready() const { return ready_; }
    uint16_t Port() const { return port_; }
    // One line per answer: "<status> <body bytes>" (with `accessLog` only).
    std::string AccessLog() const {
        std::ifstream in(prefix_ / "access.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string ErrorLog() const {
        std::ifstream in(prefix_ / "error.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    bool WaitListening() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // exited: a bad config
                pid_ = -1;
                return false;
            }
            asio::io_context io;
            asio::ip::tcp::socket socket(io);
            asio::error_code ec;
            socket.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
            if (!ec) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path prefix_;
    uint16_t port_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace content_update_test
