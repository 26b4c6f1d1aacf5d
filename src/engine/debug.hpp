#pragma once
// The engine log: lines with time and level to stderr (and a file when asked),
// plus the log-message notification for messages written on the main thread.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Codes as scripts see them.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Debug {
public:
    using Listener = std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);
    // The one entry every other form goes through.
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // The log-message notification. Listeners run on the main thread, in the
    // order added; a message logged by a listener is written but not announced
    // again. Returns a handle for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int handle);
    static void ClearListeners();

    // Extra sink: every line is also appended to this file (empty turns it off).
    static void SetLogFile(const std::string& path);
    // Turns the stderr sink off (quiet tests); the notification still runs.
    static void SetStderrEnabled(bool enabled);
};

}  // namespace engine
