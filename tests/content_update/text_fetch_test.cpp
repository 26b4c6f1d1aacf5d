// Version and manifest fetches: progress per frame, the transfer's error text,
// retries and mirrors, parse failures, and the request released when the
// routine is abandoned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "downloader_fixture.hpp"
#include "engine/clock.hpp"
#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"
#include "framework/signing/ed25519_signature.hpp"

namespace {

using content_update_test::CutShort;
using content_update_test::DownloaderTest;
using content_update_test::Pattern;
using content_update_test::Stalled;
using ferlow_test::HttpTestServer;
using Script::Downloader::ProgressPtr;
using Script::Downloader::WebRequestDownloader;

// The error text a plain request to `url` ends with.
std::string DirectError(const std::string& url) {
    // Runs the request without the downloader, so its text is an independent reference for what
    // the downloader must report. Error() is read only after the wait has seen the request finish.
    auto request = engine::WebRequest::Get(url);
    request->SendWebRequest();
    ferlow_test::WaitUntil([&] { return request->IsDone(); });
    return request->Error();
}

class TextFetchTest : public DownloaderTest {};

TEST_F(TextFetchTest, VersionProgressIsPublishedPerFrameWithTheSizeEstimate) {
    const std::string body = Pattern(6000);
    // 6000 bytes in chunks of 1000 with a pause of 15 ms make six pieces, which spreads the
    // transfer over several frames. A body sent in one go could finish before any frame saw it
    // partly received.
    HttpTestServer::Response slow;
    slow.body = body;
    slow.chunkSize = 1000;
    slow.chunkDelay = std::chrono::milliseconds(15);
    server.Route("/version.txt", slow);

    auto result = Make()->DownloadVersion("version.txt");
    ASSERT_NE(result->Progress(), nullptr);  // published at once, before any byte
    const ProgressPtr first = result->Progress();
    struct Seen {
        int64_t total, completed;
    };
    std::vector<Seen> seen;
    // The first record was published before this callback was attached, so `seen` holds only the
    // later publications. The sizes are copied because the record itself keeps changing.
    result->OnProgressCallback([&](const ProgressPtr& p) {
        EXPECT_EQ(p, first);  // the same live record every time
        seen.push_back({p->TotalSize(), p->CompletedSize()});
    });
    ASSERT_TRUE(StepUntilDone(result));
    ASSERT_FALSE(result->IsFailed()) << ErrorOf(result);
    EXPECT_EQ(result->Result(), body);

    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].completed, seen[i - 1].completed);
    bool estimated = false;
    // Only a frame in mid-transfer counts: 3000 received of a total of 6000 sets the flag, while a
    // closing 6000 of 6000 does not. A total that became known only at the end would therefore
    // fail here.
    for (const Seen& s : seen) estimated |= s.completed > 0 && s.completed < 6000 && s.total == 6000;
    EXPECT_TRUE(estimated) << "no frame published the size estimate mid-transfer";
}

TEST_F(TextFetchTest, UnknownBodySizePublishesOnlyTheFirstProgress) {
    HttpTestServer::Response chunked;
    chunked.body = Pattern(3000);
    // A chunked response carries no Content-Length, so the total stays unknown until the body has
    // ended.
    chunked.chunked = true;
    chunked.chunkSize = 500;
    chunked.chunkDelay = std::chrono::milliseconds(10);
    server.Route("/v", chunked);
    auto result = Make()->DownloadVersion("v");
    int published = 0;
    result->OnProgressCallback([&](const ProgressPtr&) { ++published; });
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_EQ(result->Result(), chunked.body);
    // Zero means nothing was published after the callback was attached; the record that already
    // existed is not replayed to a new listener. It is still there to read, with its total left at
    // 0.
    EXPECT_EQ(published, 0);
    EXPECT_EQ(result->Progress()->TotalSize(), 0);
}

