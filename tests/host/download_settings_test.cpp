// app.json's content-update settings reach every downloader made afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content_update/web_request_downloader.hpp"
#include "engine/serialized_fields.hpp"
#include "engine/web/web_request.hpp"
#include "host/app_package.hpp"
#include "support/temp_dir.hpp"

namespace {

std::string AppJson(const std::string& settings) {
    return R"({"identifier": "com.t", "firstScene": "Main", "settings": )" + settings + "}";
}

TEST(DownloadSettings, StallTimeoutFromAppJsonIsEveryNewDownloadersDefault) {
    const engine::WebRequestSettings saved = engine::WebRequest::DefaultSettings();
    ferlow_test::TempDir dir;
    dir.Write("pkg/app.json", AppJson(R"({"downloadStallTimeout": 7.5})"));
    host::AppPackage pkg = host::LoadAppPackage((dir / "pkg").string());
    host::ApplyAppPackage(pkg, host::RunOptions{engine::RuntimePlatform::LinuxPlayer, (dir / "data").string()});
    auto d = std::make_shared<Script::Downloader::WebRequestDownloader>(framework::Uri("http://127.0.0.1/"));
    EXPECT_EQ(d->StallTimeout(), 7.5);
    engine::WebRequest::SetDefaultSettings(saved);

    dir.Write("pkg/app.json", AppJson(R"({"downloadStallTimeout": "soon"})"));
    try {
        host::LoadAppPackage((dir / "pkg").string());
        ADD_FAILURE() << "a mistyped setting was accepted";
    } catch (const engine::ObjectTreeError& e) {
        EXPECT_NE(std::string(e.what()).find("settings.downloadStallTimeout: expected a number of seconds"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
