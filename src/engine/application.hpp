#pragma once
// What the application knows of itself and its platform: identity, folders,
// frame rate, language, and the quit request.
#include <string>

namespace engine {

// Platform codes as scripts compare them.
enum class RuntimePlatform : int {
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
};
const char* RuntimePlatformName(RuntimePlatform p);

enum class SystemLanguage : int {
    Chinese = 6,
    English = 10,
    French = 14,
    German = 15,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Portuguese = 28,
    Russian = 30,
    Spanish = 34,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};
// "en", "zh-CN", ...; empty for Unknown.
std::string CultureNameOf(SystemLanguage language);
// From a POSIX locale name ("zh_CN.UTF-8", "en_US", "C").
SystemLanguage LanguageFromLocale(const std::string& locale);

class Application {
public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobilePlatform();

    static const std::string& productName();
    static const std::string& identifier();
    static const std::string& version();
    static const std::string& companyName();
    static void SetIdentity(std::string product, std::string identifier, std::string version, std::string company);

    // The four folders, as the platform reports them (no trailing "/").
    static const std::string& dataPath();
    static const std::string& persistentDataPath();
    static const std::string& streamingAssetsPath();
    static const std::string& temporaryCachePath();
    static void SetFolders(std::string data, std::string persistent, std::string streaming, std::string cache);

    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage language);

    // Ends the run after the current frame. Safe from a signal handler.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested();
    static int ExitCode();
    static void ResetQuit();

    static bool isFocused();
    static void SetFocused(bool focused);
    static bool isPaused();
    static void SetPaused(bool paused);
    // True while no window shows the frames (headless runs, tests); the host
    // clears it when it opens a window.
    static bool isBatchMode();
    static void SetBatchMode(bool batch);
};

class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);
    static int width();
    static int height();
    static void SetResolution(int width, int height);
};

}  // namespace engine
