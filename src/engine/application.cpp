/*
 * Holds process-wide settings as plain getters and setters over one shared state object, beside
 * helpers that translate platforms and languages to and from text. The setters store what they are
 * given without checking it or notifying anyone, so code that depends on a value has to read it
 * again. That state has no lock, so use from several threads needs ordering from outside. The quit
 * request is the exception and lives in atomics of its own.
 */
#include "engine/application.hpp"

#include <atomic>
#include <cctype>

namespace engine {

namespace {
struct AppState {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string product = "Ferlow", identifier = "com.ferlow.app", version = "1.0", company = "Ferlow";
    std::string data, persistent, streaming, cache;
    int target_fps = -1;
    SystemLanguage language = SystemLanguage::English;
    bool focused = true, paused = false;
    bool batchMode = true;
    int sleep_timeout = Screen::SystemSetting;
    int width = 1280, height = 720;
};
// Built on the first call, so static initialisers elsewhere can use Application whatever order
// they run in.
AppState& S() {
    static AppState s;
    return s;
}
// Kept out of AppState so that a quit request touches nothing but two atomics, with no first-call
// construction involved.
std::atomic<bool> g_quit{false};
std::atomic<int> g_exit_code{0};
}  // namespace

const char* RuntimePlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::OSXEditor: return "OSXEditor";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
    }
    // Reached for a number that is no enumerator, such as 3 cast to RuntimePlatform. With no
    // default case above, compilers can warn when a new platform lacks a name.
    return "Unknown";
}

std::string CultureNameOf(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified: return "zh-CN";
        case SystemLanguage::ChineseTraditional: return "zh-TW";
        case SystemLanguage::English: return "en";
        case SystemLanguage::French: return "fr";
        case SystemLanguage::German: return "de";
        case SystemLanguage::Italian: return "it";
        case SystemLanguage::Japanese: return "ja";
        case SystemLanguage::Korean: return "ko";
        case SystemLanguage::Portuguese: return "pt";
        case SystemLanguage::Russian: return "ru";
        case SystemLanguage::Spanish: return "es";
        case SystemLanguage::Unknown: return "";
    }
    return "";
}

// Takes the leading letters as the language and the letters after one '_' or '-' as the region,
// and ignores the rest. "zh_HK.UTF-8" gives "zh" and "HK", stops at the dot and yields
// ChineseTraditional. Input case does not matter, since the language is lowered and the region
// raised before comparing.
SystemLanguage LanguageFromLocale(const std::string& locale) {
    std::string lang, region;
    size_t i = 0;
    // The cast matters: std::isalpha is undefined for a negative char, which a non-ASCII byte can
    // be.
    while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i++])));
    if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
        ++i;
        while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
            region += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i++])));
    }
    if (lang == "zh") return (region == "TW" || region == "HK" || region == "MO") ? SystemLanguage::ChineseTraditional
                                                                               : SystemLanguage::ChineseSimplified;
    // "C" and "POSIX" name the default locale rather than a language, and count as English.
    if (lang == "en" || lang == "c" || lang == "posix") return SystemLanguage::English;
    if (lang == "fr") return SystemLanguage::French;
    if (lang == "de") return SystemLanguage::German;
    if (lang == "it") return SystemLanguage::Italian;
    if (lang == "ja") return SystemLanguage::Japanese;
    if (lang == "ko") return SystemLanguage::Korean;
    if (lang == "pt") return SystemLanguage::Portuguese;
    if (lang == "ru") return SystemLanguage::Russian;
    if (lang == "es") return SystemLanguage::Spanish;
    // Input without leading letters, such as an empty string, falls back to English; an unlisted
    // language such as "sv_SE" is Unknown, for which CultureNameOf gives an empty name.
    return lang.empty() ? SystemLanguage::English : SystemLanguage::Unknown;
}

RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
bool Application::isMobilePlatform() {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}

// These getters return references into the shared state, so a reference held across SetIdentity
// shows the new text; copy the string to keep the old one.
const std::string& Application::productName() { return S().product; }
const std::string& Application::identifier() { return S().identifier; }
const std::string& Application::version() { return S().version; }
const std::string& Application::companyName() { return S().company; }
void Application::SetIdentity(std::string product, std::string identifier, std::string version, std::string company) {
    auto& s = S();
    s.product = std::move(product);
    s.identifier = std::move(identifier);
    s.version = std::move(version);
    s.company = std::move(company);
}

const std::string& Application::dataPath() { return S().data; }
const std::string& Application::persistentDataPath() { return S().persistent; }
const std::string& Application::streamingAssetsPath() { return S().streaming; }
const std::string& Application::temporaryCachePath() { return S().cache; }
void Application::SetFolders(std::string data, std::string persistent, std::string streaming, std::string cache) {
    auto& s = S();
    s.data = std::move(data);
    s.persistent = std::move(persistent);
    s.streaming = std::move(streaming);
    s.cache = std::move(cache);
}

int Application::targetFrameRate() { return S().target_fps; }
void Application::SetTargetFrameRate(int fps) { S().target_fps = fps; }
SystemLanguage Application::systemLanguage() { return S().language; }
void Application::SetSystemLanguage(SystemLanguage language) { S().language = language; }

// The code is stored before the flag, so a thread that sees the request can already read its exit
// code. A repeated call overwrites the code.
void Application::Quit(int exitCode) {
    g_exit_code.store(exitCode);
    g_quit.store(true);
}
bool Application::IsQuitRequested() { return g_quit.load(); }
int Application::ExitCode() { return g_exit_code.load(); }
void Application::ResetQuit() {
    g_quit.store(false);
    g_exit_code.store(0);
}

bool Application::isFocused() { return S().focused; }
void Application::SetFocused(bool focused) { S().focused = focused; }
bool Application::isPaused() { return S().paused; }
void Application::SetPaused(bool paused) { S().paused = paused; }
bool Application::isBatchMode() { return S().batchMode; }
void Application::SetBatchMode(bool batch) { S().batchMode = batch; }

int Screen::sleepTimeout() { return S().sleep_timeout; }
void Screen::SetSleepTimeout(int timeout) { S().sleep_timeout = timeout; }
int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
// Only records the size that width and height report; nothing here resizes a window.
void Screen::SetResolution(int width, int height) {
    S().width = width;
    S().height = height;
}

}  // namespace engine
