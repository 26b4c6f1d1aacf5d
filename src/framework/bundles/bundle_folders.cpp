/*
 * Locates bundle files in two folders, one under the persistent data path and one under the
 * streaming assets path, and tells whether a bundle is already available locally. The folder root
 * and the cache test are process-wide values read again at each call, so a change shows from the
 * next query on. A presence query checks the file name first, then asks the cache, the read-only
 * folder and the storable folder, and stops at the first hit.
 */
#include "framework/bundles/bundle_folders.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "engine/bundles/file_stream.hpp"
#include "engine/exceptions.hpp"
#include "framework/resources/bundle_location.hpp"
#include "framework/resources/uri.hpp"

namespace framework {

namespace {
// A function-local static is built on first use, so a caller that runs during static
// initialization finds it ready.
std::string& Root() {
    static std::string root = "bundles";
    return root;
}
BundleCacheTest& Cache() {
    static BundleCacheTest cache;
    return cache;
}
// With the error_code overload a failed query reads as absent instead of throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

const std::string& BundleFolders::BundleRoot() { return Root(); }
void BundleFolders::SetBundleRoot(std::string root) { Root() = std::move(root); }

std::string BundleFolders::StorableFolder() {
    return engine::Application::persistentDataPath() + "/" + Root() + "/";
}

std::string BundleFolders::ReadOnlyFolder() {
    return engine::Application::streamingAssetsPath() + "/" + Root() + "/";
}

void BundleFolders::CheckFilename(std::string_view filename) {
    auto refuse = [&](const char* why) {
        throw engine::ArgumentException(
            fmt::format("Invalid bundle file name '{}': {}; it must be a relative path inside the bundle folder.",
                        filename, why));
    };
    if (filename.empty()) refuse("it is empty");
    if (filename.find('\0') != std::string_view::npos) refuse("it contains a NUL character");
    if (filename.front() == '/' || filename.front() == '\\') refuse("it is absolute");
    if (filename.size() >= 2 && filename[1] == ':') refuse("it names a drive");
    size_t start = 0;
    // Both separators split the name, so "a\..\b" is refused like "a/../b", while "a..b" passes
    // because only a whole part equal to ".." counts.
    while (start <= filename.size()) {
        size_t end = filename.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = filename.size();
        if (filename.substr(start, end - start) == "..") refuse("it climbs out of its folder");
        start = end + 1;
    }
}

std::string BundleFolders::Combine(std::string_view folder, std::string_view filename) {
    CheckFilename(filename);
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += filename;
    return path;
}

bool BundleFolders::LocalFileExists(const std::string& address) {
    Uri uri(address);
    // A relative plain path is no URI; the file system answers for it.
    if (!uri.IsAbsoluteUri()) return FileExists(address);
    return BundleFileExists(uri);
}

std::optional<std::string> BundleFolders::ReadLocalFile(const std::string& address) {
    Uri uri(address);
    if (uri.IsAbsoluteUri()) return framework::ReadLocalFile(uri);
    if (!FileExists(address)) return std::nullopt;
    auto bytes = engine::FileStream(address).ReadToEnd();
    return std::string(bytes.begin(), bytes.end());
}

bool IsBundlePresent(const BundleInfo& info, const std::string& storableFolder, const std::string& readOnlyFolder,
                     const BundleCacheTest& cache) {
    BundleFolders::CheckFilename(info.Filename);
    // An empty std::function stands for no cache and would throw if called, so it is tested first.
    if (cache && cache(info.Filename, info.Hash)) return true;
    // Uri::Combine escapes the name where the folder is a URL.
    if (BundleFolders::LocalFileExists(Uri(readOnlyFolder).Combine(info.Filename).ToString())) return true;
    return BundleFolders::LocalFileExists(Uri(storableFolder).Combine(info.Filename).ToString());
}

bool IsBundlePresent(const BundleInfo& info) {
    return IsBundlePresent(info, BundleFolders::StorableFolder(), BundleFolders::ReadOnlyFolder(), Cache());
}

void SetBundleCacheTest(BundleCacheTest cache) { Cache() = std::move(cache); }

}  // namespace framework
