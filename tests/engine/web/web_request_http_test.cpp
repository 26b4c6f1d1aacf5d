/*
 * Sends WebRequest objects to a local HTTP server and checks the result, error text, status code,
 * progress and body that come back. The usual path is to set a route on the server, build and send
 * a request, wait until it is done and then read it from the test thread. Routes that stall hold a
 * transfer in mid-body, so a test can look at a running request before it releases, aborts or
 * destroys it. ProbeHandler takes the place of the in-memory handler where a test has to count the
 * hook calls or make one fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"
#include "support/http_test_server.hpp"
#include "web_test_wait.hpp"

namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using ferlow_test::HttpTestServer;
using ferlow_test::WaitDone;
using ferlow_test::WaitUntil;

// Steps of 7 visit all 26 letters before repeating, and the i / 251 term shifts the sequence by
// one letter every 251 bytes, so lost or swapped blocks show up in a comparison. Index 0 gives
// 'a', 1 gives 'h' and 251 gives 'q', where the plain step would give 'p'.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

// Records every hook call so tests can see what the I/O thread did and when.
class ProbeHandler : public engine::DownloadHandler {
public:
    enum class Fault { None, Prepare, Receive, Complete };
    explicit ProbeHandler(Fault fault = Fault::None) : fault_(fault) {}

    std::string PrepareError() const override { return fault_ == Fault::Prepare ? "probe cannot start" : ""; }
    // The bytes are counted before the verdict, so a refused block is included. Returning false is
    // how a handler stops the transfer.
    bool ReceiveData(const char*, size_t size) override {
        bytes += size;
        return fault_ != Fault::Receive;
    }
    // A false return turns a finished transfer into a failure. It is given only when success is
    // true, so a request that failed earlier is just recorded here.
    bool Complete(bool success) override {
        ++completions;
        succeeded = success;
        return !(success && fault_ == Fault::Complete);
    }
    std::string ErrorText() const override { return "probe refused the data"; }

    // Atomic because the I/O thread writes these while the test thread polls them; fault_ is fixed
    // at construction and needs no such care.
    std::atomic<size_t> bytes{0};
    std::atomic<int> completions{0};
    std::atomic<bool> succeeded{false};

private:
    Fault fault_;
};

class WebRequestHttpTest : public ::testing::Test {
protected:
    HttpTestServer server;
};

TEST_F(WebRequestHttpTest, OkBodyArrivesWholeInMemory) {
    const std::string body = Pattern(1 << 20);  // many receive chunks
    HttpTestServer::Response response;
    response.body = body;
    response.contentType = "text/plain; charset=utf-8";
    server.Route("/big", response);

    WebRequest request(server.Url("/big"));
    auto operation = request.SendWebRequest();
    ASSERT_TRUE(WaitDone(request));

    EXPECT_TRUE(operation.IsDone());
    EXPECT_EQ(request.Result(), WebRequestResult::Success);
    EXPECT_EQ(request.Error(), "");
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_EQ(request.DownloadedBytes(), body.size());
    EXPECT_FLOAT_EQ(request.DownloadProgress(), 1.0f);
    EXPECT_EQ(request.GetResponseHeader("content-type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(request.Text() == body);
}

TEST_F(WebRequestHttpTest, ErrorStatusIsProtocolErrorNamingTheStatus) {
    struct Case {
        int status;
        const char* error;
    };
    // The transfer itself completes in these cases; the status alone makes the result a
    // ProtocolError, with an error text of protocol version, code and reason phrase.
    for (const Case& c : {Case{404, "HTTP/1.1 404 Not Found"}, Case{403, "HTTP/1.1 403 Forbidden"},
                          Case{500, "HTTP/1.1 500 Internal Server Error"}}) {
        SCOPED_TRACE(c.status);
        server.SetStatus("/e", c.status, "error page");
        WebRequest request(server.Url("/e"));
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::ProtocolError);
        EXPECT_EQ(request.Error(), c.error);
        EXPECT_EQ(request.ResponseCode(), c.status);
        EXPECT_EQ(request.Text(), "error page");  // the server's explanation stays readable
    }
}

TEST_F(WebRequestHttpTest, ConnectionRefusedIsConnectionError) {
    WebRequest request("http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/x");
    request.SendWebRequest();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request.Error(), "");
    EXPECT_EQ(request.ResponseCode(), 0);
}

TEST_F(WebRequestHttpTest, BodyCutShortIsConnectionError) {
    // Only 30,000 of 100,000 bytes are sent. With a length the client can count the 70,000 that
    // never came; with chunks of 10,000 the sign is that the closing chunk does not arrive.
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        HttpTestServer::Response response;
        response.body = Pattern(100'000);
        response.cutAfter = 30'000;
        response.chunked = chunked;
        response.chunkSize = 10'000;
        server.Route("/cut", response);
        auto handler = std::make_shared<ProbeHandler>();
        WebRequest request(server.Url("/cut"), handler);
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
        EXPECT_NE(request.Error(), "");
        EXPECT_EQ(handler->completions.load(), 1);
        EXPECT_FALSE(handler->succeeded.load());
    }
}

TEST_F(WebRequestHttpTest, ProgressIsAFractionWhileRunningAndNegativeWithoutLength) {
    struct Case {
        bool chunked;
        float expected;
    };
    // 1000 of 4000 bytes give 0.25. A chunked reply announces no total, so the fraction is unknown
    // and reported as -1.
    for (const Case& c : {Case{false, 0.25f}, Case{true, -1.0f}}) {
        SCOPED_TRACE(c.chunked ? "chunked" : "with length");
        HttpTestServer::Response response;
        response.body = Pattern(4000);
        response.stallAfter = 1000;
        response.chunked = c.chunked;
        server.Route("/slow", response);
        WebRequest request(server.Url("/slow"));
        auto operation = request.SendWebRequest();
        ASSERT_TRUE(WaitUntil([&] { return request.DownloadedBytes() == 1000; }));
        EXPECT_FALSE(request.IsDone());
        EXPECT_EQ(request.Result(), WebRequestResult::InProgress);
        EXPECT_FLOAT_EQ(request.DownloadProgress(), c.expected);
        EXPECT_FLOAT_EQ(operation.Progress(), c.expected);
        EXPECT_EQ(request.Text(), "");  // no partial body before the end
        EXPECT_EQ(request.ResponseCode(), 200);

        // Bytes seen by the client do not prove that the server has reached its stall; waiting for
        // that keeps the release from coming too early.
        ASSERT_TRUE(server.WaitForStalled(1));
        server.ReleaseStalls();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::Success);
        EXPECT_FLOAT_EQ(request.DownloadProgress(), 1.0f);
        EXPECT_EQ(request.Text(), response.body);
    }
}

TEST_F(WebRequestHttpTest, StallTimeoutEndsAStalledTransfer) {
    HttpTestServer::Response response;
    response.body = Pattern(1000);
    response.stallAfter = 100;
    server.Route("/stall", response);
    WebRequest request(server.Url("/stall"));
    // Nothing releases this stall, so the test ends through the 0.2 second limit. It has to be set
    // before sending, as a sent request rejects the call.
    request.SetStallTimeout(0.2);
    request.SendWebRequest();
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request.Error().find("Stall timeout"), std::string::npos) << request.Error();
    EXPECT_EQ(request.DownloadedBytes(), 100u);
    EXPECT_TRUE(server.WaitForInFlight(0));  // the connection was really dropped
}

TEST_F(WebRequestHttpTest, DestroyingARunningRequestAbortsItBeforeReturning) {
    HttpTestServer::Response response;
    response.body = Pattern(10'000);
    response.stallAfter = 500;
    server.Route("/hold", response);
    auto handler = std::make_shared<ProbeHandler>();
    auto request = WebRequest::Get(server.Url("/hold"), handler);
    request->SendWebRequest();
    ASSERT_TRUE(WaitUntil([&] { return handler->bytes.load() == 500; }));
    ASSERT_EQ(server.InFlight(), 1);

    request.reset();
    // The handler was finished on the I/O thread before the destructor returned.
    EXPECT_EQ(handler->completions.load(), 1);
    EXPECT_FALSE(handler->succeeded.load());
    EXPECT_TRUE(server.WaitForInFlight(0));
    // Released after the request is gone, so the unchanged byte count shows that no late data
    // reaches the handler.
    server.ReleaseStalls();
    EXPECT_EQ(handler->bytes.load(), 500u);
}

TEST_F(WebRequestHttpTest, AbortEndsTheRequestAsConnectionError) {
    HttpTestServer::Response response;
    response.body = "x";
    response.stallAfter = 0;
    server.Route("/hold", response);
    WebRequest request(server.Url("/hold"));
    request.SendWebRequest();
    ASSERT_TRUE(server.WaitForStalled(1));
    request.Abort();
    // There is no wait between Abort and this check: Abort has to leave the request finished when
    // it returns.
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.Error(), "Request aborted");
    EXPECT_TRUE(server.WaitForInFlight(0));
}

TEST_F(WebRequestHttpTest, HandlerFailuresAreDataProcessingErrors) {
    using Fault = ProbeHandler::Fault;
    struct Case {
        Fault fault;
        const char* error;
        int requestsSeen;
    };
    server.SetBody("/data", Pattern(5000));
    // A Prepare fault ends the request before the server is contacted, hence 0 requests, and its
    // text comes from PrepareError; the other two use ErrorText. Complete still runs exactly once
    // in each case, including the one where Complete itself is what fails.
    for (const Case& c : {Case{Fault::Prepare, "probe cannot start", 0}, Case{Fault::Receive, "probe refused the data", 1},
                          Case{Fault::Complete, "probe refused the data", 1}}) {
        SCOPED_TRACE(c.error);
        server.ResetCounters();
        auto handler = std::make_shared<ProbeHandler>(c.fault);
        WebRequest request(server.Url("/data"), handler);
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::DataProcessingError);
        EXPECT_EQ(request.Error(), c.error);
        EXPECT_EQ(handler->completions.load(), 1);
        EXPECT_EQ(server.TotalRequests(), c.requestsSeen);
    }
}

TEST_F(WebRequestHttpTest, ConcurrentRequestsEachGetTheirOwnBody) {
    constexpr int kCount = 24;
    std::vector<std::unique_ptr<WebRequest>> requests;
    for (int i = 0; i < kCount; ++i) {
        HttpTestServer::Response response;
        // The index prefix and the differing lengths make each body unique: number 7 has 20,008
        // bytes and number 12 has 20,014, so mixed-up buffers cannot compare equal.
        response.body = std::to_string(i) + Pattern(20'000 + i);
        response.chunkSize = 4096;
        server.Route("/f" + std::to_string(i), response);
    }
    for (int i = 0; i < kCount; ++i) {
        requests.push_back(WebRequest::Get(server.Url("/f" + std::to_string(i))));
        requests.back()->SendWebRequest();
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(WaitDone(*requests[i]));
        EXPECT_EQ(requests[i]->Result(), WebRequestResult::Success);
        EXPECT_EQ(requests[i]->Text(), std::to_string(i) + Pattern(20'000 + i)) << i;
    }
    EXPECT_EQ(server.TotalRequests(), kCount);
}

TEST_F(WebRequestHttpTest, RedirectsAreFollowedOnlyWithinHttp) {
    server.SetBody("/target", "moved here");
    struct Case {
        std::string location;
        WebRequestResult result;
    };
    // The same route answers with each target in turn. Leaving HTTP for a file address is a
    // ConnectionError, even though WebRequest opens such addresses when asked directly.
    for (const Case& c : {Case{server.Url("/target"), WebRequestResult::Success},
                          Case{"file:///etc/hostname", WebRequestResult::ConnectionError}}) {
        SCOPED_TRACE(c.location);
        HttpTestServer::Response redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", c.location}};
        server.Route("/old", redirect);
        WebRequest request(server.Url("/old"));
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), c.result) << request.Error();
        if (c.result == WebRequestResult::Success) {
            EXPECT_EQ(request.Text(), "moved here");
        }
    }
}

TEST_F(WebRequestHttpTest, RequestHeadersReachTheServer) {
    std::string seen;
    std::mutex mutex;
    server.Route("/h", HttpTestServer::Handler([&](const HttpTestServer::Request& r) {
                     std::lock_guard lock(mutex);
                     seen = r.Header("X-Probe");
                     HttpTestServer::Response response;
                     response.body = "ok";
                     return response;
                 }));
    WebRequest request(server.Url("/h"));
    request.SetRequestHeader("X-Probe", "42");
    // A value with a line break would start a new header line, so it is rejected at once; the
    // throw leaves the request usable and the earlier header in place.
    EXPECT_THROW(request.SetRequestHeader("X-Bad", "a\r\nInjected: 1"), engine::ArgumentException);
    request.SendWebRequest();
    ASSERT_TRUE(WaitDone(request));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, "42");
}

TEST(WebRequestTest, ASentRequestCannotBeSentOrReconfiguredAgain) {
    HttpTestServer server;
    server.SetBody("/", "x");
    WebRequest request(server.Url("/"));
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(request.Result(), WebRequestResult::InProgress);
    request.SendWebRequest();
    // Sending fixes the request for good: these calls throw whether or not the transfer has
    // finished, and the last check shows that they do not disturb it.
    EXPECT_THROW(request.SendWebRequest(), engine::InvalidOperationException);
    EXPECT_THROW(request.SetStallTimeout(1), engine::InvalidOperationException);
    EXPECT_THROW(request.SetRequestHeader("A", "b"), engine::InvalidOperationException);
    EXPECT_TRUE(WaitDone(request));
}

TEST(WebRequestTest, UnsupportedAddressesFailAsConnectionErrors) {
    // Addresses that cannot be served are reported through the result, like a network failure, and
    // not thrown by the constructor or by SendWebRequest. The jar address has no "!/" part to name
    // a member, and the file address names another host.
    for (const char* url : {"ws://127.0.0.1:1/socket", "ftp://127.0.0.1/file", "jar:file:///tmp/a.zip",
                            "file://otherhost/etc/hostname", ""}) {
        SCOPED_TRACE(url);
        WebRequest request(url);
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
        EXPECT_NE(request.Error(), "");
    }
}

}  // namespace
