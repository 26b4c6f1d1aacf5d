#pragma once
// Watches folder trees for files that were written, created, moved in or
// removed (inotify, non-blocking): Poll() hands back the paths that changed
// since the last call, each once. Folders made later inside a watched tree
// are watched as they appear. Main-thread object.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host::dev {

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches `folder` and every folder below it (links to folders are not
    // followed). A missing folder is skipped. Throws std::runtime_error when
    // inotify refuses a watch (the system's limit of watches is reached).
    void AddTree(const std::filesystem::path& folder);

    // The files that changed, sorted, without waiting.
    std::vector<std::filesystem::path> Poll();
    // For poll(): readable when a change waits.
    int Fd() const { return fd_; }

private:
    void AddFolder(const std::filesystem::path& folder);

    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};

}  // namespace host::dev
