/*
 * Pins down how an address is parsed, normalised and extended by a file name, with each rule given
 * as a row of input and expected text. Combine is checked from both sides: what it resolves inside
 * a folder, and which names it refuses because they would lead out of it.
 */
#include "framework/resources/uri.hpp"

#include <gtest/gtest.h>

#include "engine/exceptions.hpp"

using framework::Uri;

namespace {

TEST(UriTest, SchemeAndNormalisedText) {
    // Scheme and host are lower-cased while the path keeps its case, and a bare host gains a
    // slash. An absolute path becomes a file URL with its space written as %20. A relative path
    // has an empty scheme and stays as it is.
    struct Case {
        const char* text;
        const char* scheme;
        const char* absolute;
    } cases[] = {
        {"HTTP://Example.COM/Bundles/", "http", "http://example.com/Bundles/"},
        {"https://cdn.test", "https", "https://cdn.test/"},
        {"/data/my bundles/", "file", "file:///data/my%20bundles/"},
        {"file:///data/b/", "file", "file:///data/b/"},
        {"jar:file:///app.apk!/assets/", "jar", "jar:file:///app.apk!/assets/"},
        {"bundles/", "", "bundles/"},
    };
    for (const auto& c : cases) {
        Uri uri(c.text);
        EXPECT_EQ(uri.Scheme(), c.scheme) << c.text;
        EXPECT_EQ(uri.AbsoluteUri(), c.absolute) << c.text;
        EXPECT_EQ(uri.OriginalString(), c.text);
    }
}

TEST(UriTest, CombineResolvesAFileNameAgainstAFolder) {
    // The base may lack its final slash, and "./" and "//" are tidied away. Escaping depends on
    // the base: file paths keep their spaces, while over HTTP "#" must become %23 or it would
    // start a fragment.
    struct Case {
        const char* base;
        const char* filename;
        const char* expected;
    } cases[] = {
        {"/data/bundles/", "ui/main.bundle", "/data/bundles/ui/main.bundle"},
        {"/data/bundles", "a.bundle", "/data/bundles/a.bundle"},
        {"/data/bundles/", "./a//b.bundle", "/data/bundles/a/b.bundle"},
        {"/pkg/app.zip!/StreamingAssets/bundles/", "a b.bundle", "/pkg/app.zip!/StreamingAssets/bundles/a b.bundle"},
        {"http://h/b/", "a b#1.bundle", "http://h/b/a%20b%231.bundle"},
    };
    for (const auto& c : cases) EXPECT_EQ(Uri(c.base).Combine(c.filename).ToString(), c.expected) << c.filename;
}

TEST(UriTest, CombineRefusesNamesThatLeaveTheFolder) {
    // In "a/../../x" the first ".." only undoes "a" and the second leaves the folder. The
    // backslash form must be caught as well.
    for (const char* bad : {"/etc/passwd", "../x.bundle", "a/../../x", "", "C:\\x", "a\\..\\..\\x"})
        EXPECT_THROW(Uri("http://h/b/").Combine(bad), engine::ArgumentException) << bad;
}

}  // namespace
