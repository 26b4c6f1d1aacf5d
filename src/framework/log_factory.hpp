#pragma once
// The framework's logging: factories with a level, loggers per class or name,
// writing through the engine log.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace framework {

enum class LogLevel : int { All = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5, Off = 6 };

class LogFactory;

class ILog {
public:
    virtual ~ILog() = default;
    virtual const std::string& Name() const = 0;
    virtual bool IsEnabled(LogLevel level) const = 0;
    bool IsDebugEnabled() const { return IsEnabled(LogLevel::Debug); }
    bool IsInfoEnabled() const { return IsEnabled(LogLevel::Info); }
    bool IsWarnEnabled() const { return IsEnabled(LogLevel::Warn); }
    bool IsErrorEnabled() const { return IsEnabled(LogLevel::Error); }
    bool IsFatalEnabled() const { return IsEnabled(LogLevel::Fatal); }
    virtual void Write(LogLevel level, std::string_view message) = 0;
    void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    void Info(std::string_view m) { Write(LogLevel::Info, m); }
    void Warn(std::string_view m) { Write(LogLevel::Warn, m); }
    void Error(std::string_view m) { Write(LogLevel::Error, m); }
    void Fatal(std::string_view m) { Write(LogLevel::Fatal, m); }
};

class LogFactory : public std::enable_shared_from_this<LogFactory> {
public:
    LogLevel Level() const { return level_; }
    void SetLevel(LogLevel level) { level_ = level; }
    // One logger per name; it follows this factory's level as it changes.
    std::shared_ptr<ILog> GetLogger(const std::string& name);

private:
    LogLevel level_ = LogLevel::All;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ILog>> loggers_;
};

class LogManager {
public:
    // The factory in use (a default one until another is registered).
    static std::shared_ptr<LogFactory> GetLogFactory();
    static std::shared_ptr<LogFactory> Default();
    static void Registry(std::shared_ptr<LogFactory> factory);
    static std::shared_ptr<ILog> GetLogger(const std::string& name) { return GetLogFactory()->GetLogger(name); }
};

}  // namespace framework
