// Engine.WebRequest from Lua against real loopback servers: the in-process
// HTTP server (methods, bodies, redirects, stalls), the websocket peer as
// HTTPS server with a CA made for the test, and as a plain HTTP server in
// another process for a large download, so this process's peak memory shows
// whether the body was kept in memory.
#include <gtest/gtest.h>

#include <string>

#include "host/lua_command.hpp"
#include "support/http_test_server.hpp"
#include "support/process_usage.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ca.hpp"
#include "support/websocket_peer.hpp"

namespace {

using ferlow_test::HttpTestServer;

TEST(WebRequestLua, MethodsBodiesRedirectsFailuresAbortAndLargeFile) {
    HttpTestServer server;
    server.Route("/echo", [](const HttpTestServer::Request& r) {
        HttpTestServer::Response response;
        response.body = r.method + "|" + r.Header("Content-Type") + "|" + r.Header("X-Test") + "|" + r.body;
        response.headers = {{"X-Reply", "yes"}};
        return response;
    });
    server.Route("/count", [](const HttpTestServer::Request& r) {
        HttpTestServer::Response response;
        response.body = std::to_string(r.body.size());
        return response;
    });
    server.SetBody("/bom", std::string("\xEF\xBB\xBF\0\1\xFF", 6));
    auto redirect = [](const char* to) {
        HttpTestServer::Response response;
        response.status = 302;
        response.headers = {{"Location", to}};
        return response;
    };
    server.Route("/r2", redirect("/r1"));
    server.Route("/r1", redirect("/echo"));
    server.Route("/tofile", redirect("file:///etc/hostname"));
    HttpTestServer::Response stall;
    stall.body = "0123456789";
    stall.stallAfter = 2;
    server.Route("/stall", stall);

    ferlow_test::TestCa ca;
    ferlow_test::WebSocketPeer tls(ca.CertFile(), ca.KeyFile());
    ferlow_test::WebSocketPeer plain;
    ferlow_test::TempDir dir;

    host::LuaCommandOptions options;
    options.file = FERLOW_SOURCE_DIR "/tests/bindings/lua/web_requests.lua";
    options.args = {server.Url(""),
                    "http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/",
                    std::to_string(tls.Port()),
                    ca.CaFile(),
                    dir.str(),
                    "http://127.0.0.1:" + std::to_string(plain.Port())};
    ferlow_test::ResetPeakResident();
    const size_t before = ferlow_test::PeakResident();
    testing::internal::CaptureStderr();
    const int status = host::RunLuaFile(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    // The 64 MiB body went to disk in pieces.
    if (ferlow_test::kMemoryIsMeasurable) {
        EXPECT_LT(ferlow_test::PeakResident(), before + (24u << 20));
    }
}

}  // namespace
