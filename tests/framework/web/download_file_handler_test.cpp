/*
 * Downloads files from a local HTTP server, and once from a file URL, through a handler that
 * writes to disk instead of memory. The data first goes to a file named after the target plus
 * ".tmp", which is moved over the target only when the transfer succeeds. The tests stop, cut or
 * drop transfers at known byte counts to show that the target keeps its old content until then.
 * They also check that a new handler empties a leftover temp file, and that file system errors are
 * reported apart from network ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/web/web_request.hpp"
#include "framework/web/download_file_handler.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace {

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestResult;
using framework::DownloadFileHandler;
using ferlow_test::HttpTestServer;
using ferlow_test::ReadFile;
using ferlow_test::WaitUntil;

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    // The text repeats every 23 bytes, which does not divide the round sizes used below, so a lost
    // or misplaced chunk shows up. Byte 10'000, for example, is 'A' + 18, which is 'S', where a
    // block starting over would have 'A'.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + i % 23);
    return text;
}

class DownloadFileHandlerTest : public ::testing::Test {
protected:
    // Runs one GET into `target` and returns the finished request.
    std::unique_ptr<WebRequest> Fetch(const std::string& url, const std::string& target) {
        auto request = WebRequest::Get(url, std::make_shared<DownloadFileHandler>(target));
        request->SendWebRequest();
        // A timeout only marks the test as failed, so the unfinished request is still returned to
        // the caller.
        EXPECT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        return request;
    }

    HttpTestServer server;
    ferlow_test::TempDir dir;
    const std::string body = Pattern(300'000);
};

TEST_F(DownloadFileHandlerTest, SuccessWritesTheTargetInNewFoldersAndLeavesNoTemp) {
    server.SetBody("/b.bundle", body);
    std::string local = dir.Write("source.bin", body);
    struct Case {
        std::string url;
        std::string target;
        bool oldContent;
    };
    // The cases cover a target in folders that do not exist yet, one that replaces an old file,
    // and a source read from disk instead of the server.
    for (const Case& c : {Case{server.Url("/b.bundle"), (dir / "bundles/x/y/b.bundle").string(), false},
                          Case{server.Url("/b.bundle"), (dir / "bundles/old.bundle").string(), true},
                          Case{"file://" + local, (dir / "copied/b.bundle").string(), false}}) {
        SCOPED_TRACE(c.target);
        if (c.oldContent) dir.Write("bundles/old.bundle", "previous version");
        auto request = Fetch(c.url, c.target);
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300'000 bytes twice.
        EXPECT_TRUE(ReadFile(c.target) == body);
        EXPECT_FALSE(fs::exists(c.target + ".tmp"));
        EXPECT_EQ(request->Text(), "");  // nothing kept in memory
    }
}

TEST_F(DownloadFileHandlerTest, TargetKeepsItsOldContentUntilTheTransferSucceeds) {
    HttpTestServer::Response response;
    response.body = body;
    // The server pauses after a third of the body, which gives the test a steady moment to look at
    // both files.
    response.stallAfter = 100'000;
    server.Route("/b", response);
    std::string target = dir.Write("b.bundle", "previous version");

    auto request = WebRequest::Get(server.Url("/b"), std::make_shared<DownloadFileHandler>(target));
    request->SendWebRequest();
    ASSERT_TRUE(WaitUntil([&] { return request->DownloadedBytes() == 100'000; }));
    // Each chunk is on disk as soon as it arrived.
    EXPECT_EQ(fs::file_size(target + ".tmp"), 100'000u);
    EXPECT_EQ(ReadFile(target), "previous version");

    // Waits until the server has really paused, so that the release has a stalled response to let
    // go.
    ASSERT_TRUE(server.WaitForStalled(1));
    server.ReleaseStalls();
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_TRUE(ReadFile(target) == body);
}

TEST_F(DownloadFileHandlerTest, FailedTransferLeavesTheTargetAndTheNextAttemptClearsTheStaleTemp) {
    HttpTestServer::Response cut;
    cut.body = body;
    // The connection ends after 50'000 of 300'000 bytes, so the request fails with part of the
    // body already received.
    cut.cutAfter = 50'000;
    cut.chunkSize = 10'000;
    server.Route("/cut", cut);
    server.SetStatus("/missing", 404, "no such bundle");
    server.SetBody("/good", body);
    struct Case {
        const char* path;
        WebRequestResult result;
        bool existedBefore;
    };
    for (const Case& c : {Case{"/cut", WebRequestResult::ConnectionError, false},
                          Case{"/cut", WebRequestResult::ConnectionError, true},
                          Case{"/missing", WebRequestResult::ProtocolError, false}}) {
        SCOPED_TRACE(std::string(c.path) + (c.existedBefore ? " over an old file" : ""));
        std::string target = (dir / "t/b.bundle").string();
        // The retry of the case before left a complete target here; without this the checks on
        // whether it existed would be wrong.
        fs::remove_all(dir / "t");
        if (c.existedBefore) dir.Write("t/b.bundle", "previous version");

        auto failed = Fetch(server.Url(c.path), target);
        EXPECT_EQ(failed->Result(), c.result);
        EXPECT_NE(failed->Error(), "");
        EXPECT_EQ(fs::exists(target), c.existedBefore);
        if (c.existedBefore) {
            EXPECT_EQ(ReadFile(target), "previous version");
        }
        EXPECT_TRUE(fs::exists(target + ".tmp"));  // left behind for the next attempt

        // Making the handler is enough to empty the old temp file, before any request is sent;
        // otherwise new data could end up behind stale bytes.
        auto handler = std::make_shared<DownloadFileHandler>(target);
        EXPECT_EQ(fs::file_size(target + ".tmp"), 0u);  // the stale part is gone at once
        auto retry = WebRequest::Get(server.Url("/good"), handler);
        retry->SendWebRequest();
        ASSERT_TRUE(WaitUntil([&] { return retry->IsDone(); }));
        EXPECT_EQ(retry->Result(), WebRequestResult::Success);
        EXPECT_TRUE(ReadFile(target) == body);
        EXPECT_FALSE(fs::exists(target + ".tmp"));
    }
}

TEST_F(DownloadFileHandlerTest, FileSystemFailuresAreDataProcessingErrors) {
    server.SetBody("/b", body);
    dir.Write("blocker", "a file where a folder should be");
    // A folder sits where the target file should go, so the download itself works and only the
    // final move fails.
    fs::create_directories(dir / "taken/b.bundle");
    struct Case {
        std::string target;
        const char* error;
        int requests;
    };
    // The request counts show when each failure is noticed: the missing folder before the server
    // is contacted, the blocked move after one full request.
    for (const Case& c : {Case{(dir / "blocker/sub/b.bundle").string(), "Cannot create folder", 0},
                          Case{(dir / "taken/b.bundle").string(), "Cannot move", 1}}) {
        SCOPED_TRACE(c.target);
        server.ResetCounters();
        auto request = Fetch(server.Url("/b"), c.target);
        EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
        EXPECT_EQ(server.TotalRequests(), c.requests);
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken/b.bundle"));
}

TEST_F(DownloadFileHandlerTest, ReleasingARunningDownloadKeepsTheTarget) {
    HttpTestServer::Response response;
    response.body = body;
    response.stallAfter = 1000;
    server.Route("/b", response);
    std::string target = dir.Write("b.bundle", "previous version");
    auto request = WebRequest::Get(server.Url("/b"), std::make_shared<DownloadFileHandler>(target));
    request->SendWebRequest();
    ASSERT_TRUE(WaitUntil([&] { return request->DownloadedBytes() == 1000; }));
    // Destroying the request in mid-transfer has to end it; the server then sees no request in
    // flight, and the partial data must not replace the target.
    request.reset();
    EXPECT_TRUE(server.WaitForInFlight(0));
    EXPECT_EQ(ReadFile(target), "previous version");
}

}  // namespace