TEST_F(TextFetchTest, FailedTransfersEndWithTheRequestsErrorText) {
    server.SetStatus("/missing.txt", 404, "not here");
    server.Route("/cut.txt", CutShort(Pattern(4000), 1000));
    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/";
    struct Case {
        std::string base, path;
    };
    for (const Case& c : {Case{server.Url("/"), "missing.txt"}, Case{server.Url("/"), "cut.txt"},
                          Case{refused, "version.txt"}}) {
        SCOPED_TRACE(c.base + c.path);
        const std::string expected = DirectError(c.base + c.path);
        // An empty text is how success reads, so without this check two fetches that wrongly
        // succeeded would match an empty expectation.
        ASSERT_FALSE(expected.empty());
        auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(c.base), 1);
        // With no retries the first failure is final, which makes it comparable with the single
        // direct request above.
        downloader->SetRetryCount(0);
        auto version = downloader->DownloadVersion(c.path);
        auto manifest = downloader->DownloadManifest(c.path);
        ASSERT_TRUE(StepUntilDone(version));
        ASSERT_TRUE(StepUntilDone(manifest));
        EXPECT_EQ(ErrorOf(version), expected);
        EXPECT_EQ(ErrorOf(manifest), expected);
    }
    // The comparisons in the loop only show that both sides agree; this fixes the actual wording
    // for one of them.
    EXPECT_EQ(DirectError(server.Url("/missing.txt")), "HTTP/1.1 404 Not Found");
}

const std::string kManifest =
    R"({"version":4,"defaultVariant":"","bundleInfos":[{"name":"ui","filename":"ui.bundle","fileSize":9}]})";

// Answers the failures in order, then `body`; counts the requests.
HttpTestServer::Handler FailingFirst(std::vector<HttpTestServer::Response> failures, std::string body,
                                     std::atomic<int>& calls) {
    // The failures and the body are moved into the handler, but the counter is held by reference
    // and must outlive every request the route answers.
    return [failures = std::move(failures), body = std::move(body), &calls](const HttpTestServer::Request&) {
        // The atomic increment gives each request its own index, whichever thread serves it. With
        // two failures, requests 0 and 1 get them and request 2 gets the body.
        const size_t n = static_cast<size_t>(calls++);
        if (n < failures.size()) return failures[n];
        HttpTestServer::Response ok;
        ok.body = body;
        return ok;
    };
}

HttpTestServer::Response Status(int code) {
    HttpTestServer::Response r;
    r.status = code;
    // The page differs from the expected content, so a fetch that accepted it as a result would be
    // noticed.
    r.body = "error page";
    return r;
}

TEST_F(TextFetchTest, TransientFailuresOfVersionAndManifestAreRetriedOthersFailAtOnce) {
    struct Case {
        std::string what;
        std::vector<HttpTestServer::Response> failures;
        int calls;  // requests until the result
        // Empty when the fetch is expected to succeed in the end.
        std::string error;
    };
    // The call count is the failures met plus the final success, so two failures make 3 requests.
    // With three retries allowed, four answers of 503 use up 1 + 3 = 4 requests and the last error
    // becomes the result. 404 and 403 stop after a single request.
    const std::vector<Case> cases{
        {"503 twice", {Status(503), Status(503)}, 3, ""},
        {"429, then cut", {Status(429), CutShort(kManifest, 10)}, 3, ""},
        {"503 past the retries", {Status(503), Status(503), Status(503), Status(503)}, 4,
         "HTTP/1.1 503 Service Unavailable"},
        {"404", {Status(404)}, 1, "HTTP/1.1 404 Not Found"},
        {"403", {Status(403)}, 1, "HTTP/1.1 403 Forbidden"},
    };
    for (const bool manifest : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((manifest ? "manifest: " : "version: ") + c.what);
            // A new counter for each case; the route set next replaces the handler that refers to
            // the previous one.
            std::atomic<int> calls{0};
            server.Route("/file", FailingFirst(c.failures, kManifest, calls));
            auto d = Make(1, 3);
            d->SetRetryDelay(0);
            std::string error;
            if (manifest) {
                auto result = d->DownloadManifest("file");
                ASSERT_TRUE(StepUntilDone(result));
                error = ErrorOf(result);
                if (error.empty()) {
                    EXPECT_EQ(result->Result()->Version(), 4);
                }
            } else {
                auto result = d->DownloadVersion("file");
                ASSERT_TRUE(StepUntilDone(result));
                error = ErrorOf(result);
                if (error.empty()) {
                    EXPECT_EQ(result->Result(), kManifest);
                }
            }
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(calls.load(), c.calls);
        }
    }
    int retries = 0;
    for (auto& [type, text] : logs.lines) retries += text.starts_with("Retrying 'file' in ");
    // The log collects over both kinds of fetch. One pass gives 2 + 2 + 3 retries, the 404 and 403
    // cases add none, and two passes make 14.
    EXPECT_EQ(retries, 2 * (2 + 2 + 3));
}

