/*
 * Filters messages by level and sends the rest to the engine's log as plain, warning or error
 * entries. Loggers ask their factory for the level at each call instead of storing it. The current
 * factory sits in one process-wide registry with its own mutex, apart from the mutex each factory
 * keeps for its loggers.
 */
#include "framework/log_factory.hpp"

#include "engine/debug.hpp"

namespace framework {

namespace {

class EngineLog final : public ILog {
public:
    EngineLog(std::string name, std::weak_ptr<LogFactory> factory) : name_(std::move(name)), factory_(factory) {}
    const std::string& Name() const override { return name_; }
    bool IsEnabled(LogLevel level) const override {
        auto f = factory_.lock();
        // A logger that outlives its factory gets the threshold All, so it keeps writing rather
        // than going silent.
        LogLevel threshold = f ? f->Level() : LogLevel::All;
        return threshold != LogLevel::Off && level >= threshold;
    }
    void Write(LogLevel level, std::string_view message) override {
        if (!IsEnabled(level)) return;
        switch (level) {
            case LogLevel::Warn: engine::Debug::LogWarning(message); break;
            case LogLevel::Error:
            case LogLevel::Fatal: engine::Debug::LogError(message); break;
            default: engine::Debug::Log(message); break;
        }
    }

private:
    std::string name_;
    // Weak because the factory's map owns the loggers; a shared pointer back would form a cycle
    // and neither would be freed.
    std::weak_ptr<LogFactory> factory_;
};

struct Registry {
    std::mutex mutex;
    std::shared_ptr<LogFactory> default_factory = std::make_shared<LogFactory>();
    std::shared_ptr<LogFactory> current = default_factory;
};
Registry& R() {
    static Registry r;
    return r;
}

}  // namespace

std::shared_ptr<ILog> LogFactory::GetLogger(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& slot = loggers_[name];
    if (!slot) slot = std::make_shared<EngineLog>(name, weak_from_this());
    return slot;
}

std::shared_ptr<LogFactory> LogManager::GetLogFactory() {
    std::lock_guard lock(R().mutex);
    return R().current;
}

std::shared_ptr<LogFactory> LogManager::Default() {
    std::lock_guard lock(R().mutex);
    return R().default_factory;
}

void LogManager::Registry(std::shared_ptr<LogFactory> factory) {
    std::lock_guard lock(R().mutex);
    // Null brings the default factory back, so current is never null.
    R().current = factory ? std::move(factory) : R().default_factory;
}

}  // namespace framework
