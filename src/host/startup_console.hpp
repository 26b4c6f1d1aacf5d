#pragma once
// The log console a windowed `ferlow run` shows when the game's start-up
// failed: the game has no screen of its own then, so the host lays its own
// console over the window, filled with every message logged since the run
// began (the failure and what led to it) and then with what follows.
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace engine {
class Engine;
class Scene;
}
namespace Script::Common::Console {
class ConsoleScrollView;
}

namespace host {

class StartUpConsole {
public:
    // Starts recording the log's messages (the latest kMaxLines are kept).
    // `title` heads the console: a plain line, without quotes or backslashes.
    explicit StartUpConsole(std::string title = "The game could not start. Its log:");
    ~StartUpConsole();
    StartUpConsole(const StartUpConsole&) = delete;
    StartUpConsole& operator=(const StartUpConsole&) = delete;

    // Adds the console as a scene of `eng`, once; later calls do nothing.
    // The recorded lines go into its list once the list has started (its
    // first frame), and recording goes on until then.
    void Show(engine::Engine& eng);
    bool Shown() const { return shown_; }
    // Takes the console away (`ferlow dev`, once the error is fixed); a later
    // Show shows what was logged from here on.
    void Hide();

    static constexpr size_t kMaxLines = 1000;

private:
    void Flush();

    std::string title_;
    int listener_ = 0;
    std::weak_ptr<engine::Scene> scene_;
    std::deque<std::string> lines_;
    bool shown_ = false;
    bool flushed_ = false;
    engine::Engine* engine_ = nullptr;
    int hook_ = 0;
    std::weak_ptr<Script::Common::Console::ConsoleScrollView> view_;
};

}  // namespace host
