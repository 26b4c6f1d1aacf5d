/*
 * Keeps the clipboard text in the process under a mutex and passes writes on to an optional
 * backend.
 */
#include "engine/ui/clipboard.hpp"

#include <mutex>

namespace engine {

namespace {
struct ClipState {
    std::mutex mutex;
    std::string text;
    std::function<void(const std::string&)> backend;
};
ClipState& S() {
    static ClipState s;
    return s;
}
}  // namespace

std::string Clipboard::text() {
    std::lock_guard lock(S().mutex);
    return S().text;
}

void Clipboard::SetText(std::string text) {
    // Copied under the lock but called after its release, so a backend that uses Clipboard itself
    // does not deadlock.
    std::function<void(const std::string&)> backend;
    {
        std::lock_guard lock(S().mutex);
        S().text = std::move(text);
        backend = S().backend;
    }
    if (backend) backend(Clipboard::text());
}

void Clipboard::SetBackend(std::function<void(const std::string&)> backend) {
    std::lock_guard lock(S().mutex);
    S().backend = std::move(backend);
}

}  // namespace engine
