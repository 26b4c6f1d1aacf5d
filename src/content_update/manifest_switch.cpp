/*
 * Swaps a file for a new version through a temporary one beside it, and clears out bundle files
 * that no manifest names any more. The clean-up collects the file names still needed, first from
 * the saved manifest and then from the manifests found in the folder, and deletes a replaced
 * bundle only when its name is not among them. It works on manifests already in memory, so the old
 * ones have to be read before their files are overwritten.
 */
#include "content_update/manifest_switch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"

namespace Script::Downloader {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw engine::IOException(fmt::format("{}: {}", what, std::strerror(errno)));
}

// A rename is an entry in the folder, so the folder needs its own fsync. A bare file name has an
// empty parent, which means the current folder.
void SyncFolder(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename stands; only its durability after power loss is weaker
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view data) {
    // Beside the target, so that the rename stays within one file system.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno(fmt::format("Cannot write '{}'", temp));
    // write may take only part of the data: if 4 of 10 bytes go out, the next round sends the
    // remaining 6.
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close and unlink can change errno, so the error of the failed write is kept for the
            // message.
            int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = error;
            ThrowErrno(fmt::format("Cannot write '{}'", temp));
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        ThrowErrno(fmt::format("Cannot write '{}'", temp));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        ThrowErrno(fmt::format("Cannot move '{}' to '{}'", temp, path));
    }
    SyncFolder(path);
}

std::optional<framework::BundleManifest> ReadManifestIfAny(const std::string& path) {
    std::error_code ec;
    // With the error code passed, a path that cannot be examined counts as absent instead of
    // throwing.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        return framework::BundleManifest::Load(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RemoveReplacedBundles(const std::string& storableFolder, const std::vector<framework::BundleManifest>& replaced,
                           const framework::BundleManifest& saved) {
    std::set<std::string> keep;
    auto keepAll = [&](const framework::BundleManifest& m) {
        for (const auto& info : m.GetAll())
            if (info) keep.insert(info->Filename);
    };
    keepAll(saved);
    // Every module's installed manifest keeps its bundles.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(storableFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("manifest_") || !name.ends_with(".dat")) continue;
        auto installed = ReadManifestIfAny(entry.path().string());
        // Also empty for a matching entry that is not a regular file, such as a folder.
        if (!installed) {
            engine::Debug::LogWarning(fmt::format("Keeping old bundles: '{}' cannot be read", entry.path().string()));
            return;
        }
        keepAll(*installed);
    }
    // The folder could not be opened, so the installed manifests are unknown and nothing may be
    // deleted.
    if (ec) return;
    for (const auto& old : replaced) {
        for (const auto& info : old.GetAll()) {
            if (!info || keep.count(info->Filename)) continue;
            std::string path;
            try {
                path = framework::BundleFolders::Combine(storableFolder, info->Filename);
            } catch (const std::exception&) {
                continue;  // an unsafe name never named a file of ours
            }
            // Usually not all three exist, so ENOENT is no problem.
            for (const std::string& file : {path, path + ".tmp", path + ".tmp.validator"})
                if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                    engine::Debug::LogWarning(fmt::format("Cannot delete the old bundle '{}': {}", file, std::strerror(errno)));
            keep.insert(info->Filename);  // once is enough
        }
    }
}

}  // namespace Script::Downloader
