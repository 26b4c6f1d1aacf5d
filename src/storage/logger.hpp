#pragma once
// Formatted logging for scripts at three levels, through the framework log.
#include <string>
#include <string_view>
#include <vector>

#include "framework/composite_format.hpp"

namespace Script {

class Logger {
public:
    // Format forms: with at least one argument the placeholders are filled
    // (too few arguments raise engine::FormatException); with none the text
    // goes out unchanged.
    static void Log(std::string_view s, const std::vector<framework::FormatArg>& p);
    static void LogWarn(std::string_view s, const std::vector<framework::FormatArg>& p);
    static void LogError(std::string_view s, const std::vector<framework::FormatArg>& p);
    // One-argument forms: the text as it is.
    static void Log(std::string_view o);
    static void LogWarn(std::string_view o);
    static void LogError(std::string_view o);
};

}  // namespace Script
