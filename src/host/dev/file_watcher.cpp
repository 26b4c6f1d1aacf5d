/*
 * Turns inotify events into a sorted list of changed files. AddTree() puts one watch on each
 * folder and records its path by watch descriptor; Poll() drains the queue and uses that map to
 * rebuild full paths, since an event carries only a descriptor and a name. New folders found while
 * polling go back through AddTree().
 */
#include "host/dev/file_watcher.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host::dev {

namespace fs = std::filesystem;

namespace {
// Editors save by writing in place or by writing a new file and renaming it
// over the old one; both end in one of these.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
}  // namespace

// Non-blocking mode is what ends the read loop in Poll(); close-on-exec keeps the descriptor out
// of child processes.
FileWatcher::FileWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) close(fd_);
}

void FileWatcher::AddFolder(const fs::path& folder) {
    const int wd = inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;  // gone meanwhile
        throw std::runtime_error("cannot watch " + folder.string() + ": " + std::strerror(errno) +
                                 (errno == ENOSPC ? " (raise fs.inotify.max_user_watches)" : ""));
    }
    // Watching the same folder again returns the same descriptor, so a folder renamed inside the
    // tree just gets its new path here.
    folders_[wd] = folder;
}

void FileWatcher::AddTree(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    // The watch is set before the listing, so a subfolder made meanwhile is either listed or
    // reported as an event.
    AddFolder(folder);
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) AddFolder(it->path());
}

std::vector<fs::path> FileWatcher::Poll() {
    std::set<fs::path> changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more now
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: a 16-byte header with a 16-byte name field advances by 32.
            // Stepping first lets every continue below move on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            // The kernel has dropped this watch, for instance because the folder was deleted.
            if (ev->mask & IN_IGNORED) {
                folders_.erase(ev->wd);
                continue;
            }
            auto folder = folders_.find(ev->wd);
            if (folder == folders_.end() || ev->len == 0) continue;
            const fs::path path = folder->second / ev->name;
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) AddTree(path);
                continue;
            }
            // A file being created is reported again when it is closed.
            if (ev->mask & IN_CREATE) continue;
            changed.insert(path);
        }
    }
    return {changed.begin(), changed.end()};
}

}  // namespace host::dev
