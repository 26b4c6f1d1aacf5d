/*
 * Checks how a URL string is sorted into an HTTP address, a local file path, an entry inside a
 * zip, or an unsupported form. A table drives the parser and compares kind, path and entry, and a
 * second test calls the percent decoder directly on broken and multi-byte escapes.
 */
#include <gtest/gtest.h>

#include "engine/web/web_url.hpp"

namespace {

using engine::web::ParseWebUrl;
using engine::web::PercentDecode;
using Kind = engine::web::WebUrl::Kind;

TEST(WebUrlTest, AddressFormsAreToldApart) {
    struct Case {
        const char* url;
        Kind kind;
        const char* path;
        const char* entry;
    };
    const Case cases[] = {
        {"https://cdn.example/a", Kind::Http, "", ""},
        {"HTTP://cdn.example/a", Kind::Http, "", ""},
        {"/data/a%20b.txt", Kind::File, "/data/a%20b.txt", ""},  // plain paths are taken literally
        {"relative/file.txt", Kind::File, "relative/file.txt", ""},
        {"file:///data/a%20b.txt", Kind::File, "/data/a b.txt", ""},
        {"FILE://localhost/data/x", Kind::File, "/data/x", ""},
        {"file:/data/x", Kind::File, "/data/x", ""},
        {"jar:file:///app.apk!/assets/bundles/m.dat", Kind::ZipEntry, "/app.apk", "assets/bundles/m.dat"},
        {"jar:file:///my%20app.zip!/a%2Bb.txt", Kind::ZipEntry, "/my app.zip", "a+b.txt"},
        {"jar:file:///app.apk!/", Kind::Unsupported, "", ""},
        {"jar:file:///app.apk", Kind::Unsupported, "", ""},
        {"jar:http://host/app.apk!/a", Kind::Unsupported, "", ""},
        {"file://otherhost/x", Kind::Unsupported, "", ""},
        {"file://", Kind::Unsupported, "", ""},
        {"ws://host/socket", Kind::Unsupported, "", ""},
        {"", Kind::Unsupported, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = ParseWebUrl(c.url);
        EXPECT_EQ(url.kind, c.kind);
        EXPECT_EQ(url.path, c.path);
        EXPECT_EQ(url.entry, c.entry);
        // An error text must be present exactly when the kind is Unsupported, so a form can
        // neither be refused silently nor accepted with an error attached.
        EXPECT_EQ(url.error.empty(), c.kind != Kind::Unsupported);
    }
}

TEST(WebUrlTest, MalformedEscapesStayAsWritten) {
    // A % is decoded when two hex digits follow: %41 becomes A, while %zz and the cut-off %4 pass
    // through unchanged.
    EXPECT_EQ(PercentDecode("a%41%zz%4"), "aA%zz%4");
    EXPECT_EQ(PercentDecode("%"), "%");
    EXPECT_EQ(PercentDecode("%e4%b8%ad"), "\xe4\xb8\xad");
}

}  // namespace
