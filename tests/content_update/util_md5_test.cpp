/*
 * Checks MD5 digests of strings and files and the errors for paths that cannot be opened. Strings
 * are compared with fixed digests, while files are compared both with the system's md5sum and with
 * the string digest of the same bytes, so the two ways of hashing must agree. Files live in a
 * temporary folder made for each test. The file checks need a POSIX shell with md5sum on its path.
 */
#include "content_update/util_md5.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "support/temp_dir.hpp"

namespace {

using Script::Utility::UtilMd5;

// The digest the system's md5sum computes for `path`.
std::string Md5sum(const std::string& path) {
    // The quotes keep a path with spaces in one piece for the shell; the path itself must not
    // contain a single quote.
    std::string command = "md5sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    char line[256] = {};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    ::pclose(pipe);
    // md5sum prints 32 hex digits followed by the file name. No output gives an empty string,
    // which equals no digest, so a failed command fails the comparison.
    return out.substr(0, 32);
}

TEST(UtilMd5Test, StringDigestsAreLowerCaseHexOfTheUtf8Bytes) {
    struct Case {
        const char* text;
        const char* digest;
    };
    for (const Case& c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                          Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                          Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                          // UTF-8 bytes, not UTF-16 (which would give 5c1592bb...)
                          Case{"中文 café", "ab350ab81350e5d510a612316c34fdec"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilMd5::md5(c.text), c.digest);
    }
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after "a".
    EXPECT_EQ(UtilMd5::md5(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(UtilMd5Test, FileDigestsMatchMd5sumAndTheStringDigest) {
    ferlow_test::TempDir dir;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(3 * 1024 * 1024 + 17, '\0');  // spans several read blocks, ends mid-block
    for (char& c : binary) c = static_cast<char>(random());
    for (const std::string& content : {std::string(), std::string("中文 café\n"), binary}) {
        // The size makes the names distinct, from f0 for the empty file to f3145745 for the large
        // one.
        std::string path = dir.Write("f" + std::to_string(content.size()), content);
        SCOPED_TRACE(path);
        EXPECT_EQ(UtilMd5::md5file(path), Md5sum(path));
        EXPECT_EQ(UtilMd5::md5file(path), UtilMd5::md5(content));
    }
}

TEST(UtilMd5Test, UnopenableFilesFailWithTheReason) {
    ferlow_test::TempDir dir;
    std::string missing = (dir / "missing.bin").string();
    std::string missingFolder = (dir / "no/such/folder/f.bin").string();
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases;
    if (::geteuid() != 0) {  // root may write anything, so this case needs a normal user
        std::string readOnly = dir.Write("read-only.bin", "data");
        ::chmod(readOnly.c_str(), 0444);
        cases.push_back({readOnly, "md5file() fail, error:Access to the path '" + readOnly +
                                       "' is denied. (Permission denied)"});
    }
    // A folder is something even root cannot open for writing.
    cases.push_back({missing, "md5file() fail, error:Could not find file '" + missing + "'."});
    cases.push_back(
        {missingFolder, "md5file() fail, error:Could not find a part of the path '" + missingFolder + "'."});
    cases.push_back({dir.str(), "md5file() fail, error:Access to the path '" + dir.str() + "' is denied. (Is a directory)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            UtilMd5::md5file(c.path);
            // Reached only when nothing was thrown. It records the failure without returning, so
            // the remaining paths are still tried.
            ADD_FAILURE() << "no error";
        } catch (const engine::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
