/*
 * Reads files and zip members through WebRequest, using plain paths, file addresses and jar
 * addresses, and checks the outcome with the same calls as for a network request. The fixture
 * writes one file and one zip archive into a temporary directory before each test. The tests build
 * addresses inside that directory, send a request, wait until it is done and read the result.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>

#include "engine/web/web_request.hpp"
#include "support/temp_dir.hpp"
#include "web_test_wait.hpp"

namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using ferlow_test::WaitDone;

// These values run from 0 to 250 and include zero bytes, so code that stops at a terminator would
// return a short body. Index 1 gives 131 and index 2 gives 262 % 251 = 11.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 131 % 251);
    return text;
}

// Writes a real zip with libzip: one compressed and one stored member.
void MakeZip(const std::string& path, const std::string& compressed, const std::string& stored) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    auto add = [&](const char* name, const std::string& data, zip_int32_t method) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive
        // is closed, so data must live until zip_close below.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        ASSERT_NE(source, nullptr);
        zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0), 0);
    };
    add("assets/big text.txt", compressed, ZIP_CM_DEFLATE);
    add("stored.bin", stored, ZIP_CM_STORE);
    ASSERT_EQ(zip_close(archive), 0);
}

class WebRequestLocalTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.Write("some folder/a b.bin", fileBody);
        zip = (dir / "pack.zip").string();
        MakeZip(zip, zipText, zipStored);
    }

    ferlow_test::TempDir dir;
    const std::string fileBody = Pattern(700'000);  // more than one read block
    // The long run compresses strongly, and the tail shows whether inflating went on to the last
    // byte.
    const std::string zipText = std::string(300'000, 'z') + "end";
    const std::string zipStored = "stored bytes";
    std::string file, zip;
};

TEST_F(WebRequestLocalTest, EveryLocalAddressFormReadsTheWholeContent) {
    // Addresses with a scheme carry spaces as %20, while the plain path in the table keeps them as
    // they are.
    std::string escapedFile = dir.str() + "/some%20folder/a%20b.bin";
    struct Case {
        std::string url;
        const std::string* expected;
    };
    for (const Case& c : {Case{file, &fileBody}, Case{"file://" + escapedFile, &fileBody},
                          Case{"file://localhost" + escapedFile, &fileBody}, Case{"file:" + escapedFile, &fileBody},
                          Case{"jar:file://" + zip + "!/assets/big%20text.txt", &zipText},
                          Case{"jar:file://" + zip + "!/stored.bin", &zipStored}}) {
        SCOPED_TRACE(c.url);
        WebRequest request(c.url);
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::Success) << request.Error();
        EXPECT_EQ(request.DownloadedBytes(), c.expected->size());
        EXPECT_FLOAT_EQ(request.DownloadProgress(), 1.0f);
        // No HTTP exchange takes place, so success comes with code 0.
        EXPECT_EQ(request.ResponseCode(), 0);
        EXPECT_TRUE(request.Text() == *c.expected);
    }
}

TEST_F(WebRequestLocalTest, MissingOrUnreadableSourcesAreConnectionErrorsNamingThePath) {
    std::string notZip = dir.Write("plain.txt", "not a zip");
    struct Case {
        std::string url;
        std::string named;
    };
    // In order: no such file, a directory in place of a file, no such archive, no such member, and
    // a file that is not a zip. For the member, the error has to name the path inside the archive.
    for (const Case& c : {Case{dir.str() + "/missing.bin", "missing.bin"},
                          Case{"file://" + dir.str(), dir.str()},
                          Case{"jar:file://" + dir.str() + "/none.zip!/a.txt", "none.zip"},
                          Case{"jar:file://" + zip + "!/assets/absent.txt", "assets/absent.txt"},
                          Case{"jar:file://" + notZip + "!/a.txt", "plain.txt"}}) {
        SCOPED_TRACE(c.url);
        WebRequest request(c.url);
        request.SendWebRequest();
        ASSERT_TRUE(WaitDone(request));
        EXPECT_EQ(request.Result(), WebRequestResult::ConnectionError);
        EXPECT_NE(request.Error().find(c.named), std::string::npos) << request.Error();
        EXPECT_EQ(request.Text(), "");
    }
}

TEST_F(WebRequestLocalTest, EmptyFileSucceedsWithNoBytes) {
    std::string empty = dir.Write("empty", "");
    WebRequest request(empty);
    request.SendWebRequest();
    ASSERT_TRUE(WaitDone(request));
    // No bytes is valid content, not a failed read.
    EXPECT_EQ(request.Result(), WebRequestResult::Success);
    EXPECT_EQ(request.DownloadedBytes(), 0u);
    EXPECT_EQ(request.Text(), "");
}

}  // namespace
