/*
 * Gives each bundle test its own set of engine folders below one temporary folder and the means to
 * fill them with bundles. The bytes made by Encrypt can be read through AesDecryptor as long as
 * both keep their default key and IV. A load started by a test moves forward when Frames drains
 * the main-thread queue and ticks the routine runner, so a test must step frames before it reads
 * an asynchronous result. The queue, the runner and the engine's folders are shared by the whole
 * process, which is why set-up and tear-down reset them.
 */
#pragma once
// Shared set-up for the bundle-resource tests: the application's folders in a
// temporary folder, real bundle files (zip archives, optionally encrypted
// with the bundle cipher), zipped packages, and frame stepping.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/main_thread.hpp"
#include "framework/bundles/aes_ctr_cipher.hpp"
#include "framework/bundles/bundle_info.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/resources/bundle_cache.hpp"
#include "framework/routine.hpp"

namespace ferlow_test {

// Sixteen characters each: AES-128 takes a 16-byte key, and its counter block is 16 bytes as well.
inline constexpr std::string_view kKey = "0123456789abcdef";
inline constexpr std::string_view kIv = "fedcba9876543210";

// Works on its own copy, so the caller's plain bytes stay usable. The transform starts at stream
// position 0, where a reader of the file starts too, and counter mode leaves the length unchanged.
inline std::vector<uint8_t> Encrypt(std::vector<uint8_t> bytes, std::string_view key = kKey,
                                    std::string_view iv = kIv) {
    framework::Aes128CtrCipher cipher(framework::AsBytes(key), framework::AsBytes(iv));
    cipher.Transform(0, bytes);
    return bytes;
}

// Tests that look up the cache without naming a hash depend on the default given here.
inline framework::BundleInfoPtr Info(std::string name, std::string filename, std::string encoding = {},
                                     std::vector<std::string> assets = {}, std::vector<std::string> deps = {},
                                     std::string hash = "0a1b2c") {
    auto info = std::make_shared<framework::BundleInfo>();
    info->Name = std::move(name);
    info->Filename = std::move(filename);
    info->Encoding = std::move(encoding);
    info->Assets = std::move(assets);
    info->Dependencies = std::move(deps);
    info->Hash = std::move(hash);
    return info;
}

inline std::shared_ptr<const framework::IStreamDecryptor> AesDecryptor(std::string_view key = kKey,
                                                                       std::string_view iv = kIv) {
    return std::make_shared<framework::AesCtrStreamDecryptor>(key, iv);
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        engine::MainThreadQueue::Instance().Restart();  // an earlier test may have shut it down
        persistent = dir / "persistent";
        streaming = dir / "package/StreamingAssets";
        std::filesystem::create_directories(persistent / "bundles");
        std::filesystem::create_directories(streaming / "bundles");
        engine::Application::SetFolders((dir / "package").string(), persistent.string(), streaming.string(),
                                         (dir / "cache").string());
        framework::BundleCache::SetFolder("");
    }
    void TearDown() override {
        // Leftover routines are dropped first, then the queue is drained, and the folders are
        // reset last, so that queued work still runs with this test's folders in place.
        framework::RoutineRunner::Instance().Clear();
        engine::MainThreadQueue::Instance().Drain();
        engine::Application::SetFolders("", "", "", "");
    }

    // Steps frames until `done` holds (bounded: a fault fails, never hangs).
    template <class Pred>
    bool Frames(Pred done, int maxFrames = 5000) {
        // The condition is tested before each step, so a result that is already done costs no
        // frame. With the default limit the pauses alone add up to at least one second (5000 * 200
        // microseconds) before it gives up.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine::MainThreadQueue::Instance().Drain();
            framework::RoutineRunner::Instance().Tick();
            // Gives work on other threads, such as the test server, time to move on between
            // frames.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // One more look, because the last step may have been the one that finished the work.
        return done();
    }

    // Ends with a slash so that a file name can be appended directly.
    std::string StorableBundles() const { return (persistent / "bundles").string() + "/"; }
    std::string ReadOnlyBundles() const { return (streaming / "bundles").string() + "/"; }

    // Deleted after TearDown, and after the members of derived fixtures, so managers and loaders
    // let go of their files first.
    TempFolder dir;
    std::filesystem::path persistent, streaming;
};

// A bundle with one Lua script, as the content build writes it.
inline std::vector<uint8_t> ScriptBundle(const std::string& path, const std::string& text) {
    return MakeZip({{path, Bytes(text)}});
}

}  // namespace ferlow_test
