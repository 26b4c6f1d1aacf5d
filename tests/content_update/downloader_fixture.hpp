#pragma once
// A headless engine, the application's folders in a temporary folder, a
// loopback HTTP server, and helpers to step frames until a result ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content_update/util_md5.hpp"
#include "content_update/web_request_downloader.hpp"
#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace content_update_test {

using Script::Downloader::WebRequestDownloader;

// The engine log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        engine::Debug::SetStderrEnabled(false);
        handle_ = engine::Debug::AddListener(
            [this](const std::string& text, const std::string&, engine::LogType type) { lines.push_back({type, text}); });
    }
    ~LogCapture() {
        engine::Debug::RemoveListener(handle_);
        engine::Debug::SetStderrEnabled(true);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& [type, text] : lines)
            if (type == engine::LogType::Error) out.push_back(text);
        return out;
    }
    std::vector<std::pair<engine::LogType, std::string>> lines;

private:
    int handle_ = 0;
};

// Application folders under `root`: persistent "<root>/persist", shipped
// content "<root>/shipped". Restored afterwards.
class AppFolders {
public:
    explicit AppFolders(const std::filesystem::path& root)
        : saved_{engine::Application::dataPath(), engine::Application::persistentDataPath(),
                 engine::Application::streamingAssetsPath(), engine::Application::temporaryCachePath()} {
        engine::Application::SetFolders((root / "data").string(), (root / "persist").string(),
                                        (root / "shipped").string(), (root / "cache").string());
    }
    ~AppFolders() {
        engine::Application::SetFolders(saved_[0], saved_[1], saved_[2], saved_[3]);
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        framework::SetBundleCacheTest({});
    }

private:
    std::string saved_[4];
};

inline std::shared_ptr<framework::BundleInfo> Info(std::string name, std::string filename, int64_t size, std::string variant = {}) {
    auto info = std::make_shared<framework::BundleInfo>();
    info->Name = std::move(name);
    info->Variant = std::move(variant);
    info->Filename = std::move(filename);
    info->FileSize = size;
    return info;
}

// An entry for `body` as a manifest names it: its size and MD5.
inline std::shared_ptr<framework::BundleInfo> InfoFor(std::string name, std::string filename, const std::string& body) {
    auto info = Info(std::move(name), std::move(filename), static_cast<int64_t>(body.size()));
    info->Hash = Script::Utility::UtilMd5::md5(body);
    return info;
}

inline std::string Pattern(size_t size, char seed = 'A') {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i % 23);
    return text;
}

// A response that sends `after` bytes of `body`, then nothing until the
// server releases its stalls.
inline ferlow_test::HttpTestServer::Response Stalled(std::string body, size_t after) {
    ferlow_test::HttpTestServer::Response r;
    r.body = std::move(body);
    r.stallAfter = after;
    return r;
}

// A response whose connection closes after `after` bytes of `body`.
inline ferlow_test::HttpTestServer::Response CutShort(std::string body, size_t after) {
    ferlow_test::HttpTestServer::Response r;
    r.body = std::move(body);
    r.cutAfter = after;
    return r;
}

class DownloaderTest : public ::testing::Test {
protected:
    // No retries unless a test asks: a failure is then final at once.
    std::shared_ptr<WebRequestDownloader> Make(int maxTaskCount = 0, int retries = 0) {
        auto d = std::make_shared<WebRequestDownloader>(framework::Uri(server.Url("/")), maxTaskCount);
        d->SetRetryCount(retries);
        return d;
    }
    std::string Storable(const std::string& rel = {}) const { return framework::BundleFolders::StorableFolder() + rel; }

    // Steps frames until `condition` holds (false after 10 s).
    bool StepUntil(const std::function<bool()>& condition, int* frames = nullptr) {
        return ferlow_test::StepUntil(eng, condition, std::chrono::microseconds(200), std::chrono::seconds(10), frames);
    }
    // Steps frames until the result is done (false after 10 s); counts them.
    template <class R>
    bool StepUntilDone(const std::shared_ptr<R>& result, int* frames = nullptr) {
        return StepUntil([&] { return result->IsDone(); }, frames);
    }
    // The message of a failed result ("" when it did not fail).
    template <class R>
    static std::string ErrorOf(const std::shared_ptr<R>& result) {
        if (!result->IsFailed()) return {};
        try {
            std::rethrow_exception(result->Exception());
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    LogCapture logs;
    engine::Engine eng;
    ferlow_test::TempDir dir;
    AppFolders folders{dir.path()};
    ferlow_test::HttpTestServer server;
};

}  // namespace content_update_test
