#pragma once
// One line of the log console: its text and whether its height must be
// measured again.
#include <string>
#include <utility>

namespace Script::Common::Console {

class LogItemModel {
public:
    LogItemModel() = default;

    // True on construction and after every change of the text; the list
    // clears it once the line has been measured.
    bool HasPendingSizeChange() const { return hasPendingSizeChange; }
    void SetHasPendingSizeChange(bool value) { hasPendingSizeChange = value; }

    const std::string& LogMsg() const { return logMsg; }
    // A different text is stored and marks the line for measuring; the same
    // text again changes nothing.
    void SetLogMsg(std::string value) {
        if (value == logMsg) return;
        logMsg = std::move(value);
        hasPendingSizeChange = true;
    }

private:
    std::string logMsg;
    bool hasPendingSizeChange = true;
};

}  // namespace Script::Common::Console
