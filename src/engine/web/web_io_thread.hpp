#pragma once
// A thread that drives web requests: HTTP(S) through a curl multi handle, and
// local file and zip reads in blocks between network rounds. Other threads
// talk to it only through its command queue.
#include <memory>

namespace engine::web {

struct Transfer;

class IoThread {
public:
    // One of the process's I/O threads (at most four, half the processors):
    // the least busy, each started on first use. A request keeps the one it
    // got for its whole life, so the thread outlives every request that may
    // still abort.
    static std::shared_ptr<IoThread> Shared();

    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    void Start(std::shared_ptr<Transfer> transfer);
    // Transfers started on this thread and not yet completed.
    int Active() const;
    // Ends the transfer if it still runs. Returns once the I/O thread no longer
    // touches its handler (at once when called on the I/O thread itself).
    void Abort(const std::shared_ptr<Transfer>& transfer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::web
