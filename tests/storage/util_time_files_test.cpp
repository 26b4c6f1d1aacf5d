// Util's time stamp, log lines, file reading and copying (real files, file
// URLs and a loopback HTTP server).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/clock.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "storage/util.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using Script::Utility::Util;

// Checks the time stamp, the logging of string lists, and file reading and copying. The time test
// feeds pairs of nanoseconds and expected text through a manual clock. The file tests share a
// fixture with a temporary folder and a loopback HTTP server, and drive copy routines frame by
// frame through RunToEnd, which hands back the error the routine ended with, or null.
struct TimeCase {
    int64_t utcNanos;
    const char* text;
};

// Ties go to the even millisecond: 1.5 and 2.5 both give 2, while 2.5001 is past the tie and gives
// 3. The large values show that this holds at full size, where a tie at ...124.5 stays at 124.
TEST(UtilGetTime, RoundsMillisecondsHalfToEven) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Clock::Install(clock);
    const TimeCase cases[] = {
        {0, "0"},
        {500'000, "0"},    // 0.5 ms: the even neighbour is 0
        {1'500'000, "2"},  // 1.5 ms
        {2'500'000, "2"},
        {2'500'100, "3"},  // past the half
        {1'700'000'000'123'400'000, "1700000000123"},
        {1'700'000'000'124'500'000, "1700000000124"},
    };
    for (const auto& c : cases) {
        clock->SetUtcNanos(c.utcNanos);
        EXPECT_EQ(Util::GetTime(), c.text) << c.utcNanos;
    }
    // The manual clock is shared through a static call, so it is taken out before the last check.
    // Millisecond counts have 13 digits from 2001 until 2286.
    engine::Clock::Install(nullptr);
    EXPECT_EQ(Util::GetTime().size(), 13u);  // present-day dates
}

TEST(UtilTestStringArr, LogsEveryElementInOrder) {
    std::vector<std::string> lines;
    engine::Debug::SetStderrEnabled(false);
    // The listener writes to the local vector by reference, so it must be removed before the test
    // returns. Lines of other log types are skipped.
    int handle = engine::Debug::AddListener([&](const std::string& text, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Log) lines.push_back(text);
    });
    // The empty string in the middle must still produce a log line of its own.
    Util::TestStringArr({"b", "", "a"});
    engine::Debug::RemoveListener(handle);
    engine::Debug::SetStderrEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"b", "", "a"}));
}

class UtilFilesTest : public ::testing::Test {
protected:
    // Runs a copy routine to its end (bounded: a few seconds of frames).
    static std::exception_ptr RunToEnd(framework::Routine routine) {
        // The loop ends as soon as MoveNext returns false. A routine that never finishes runs into
        // the frame limit and fails the IsDone check instead of hanging the test.
        for (int frame = 0; frame < 5000 && routine.MoveNext(); ++frame)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(routine.IsDone());
        return routine.Error();
    }
    ferlow_test::TempDir tmp;
    ferlow_test::HttpTestServer server;
};

TEST_F(UtilFilesTest, ReadFileGivesTheWholeTextOrNone) {
    const std::string text = "line one\nzwei \xE2\x82\xAC\n";
    const std::string path = tmp.Write("a.txt", text);
    server.SetBody("/v.txt", "1.2.3");
    server.SetStatus("/gone", 404, "not here");
    EXPECT_EQ(Util::ReadFile(path), text);
    EXPECT_EQ(Util::ReadFile("file://" + path), text);
    EXPECT_EQ(Util::ReadFile(server.Url("/v.txt")), "1.2.3");
    EXPECT_EQ(Util::ReadFile((tmp / "missing.txt").string()), std::nullopt);
    // The 404 reply carries a body, yet the result must be empty: an error page does not count as
    // the file's text.
    EXPECT_EQ(Util::ReadFile(server.Url("/gone")), std::nullopt);
    EXPECT_EQ(Util::ReadFile(tmp.str()), std::nullopt);  // a folder
}

TEST_F(UtilFilesTest, CopyWritesExactBytesAndLeavesTheDestinationOnAFailedRead) {
    // The explicit length of 9 is needed because the literal begins with a zero byte; without it
    // the string would be empty.
    std::string bytes("\x00\x01\xFF\r\n PNG", 9);
    const std::string src = tmp.Write("src.bin", bytes);
    const std::string dest = tmp.Write("dest.bin", "old content");

    // A source that can't be read ends the routine without an error, so the untouched destination
    // is the only sign of the failure. The missing file and the 404 reply behave alike.
    EXPECT_EQ(RunToEnd(Util::Copy((tmp / "missing.bin").string(), dest)), nullptr);
    EXPECT_EQ(ferlow_test::ReadFile(dest), "old content");
    server.SetStatus("/missing", 404, "error page");
    EXPECT_EQ(RunToEnd(Util::Copy(server.Url("/missing"), dest)), nullptr);
    EXPECT_EQ(ferlow_test::ReadFile(dest), "old content");

    EXPECT_EQ(RunToEnd(Util::Copy(src, dest)), nullptr);
    EXPECT_EQ(ferlow_test::ReadFile(dest), bytes);
    server.SetBody("/remote.bin", bytes + bytes);
    // No file exists here yet, so this copy has to create its destination, while the one before
    // replaced old content.
    const std::string fresh = (tmp / "fresh.bin").string();
    EXPECT_EQ(RunToEnd(Util::Copy(server.Url("/remote.bin"), fresh)), nullptr);
    EXPECT_EQ(ferlow_test::ReadFile(fresh), bytes + bytes);
}

TEST_F(UtilFilesTest, CopyReturnsAtOnceAndEndsWithTheWriteError) {
    const std::string src = tmp.Write("src.txt", "x");
    // The source is readable and only the destination's folder is missing, so the error must come
    // from the write. Unlike a failed read, it is kept in the routine and not thrown by Copy
    // itself.
    framework::Routine routine = Util::Copy(src, (tmp / "no/such/dir/out.txt").string());
    EXPECT_FALSE(routine.IsDone());  // nothing ran yet
    auto error = RunToEnd(std::move(routine));
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), engine::DirectoryNotFoundException);
}

}  // namespace
