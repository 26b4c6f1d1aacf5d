// app.json's content-update settings reach every downloader made afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content_update/web_request_downloader.hpp"
#include "engine/serialized_fields.hpp"
#include "engine/web/web_request.hpp"
#include "framework/signing/ed25519_signature.hpp"
#include "host/app_package.hpp"
#include "support/temp_dir.hpp"

namespace {

// The settings text is inserted as raw JSON, so callers pass a whole object, braces included.
std::string AppJson(const std::string& settings) {
    return R"({"identifier": "com.t", "firstScene": "Main", "settings": )" + settings + "}";
}

TEST(DownloadSettings, StallTimeoutFromAppJsonIsEveryNewDownloadersDefault) {
    // The defaults are shared by the whole process, so they are saved here and put back below to
    // keep this test from changing others.
    const engine::WebRequestSettings saved = engine::WebRequest::DefaultSettings();
    ferlow_test::TempDir dir;
    // A freshly generated key has the form the loader demands, unlike the "abc" tried further
    // down.
    const std::string key = framework::GenerateSigningKey().publicKey;
    dir.Write("pkg/app.json", AppJson(R"({"downloadStallTimeout": 7.5, "manifestPublicKey": ")" + key + "\"}"));
    host::AppPackage pkg = host::LoadAppPackage((dir / "pkg").string());
    host::ApplyAppPackage(pkg, host::RunOptions{engine::RuntimePlatform::LinuxPlayer, (dir / "data").string()});
    // The downloader has to be made after the package is applied, since it takes its values from
    // the defaults; nothing is set on it directly.
    auto d = std::make_shared<Script::Downloader::WebRequestDownloader>(framework::Uri("http://127.0.0.1/"));
    EXPECT_EQ(d->StallTimeout(), 7.5);
    EXPECT_EQ(d->ManifestPublicKey(), key);
    engine::WebRequest::SetDefaultSettings(saved);
    Script::Downloader::AbstractDownloader::SetDefaultManifestPublicKey("");

    struct Case {
        std::string settings, error;
    };
    // One value has the wrong JSON type and the other is a string that is not a key. Each message
    // must give the full path of the setting.
    for (const Case& c : {Case{R"({"downloadStallTimeout": "soon"})", "settings.downloadStallTimeout: expected a number of seconds"},
                          Case{R"({"manifestPublicKey": "abc"})", "settings.manifestPublicKey: expected the base64"}}) {
        dir.Write("pkg/app.json", AppJson(c.settings));
        try {
            host::LoadAppPackage((dir / "pkg").string());
            // Unlike FAIL, this does not return from the test, so the next case still runs.
            ADD_FAILURE() << "a mistyped setting was accepted: " << c.settings;
        } catch (const engine::ObjectTreeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
