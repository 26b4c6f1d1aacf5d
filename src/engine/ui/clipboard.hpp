#pragma once
// The system clipboard's text. Headless runs keep it in the process; a
// window backend also hands writes to the desktop's clipboard.
#include <functional>
#include <string>

namespace engine {

class Clipboard {
public:
    static std::string text();
    // Replaces the clipboard's text.
    static void SetText(std::string text);
    // Where writes go besides the process copy (null: nowhere).
    static void SetBackend(std::function<void(const std::string&)> backend);
};

}  // namespace engine
