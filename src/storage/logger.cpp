/*
 * Sends script messages to one framework log at debug, warning or error level. The format
 * overloads pass their text through Message first, while the one-argument overloads hand it
 * straight on.
 */
#include "storage/logger.hpp"

#include "framework/log_factory.hpp"

namespace Script {

namespace {
framework::ILog& Log() {
    // Obtained once, on first use, from the factory in use then.
    static std::shared_ptr<framework::ILog> log = framework::LogManager::GetLogger("Logger");
    return *log;
}

std::string Message(std::string_view s, const std::vector<framework::FormatArg>& p) {
    // Without arguments the text skips CompositeFormat, so braces in it are not read as
    // placeholders.
    return p.empty() ? std::string(s) : framework::CompositeFormat(s, p);
}
}  // namespace

// The ::Script:: qualifier is needed because inside the class the bare name Log finds the member
// functions, not the helper above.
void Logger::Log(std::string_view s, const std::vector<framework::FormatArg>& p) { ::Script::Log().Debug(Message(s, p)); }
void Logger::LogWarn(std::string_view s, const std::vector<framework::FormatArg>& p) { ::Script::Log().Warn(Message(s, p)); }
void Logger::LogError(std::string_view s, const std::vector<framework::FormatArg>& p) { ::Script::Log().Error(Message(s, p)); }
void Logger::Log(std::string_view o) { ::Script::Log().Debug(o); }
void Logger::LogWarn(std::string_view o) { ::Script::Log().Warn(o); }
void Logger::LogError(std::string_view o) { ::Script::Log().Error(o); }

}  // namespace Script