TEST_F(TextFetchTest, VersionRetryWaitsForItsBackOffOnTheEngineClock) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Clock::Install(clock);
    std::atomic<int> calls{0};
    server.Route("/version.txt", FailingFirst({Status(503)}, "5", calls));
    auto d = Make(1, 1);
    d->SetRetryDelay(2.0);  // the first retry waits 1 to 2 s
    auto result = d->DownloadVersion("version.txt");
    // Stepping until the retry is the latest log line makes sure the failure has been handled
    // before the clock moves; time advanced earlier would not count towards the wait.
    ASSERT_TRUE(StepUntil([&] { return !logs.lines.empty() && logs.lines.back().second.starts_with("Retrying"); }));
    // 999 ms is just under the shortest possible wait of 1 s, so the frames stepped next must not
    // send a second request.
    clock->AdvanceMillis(999);
    for (int i = 0; i < 5; ++i) eng.Step();
    EXPECT_EQ(calls.load(), 1);
    // Together with the 999 ms this makes 2000 ms, the longest possible wait, so the retry is due
    // whatever delay was chosen.
    clock->AdvanceMillis(1001);
    // A non-fatal check, so that the manual clock is still taken out below when the fetch does not
    // finish.
    EXPECT_TRUE(StepUntilDone(result));
    engine::Clock::Install(nullptr);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(ErrorOf(result), "");
}

TEST_F(TextFetchTest, ManifestComesFromAMirrorAndItsSignatureFromTheSameMirror) {
    const auto key = framework::GenerateSigningKey();
    const std::string signature = framework::SignDetached(key.privateKeyPem, kManifest);
    HttpTestServer mirror;
    mirror.SetBody("/manifest_app.dat", kManifest);
    mirror.SetBody("/manifest_app.dat.sig", signature);
    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/";
    // The base address lacks the manifest but holds a signature of another text.
    server.SetStatus("/manifest_app.dat", 404, "none");
    // The signature is genuine but belongs to other text, so pairing it with the mirror's manifest
    // would fail verification.
    server.SetBody("/manifest_app.dat.sig", framework::SignDetached(key.privateKeyPem, "forged"));
    struct Case {
        std::string what, base;
        bool demoted;
    };
    // Both bases force the manifest to come from the mirror, but only the refused connection
    // counts as transient and moves the base behind it. A 404 leaves the order as it was.
    for (const Case& c : {Case{"connections refused", refused, true}, Case{"404 at the base", server.Url("/"), false}}) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<WebRequestDownloader>(framework::Uri(c.base), 1);
        d->SetRetryCount(1);
        d->SetRetryDelay(0);
        d->SetManifestPublicKey(key.publicKey);
        d->SetMirrors({framework::Uri(mirror.Url("/"))});
        auto result = d->DownloadManifest("manifest_app.dat");
        ASSERT_TRUE(StepUntilDone(result));
        ASSERT_EQ(ErrorOf(result), "");
        EXPECT_EQ(result->Result()->Version(), 4);
        EXPECT_EQ(mirror.RequestCount("/manifest_app.dat.sig"), 1);
        EXPECT_EQ(server.RequestCount("/manifest_app.dat.sig"), 0);
        // A source that failed transiently goes last for the bundles too.
        EXPECT_EQ(d->BundleSources()[0].OriginalString(), c.demoted ? mirror.Url("/") : c.base);
        // The mirror serves both cases, and its count of exactly one signature request has to
        // start from zero in each.
        mirror.ResetCounters();
    }
    // A signature its source cannot give is not looked for elsewhere.
    mirror.SetStatus("/manifest_app.dat.sig", 404, "none");
    auto d = std::make_shared<WebRequestDownloader>(framework::Uri(server.Url("/")), 1);
    d->SetManifestPublicKey(key.publicKey);
    d->SetMirrors({framework::Uri(mirror.Url("/"))});
    auto result = d->DownloadManifest("manifest_app.dat");
    ASSERT_TRUE(StepUntilDone(result));
    // The refusal names the mirror's address, which shows that the manifest was accepted from
    // there before its signature was missed.
    EXPECT_NE(ErrorOf(result).find("'" + mirror.Url("/manifest_app.dat") + "' is refused: its signature"),
              std::string::npos)
        << ErrorOf(result);
    EXPECT_EQ(server.RequestCount("/manifest_app.dat.sig"), 0);
}

