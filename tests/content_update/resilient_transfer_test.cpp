// DownloadBundles on unreliable servers: resuming a cut transfer, retries
// with back-off, mirrors, and the byte budget. The faults come from the
// loopback test server's handlers, which also count the body bytes they send.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "content_update/retry_policy.hpp"
#include "downloader_fixture.hpp"
#include "engine/clock.hpp"
#include "range_server.hpp"

namespace {

namespace fs = std::filesystem;
using content_update_test::DownloaderTest;
using content_update_test::InfoFor;
using content_update_test::Pattern;
using ferlow_test::HttpTestServer;
using ferlow_test::ReadFile;
using content_update_test::RangeServer;
using Script::Downloader::BundleList;
using Script::Downloader::WebRequestDownloader;

class ResilientTransferTest : public DownloaderTest {
protected:
    // Runs one DownloadBundles to its end; its error text ("" on success).
    std::string Download(const std::shared_ptr<WebRequestDownloader>& d, const BundleList& bundles) {
        auto result = d->DownloadBundles(bundles);
        EXPECT_TRUE(StepUntilDone(result));
        // A result that ran out of time has not failed, so ErrorOf would give "" and it would look
        // like success. The separate text prevents that.
        return result->IsDone() ? ErrorOf(result) : "not done";
    }
};

TEST_F(ResilientTransferTest, CutTransferResumesWithRangeAndIfRangeAndMovesOnlyTheRest) {
    const std::string body = Pattern(40'000);
    RangeServer file(server, "/b.bundle");
    file.Set(body, "\"v1\"");
    // The cuts fall after the first byte, in the middle, and one byte before the end.
    for (size_t cut : {size_t{1}, size_t{20'000}, size_t{39'999}}) {
        SCOPED_TRACE(cut);
        // The bundle installed by the previous round would count as present, and nothing would be
        // requested.
        fs::remove(Storable("b.bundle"));
        const size_t sentBefore = file.BytesSent();
        const size_t requestsBefore = file.Requests().size();
        // The cut applies to one answer only, so the second download below runs to its end.
        file.CutNextAt(cut);
        // Make sets no retries, so the cut ends the first download and the partial file can be
        // inspected before the second one resumes it.
        auto d = Make(1);
        EXPECT_FALSE(Download(d, {InfoFor("b", "b.bundle", body)}).empty());
        EXPECT_FALSE(fs::exists(Storable("b.bundle")));
        EXPECT_EQ(fs::file_size(Storable("b.bundle.tmp")), cut);  // kept for the next attempt
        // The bytes in the partial file count as done: with a cut at 20,000, 20,000 of the 40,000
        // are left.
        EXPECT_EQ(d->GetDownloadSize({InfoFor("b", "b.bundle", body)}), static_cast<int64_t>(body.size() - cut));

        EXPECT_EQ(Download(d, {InfoFor("b", "b.bundle", body)}), "");
        EXPECT_EQ(ReadFile(Storable("b.bundle")), body);
        EXPECT_FALSE(fs::exists(Storable("b.bundle.tmp")));
        EXPECT_FALSE(fs::exists(Storable("b.bundle.tmp.validator")));
        auto seen = file.Requests();
        ASSERT_EQ(seen.size(), requestsBefore + 2);
        EXPECT_EQ(seen.back().range, "bytes=" + std::to_string(cut) + "-");
        EXPECT_EQ(seen.back().ifRange, "\"v1\"");
        // The first answer sends `cut` bytes and the second body.size() - cut, for example 1 +
        // 39,999.
        EXPECT_EQ(file.BytesSent() - sentBefore, body.size());  // no byte twice
    }
}

TEST_F(ResilientTransferTest, IgnoredRangeOrChangedFileStartsFromZeroAndAWrongResumeIsNeverInstalled) {
    const std::string v1 = Pattern(30'000, 'a'), v2 = Pattern(30'000, 'q');
    struct Case {
        std::string what;
        bool ignoreRanges;
        std::string newBody, newEtag;  // what the server holds at the second attempt
        bool firstAttemptFails;        // the resumed answer fails its check
    };
    // In the first two cases the server answers with the whole file, so the 10,000 kept bytes have
    // to be dropped and not added to. In the third the ETag still matches, the server sends only
    // the rest, and the mixture can be caught by its digest alone.
    for (const Case& c : {Case{"range ignored", true, v1, "\"v1\"", false},
                          Case{"file changed (new ETag)", false, v2, "\"v2\"", false},
                          Case{"file changed under the same ETag", false, v2, "\"v1\"", true}}) {
        SCOPED_TRACE(c.what);
        HttpTestServer fresh;
        RangeServer file(fresh, "/b.bundle");
        file.Set(v1, "\"v1\"");
        file.CutNextAt(10'000);
        // Make is tied to the fixture's server, so the downloader is built by hand and its retries
        // are switched off here.
        auto d = std::make_shared<WebRequestDownloader>(framework::Uri(fresh.Url("/")), 1);
        d->SetRetryCount(0);
        EXPECT_FALSE(Download(d, {InfoFor("b", "b.bundle", v1)}).empty());
        file.IgnoreRanges(c.ignoreRanges);
        // The swap happens between the two attempts, while 10,000 bytes of v1 are waiting in the
        // partial file.
        file.Set(c.newBody, c.newEtag);
        const auto wanted = InfoFor("b", "b.bundle", c.newBody);
        const std::string error = Download(d, {wanted});
        if (c.firstAttemptFails) {
            // 10,000 bytes of v1 and the rest of v2: its digest is neither.
            EXPECT_NE(error.find("The bundle 'b' is corrupt"), std::string::npos) << error;
            // The partial file has to go too. If it stayed, the next attempt would resume the same
            // wrong bytes and fail again.
            EXPECT_FALSE(fs::exists(Storable("b.bundle")));
            EXPECT_FALSE(fs::exists(Storable("b.bundle.tmp")));
            EXPECT_EQ(Download(d, {wanted}), "");
            EXPECT_TRUE(file.Requests().back().range.empty());  // started from zero
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(ReadFile(Storable("b.bundle")), c.newBody);
        // Each case has its own server, but all share the storable folder, so the installed bundle
        // is removed for the next case.
        fs::remove(Storable("b.bundle"));
    }
}

TEST_F(ResilientTransferTest, TransientFailuresAreRetriedOthersFailAtOnce) {
    const std::string body = Pattern(5000);
    struct Case {
        std::string what;
        HttpTestServer::Response failure;
        bool retried;
    };
    auto status = [](int code) {
        HttpTestServer::Response r;
        r.status = code;
        r.body = "error page";
        return r;
    };
    auto cut = content_update_test::CutShort(body, 100);
    auto stall = content_update_test::Stalled(body, 100);
    std::vector<Case> cases{{"503", status(503), true},   {"500", status(500), true}, {"408", status(408), true},
                            {"429", status(429), true},   {"cut", cut, true},         {"stall", stall, true},
                            {"404", status(404), false},  {"403", status(403), false}, {"400", status(400), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Storable("b.bundle"));
        std::atomic<int> calls{0};
        server.Route("/b.bundle", [&](const HttpTestServer::Request&) {
            // Only the first request fails. A retried failure thus makes two requests, a final one
            // makes one.
            if (calls++ == 0) return c.failure;
            HttpTestServer::Response ok;
            ok.body = body;
            return ok;
        });
        // Two retries are allowed although one is enough, so a count of 2 also shows that retrying
        // stops at the first success.
        auto d = Make(1, 2);
        d->SetRetryDelay(0);
        // Without a short limit the stalled case could use up the ten seconds that StepUntilDone
        // waits.
        d->SetStallTimeout(0.2);
        const std::string error = Download(d, {InfoFor("b", "b.bundle", body)});
        EXPECT_EQ(error.empty(), c.retried) << error;
        EXPECT_EQ(calls.load(), c.retried ? 2 : 1);
        EXPECT_EQ(fs::exists(Storable("b.bundle")), c.retried);
    }
    // Lets go of the answer that the server is still holding back from the stall case.
    server.ReleaseStalls();
    // Once the retries are spent the failure is final, with its own text.
    server.SetStatus("/always.bundle", 503, "busy");
    auto d = Make(1, 2);
    d->SetRetryDelay(0);
    EXPECT_EQ(Download(d, {InfoFor("always", "always.bundle", body)}), "HTTP/1.1 503 Service Unavailable");
    // The first attempt and its two retries.
    EXPECT_EQ(server.RequestCount("/always.bundle"), 3);
}

TEST_F(ResilientTransferTest, BackOffDoublesWithJitterAndHonoursRetryAfterOnTheManualClock) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Clock::Install(clock);
    const std::string body = Pattern(2000);
    std::atomic<int> calls{0};
    server.Route("/b.bundle", [&](const HttpTestServer::Request&) {
        HttpTestServer::Response r;
        int n = calls++;
        // Requests 0 and 1 get a plain 503, request 2 a 429 with a wait of its own, and request 3
        // the file. The three retries allowed below are exactly enough to reach it.
        if (n < 2) {
            r.status = 503;
        } else if (n == 2) {
            r.status = 429;
            r.headers.push_back({"Retry-After", "5"});
        } else {
            r.body = body;
        }
        return r;
    });
    auto d = Make(1, 3);
    d->SetRetryDelay(1.0);
    auto result = d->DownloadBundles({InfoFor("b", "b.bundle", body)});
    // The log line is the sign that a failure has been seen and a wait has begun. Moving the clock
    // earlier would be lost on that wait, as it would start from the later time.
    auto retriesLogged = [&] {
        int n = 0;
        for (auto& [type, text] : logs.lines) n += text.starts_with("Retrying AssetBundle 'b'");
        return n;
    };
    // Attempt `attempt` must not come before `lowMs` after the failure was
    // seen, and must come once `highMs` have passed.
    auto expectAttemptWithin = [&](int attempt, int64_t lowMs, int64_t highMs) {
        ASSERT_TRUE(StepUntil([&] { return retriesLogged() == attempt - 1; }));  // the wait begins
        // For attempt 2 the clock moves 499 ms, and five frames must bring no request. It then
        // moves 501 ms more, to 1000 in all, and the request must come. For attempt 4 the steps
        // are 4999 ms and 1 ms.
        clock->AdvanceMillis(lowMs - 1);
        for (int i = 0; i < 5; ++i) eng.Step();
        EXPECT_EQ(calls.load(), attempt - 1) << "attempt " << attempt << " came before " << lowMs << " ms";
        clock->AdvanceMillis(highMs - lowMs + 1);
        EXPECT_TRUE(StepUntil([&] { return calls.load() == attempt; })) << "attempt " << attempt << " by " << highMs;
    };
    expectAttemptWithin(2, 500, 1000);   // 1 s, spread over [0.5, 1]
    expectAttemptWithin(3, 1000, 2000);  // 2 s, spread over [1, 2]
    expectAttemptWithin(4, 5000, 5000);  // 4 s spread, but Retry-After asks for 5
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_TRUE(result->Result()) << ErrorOf(result);
    engine::Clock::Install(nullptr);

    // A hostile Retry-After never holds an update longer than the maximum.
    Script::Downloader::RetryPolicy policy;
    EXPECT_EQ(Script::Downloader::BackoffSeconds(policy, 0, "999999999", 0.0), policy.maxDelaySeconds);
    // Forty doublings would ask for a wait of 2^40 times the base delay, so the maximum has to
    // bound the computed delay as well as the server's header.
    EXPECT_EQ(Script::Downloader::BackoffSeconds(policy, 40, "", 1.0), policy.maxDelaySeconds);
}

TEST_F(ResilientTransferTest, FailingMirrorIsDemotedAndAMissingFileComesFromTheNext) {
    HttpTestServer busy, good;
    const std::string a = Pattern(3000, 'a'), b = Pattern(3000, 'b');
    busy.SetStatus("/a.bundle", 503, "busy");
    busy.SetStatus("/b.bundle", 503, "busy");
    good.SetBody("/a.bundle", a);
    good.SetBody("/b.bundle", b);
    // With one task at a time, b starts only after a has failed on the busy server and demoted it.
    // Run side by side, both could ask it first, and the count of one request below would not
    // hold.
    auto d = std::make_shared<WebRequestDownloader>(framework::Uri(busy.Url("/")), 1);
    d->SetRetryDelay(0);
    d->SetMirrors({framework::Uri(good.Url("/"))});
    EXPECT_EQ(Download(d, {InfoFor("a", "a.bundle", a), InfoFor("b", "b.bundle", b)}), "");
    EXPECT_EQ(ReadFile(Storable("a.bundle")), a);
    EXPECT_EQ(ReadFile(Storable("b.bundle")), b);
    EXPECT_EQ(busy.TotalRequests(), 1);  // demoted after its first failure
    // Demotion reorders the sources and drops none: the busy server is still listed, now behind
    // the good one.
    ASSERT_EQ(d->BundleSources().size(), 2u);
    EXPECT_EQ(d->BundleSources()[0].OriginalString(), good.Url("/"));

    // A final answer (404) from one source sends the bundle to the next at
    // once, with no retry and no demotion.
    HttpTestServer lacking;
    const std::string c = Pattern(500, 'c');
    good.SetBody("/c.bundle", c);
    auto e = std::make_shared<WebRequestDownloader>(framework::Uri(lacking.Url("/")), 1);
    // With no retries allowed, the download can succeed only if going on to the mirror does not
    // count as a retry.
    e->SetRetryCount(0);
    e->SetMirrors({framework::Uri(good.Url("/"))});
    EXPECT_EQ(Download(e, {InfoFor("c", "c.bundle", c)}), "");
    EXPECT_EQ(ReadFile(Storable("c.bundle")), c);
    // A 404 tells about one file and not about the server, so the order stays as it was.
    EXPECT_EQ(e->BundleSources()[0].OriginalString(), lacking.Url("/"));

    // The scheme is checked when the mirrors are set, before any transfer starts.
    EXPECT_THROW(d->SetMirrors({framework::Uri("ws://x/")}), engine::NotSupportedException);
}

TEST_F(ResilientTransferTest, ByteBudgetReportsWhatIsLeftAndLimitsTheRate) {
    const std::string body = Pattern(300'000);
    dir.Write("persist/bundles/present.bundle", "here");
    server.SetBody("/slow.bundle", body);
    auto d = Make(2);
    const BundleList list{InfoFor("present", "present.bundle", "here"), InfoFor("slow", "slow.bundle", body)};
    // The 4 bytes of the bundle that is already there are not counted, so this is 300,000 and not
    // 300,004.
    EXPECT_EQ(d->GetDownloadSize(list), 300'000);
    d->SetMaxBytesPerSecond(1'000'000);
    // The limit is measured in real time, so this test installs no manual clock.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Download(d, list), "");
    // With a first chunk of 131,072 bytes, 168,928 remain, which take about 0.169 s at this rate.
    // The bound of 0.15 s leaves a little room below that.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 300,000 bytes at 1,000,000 per second: 0.3 s, less the first chunk
    // (at most curl's 128 KiB buffer), which goes through at once.
    EXPECT_GE(seconds, 0.15);
    EXPECT_EQ(ReadFile(Storable("slow.bundle")), body);
    EXPECT_EQ(d->GetDownloadSize(list), 0);
}

}  // namespace
