/*
 * Turns a bundle file name and version hash into a path under one cache folder and tests whether a
 * file is there. PathOf builds on Folder, and Contains on PathOf; the folder override is
 * process-wide state, read again on each call.
 */
#include "framework/resources/bundle_cache.hpp"

#include <cctype>
#include <filesystem>

#include "engine/application.hpp"
#include "framework/bundles/bundle_folders.hpp"

namespace framework {

namespace {
std::string& Override() {
    static std::string folder;
    return folder;
}
// The hash becomes the last path component, so separators and dots are refused; 128 characters
// pass, 129 do not.
bool UsableHash(const std::string& hash) {
    if (hash.empty() || hash.size() > 128) return false;
    for (char c : hash)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::string BundleCache::Folder() {
    std::string base = Override();
    if (base.empty()) {
        // Only the default folders get the subfolder: "/tmp/app" becomes "/tmp/app/BundleCache/",
        // while an override "/data/c" becomes just "/data/c/".
        base = engine::Application::temporaryCachePath();
        if (base.empty()) base = engine::Application::persistentDataPath();
        if (base.empty()) return {};
        base += "/BundleCache";
    }
    if (base.back() != '/') base += '/';
    return base;
}

void BundleCache::SetFolder(std::string folder) { Override() = std::move(folder); }

std::string BundleCache::PathOf(const std::string& filename, const std::string& hash) {
    BundleFolders::CheckFilename(filename);
    std::string folder = Folder();
    if (folder.empty() || !UsableHash(hash)) return {};
    return BundleFolders::Combine(folder, filename) + "/" + hash;
}

bool BundleCache::Contains(const std::string& filename, const std::string& hash) {
    std::string path = PathOf(filename, hash);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void BundleCache::InstallPresenceTest() { SetBundleCacheTest(&BundleCache::Contains); }

}  // namespace framework
