/*
 * Funnels the log forms into Write, which formats one entry, sends it to the enabled sinks under a
 * mutex and then, on the main thread only, tells the listeners. Exceptions are first turned into
 * text, with a traceback added for Lua ones. Sinks, listeners and the handle counter share one
 * state object, while a per-thread flag keeps a listener's own logging from being announced.
 */
#include "engine/debug.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;  // guards the sinks; listeners are main-thread only
    FILE* file = nullptr;
    bool stderr_enabled = true;
    std::vector<std::pair<int, Debug::Listener>> listeners;
    int next_handle = 1;
};

// Built on first use, so code running during static initialisation can already log.
LogState& State() {
    static LogState state;
    return state;
}

thread_local bool t_announcing = false;

std::string FormatLine(LogType type, std::string_view message) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // Fills a caller-owned struct, so threads formatting at once, before any lock is taken, do not
    // share a buffer.
    localtime_r(&secs, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    std::string line;
    // The longest level needs 26 extra bytes: 12 for the stamp, 9 for "exception", 4 for brackets
    // and spaces, 1 for the newline.
    line.reserve(message.size() + 32);
    line.append(stamp).append(" [").append(LogTypeName(type)).append("] ").append(message).push_back('\n');
    return line;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "error";
        case LogType::Assert: return "assert";
        case LogType::Warning: return "warning";
        case LogType::Log: return "info";
        case LogType::Exception: return "exception";
    }
    return "info";
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
void Debug::LogAssertion(std::string_view message) { Write(LogType::Assert, message); }

void Debug::LogException(const std::exception& e) {
    if (auto* lua = dynamic_cast<const LuaException*>(&e)) {
        Write(LogType::Exception, DescribeException(e), lua->Traceback());
    } else {
        Write(LogType::Exception, DescribeException(e));
    }
}

void Debug::LogException(std::exception_ptr e) {
    try {
        // Rethrowing is how the held exception's type is recovered; a null pointer throws nothing,
        // so nothing is logged.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        LogException(ex);
    } catch (...) {
        Write(LogType::Exception, "unknown exception");
    }
}

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& s = State();
    {
        std::string line = FormatLine(type, message);
        if (!stackTrace.empty()) {
            line.append(stackTrace);
            if (line.back() != '\n') line.push_back('\n');
        }
        // Released before listeners run, since a listener that logs locks this non-recursive mutex
        // again.
        std::lock_guard lock(s.mutex);
        if (s.stderr_enabled) std::fwrite(line.data(), 1, line.size(), stderr);
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            std::fflush(s.file);
        }
    }
    // The thread test comes before the list is touched, so other threads never read the unguarded
    // listeners.
    if (t_announcing || !MainThread::IsCurrent() || s.listeners.empty()) return;
    t_announcing = true;
    // A copy, so listeners may add or remove listeners while being told.
    auto listeners = s.listeners;
    std::string text(message), stack(stackTrace);
    for (auto& [handle, listener] : listeners) {
        try {
            listener(text, stack, type);
        } catch (const std::exception& e) {
            // Written, not announced: announcing could fail the same way.
            std::string line = FormatLine(LogType::Exception, "log listener failed: " + DescribeException(e));
            std::lock_guard lock(s.mutex);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }
    t_announcing = false;
}

int Debug::AddListener(Listener listener) {
    auto& s = State();
    // Handles count up and are not reused, so removing an old one cannot drop a newer listener.
    int handle = s.next_handle++;
    s.listeners.emplace_back(handle, std::move(listener));
    return handle;
}

void Debug::RemoveListener(int handle) {
    auto& v = State().listeners;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == handle; }), v.end());
}

void Debug::ClearListeners() { State().listeners.clear(); }

void Debug::SetLogFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    // Append mode keeps earlier content; a failed open gives null, which leaves the file sink off.
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Debug::SetStderrEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.stderr_enabled = enabled;
}

}  // namespace engine
