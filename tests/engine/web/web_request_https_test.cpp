// HTTPS with certificate checks on: a loopback TLS server (the openssl
// command's s_server) with a freshly made self-signed certificate must be
// refused. Skipped where the openssl command is missing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/web/web_request.hpp"
#include "support/temp_dir.hpp"
#include "web_test_wait.hpp"

extern char** environ;

namespace {

using engine::WebRequest;
using engine::WebRequestResult;

// Runs a program; its exit status, or -1 when it could not start.
int Run(std::vector<std::string> args, pid_t* background = nullptr) {
    // args is taken by value, so these pointers refer to strings that are writable and live until
    // the spawn has returned; the argument list needs the closing null.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, so the test below is on rc
    // and not on errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    // A background start returns 0 as soon as the process exists, not when it has done its work;
    // the caller then owns the pid and must wait for it.
    if (background) {
        *background = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loopback port nobody listens on right now.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system choose; getsockname reads back the choice, and
    // closing the socket frees the port for the server.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// A bare TCP connect, without TLS; each attempt uses a new socket.
bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Makes a key and certificate, starts the server and waits for it to listen. A step that fails
// returns early with ready_ still false, and pid_ is above 0 only if there is a process to end.
// The directory must outlive the object, as the server's files are there.
class TlsServer {
public:
    explicit TlsServer(const ferlow_test::TempDir& dir) {
        const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
        if (Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1", "-days", "1"}) != 0)
            return;
        port_ = FreePort();
        if (Run({"openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert",
                 cert, "-key", key},
                &pid_) != 0)
            return;
        ready_ = ferlow_test::WaitUntil([&] { return Accepts(port_); }, std::chrono::seconds(5));
    }
    ~TlsServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waiting after the signal collects the exit status, so no zombie process stays
            // behind.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};

TEST(WebRequestHttpsTest, ASelfSignedCertificateIsRefused) {
    ferlow_test::TempDir dir;
    TlsServer server(dir);
    if (!server.Ready()) GTEST_SKIP() << "no openssl command to serve TLS";
    auto request = WebRequest::Get(server.Url());
    request->SendWebRequest();
    ASSERT_TRUE(ferlow_test::WaitDone(*request));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    std::string error = request->Error();
    // Lower case makes the search independent of how the TLS library writes the word; taking
    // unsigned char keeps negative values away from tolower.
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(error.find("certificate"), std::string::npos) << request->Error();
    // The refusal comes during the handshake, before any HTTP data.
    EXPECT_EQ(request->DownloadedBytes(), 0u);
}

}  // namespace