TEST_F(TextFetchTest, ManifestIsParsedOrFailsWithTheParsersError) {
    const std::string good =
        R"({"version":4,"defaultVariant":"","bundleInfos":[{"name":"ui","filename":"ui.bundle","fileSize":9}]})";
    server.SetBody("/good.dat", good);
    auto ok = Make()->DownloadManifest("good.dat");
    ASSERT_TRUE(StepUntilDone(ok));
    ASSERT_FALSE(ok->IsFailed()) << ErrorOf(ok);
    EXPECT_EQ(ok->Result()->ToJson(), framework::BundleManifest::Parse(good).ToJson());

    // In order: nothing, text that is not JSON, JSON that is not an object, a version given as a
    // string, and a bundle entry without file name and size.
    for (const std::string& body : {std::string(), std::string("garbage"), std::string("[1,2]"),
                                   std::string(R"({"version":"4","bundleInfos":[]})"),
                                   std::string(R"({"version":1,"bundleInfos":[{"name":"a"}]})")}) {
        SCOPED_TRACE(body);
        server.SetBody("/bad.dat", body);
        std::string parserError;
        try {
            // The address goes in as well because the two error texts are compared whole.
            framework::BundleManifest::Parse(body, server.Url("/bad.dat"));
        } catch (const engine::FormatException& e) {
            parserError = e.what();
        }
        ASSERT_FALSE(parserError.empty());
        auto bad = Make()->DownloadManifest("bad.dat");
        ASSERT_TRUE(StepUntilDone(bad));
        EXPECT_EQ(ErrorOf(bad), parserError);
        // Get() throws the parser's own exception type, not just a general failure with the same
        // text.
        EXPECT_THROW(bad->Get(), engine::FormatException);
    }
}

TEST_F(TextFetchTest, HangingServerIsEndedByTheStallTimeout) {
    server.Route("/hang.txt", Stalled(Pattern(100), 0));
    const auto saved = engine::WebRequest::DefaultSettings();
    engine::WebRequest::SetDefaultSettings({5.0, 0.3});
    auto result = Make()->DownloadVersion("hang.txt");
    // Kept in a variable and asserted only after the settings are restored. They are shared by all
    // requests, and a failed ASSERT returns at once, which would leave the short timeout in force
    // for later tests.
    bool done = StepUntilDone(result);
    engine::WebRequest::SetDefaultSettings(saved);
    ASSERT_TRUE(done);
    EXPECT_NE(ErrorOf(result).find("Stall timeout"), std::string::npos) << ErrorOf(result);
    server.ReleaseStalls();
}

TEST_F(TextFetchTest, AbandonedRoutineReleasesItsRequest) {
    server.Route("/manifest.dat", Stalled(Pattern(100), 10));
    auto result = Make()->DownloadManifest("manifest.dat");
    // The request must have reached the server first; otherwise the count of 0 below could be met
    // without anything having been released.
    ASSERT_TRUE(server.WaitForInFlight(1));
    eng.Shutdown();  // stops every routine
    EXPECT_TRUE(server.WaitForInFlight(0));
    // Stopping the routine does not complete its result, so a caller still waiting on it sees
    // neither a value nor an error.
    EXPECT_FALSE(result->IsDone());
}

TEST_F(TextFetchTest, RunningFetchKeepsItsDownloaderAlive) {
    server.SetBody("/v.txt", "7");
    auto downloader = Make();
    auto result = downloader->DownloadVersion("v.txt");
    // Gives up the test's own reference while the fetch is still pending, so from here the running
    // routine has to hold the downloader.
    downloader.reset();
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_EQ(result->Result(), "7");
}

}  // namespace
