/*
 * Builds folder paths and file URLs from the engine's application paths, with the folder results
 * ending in '/'. DataPath picks the writable folder by platform, GetRelativeDataPath puts the file
 * scheme before it, and GetRelativePathWithSubPath and ReadFilePath append a subpath to that. The
 * functions keep no state and ask for the platform and its paths on each call.
 */
#include "startup/util_path.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/application.hpp"
#include "startup/app_const.hpp"
#include "storage/logger.hpp"

namespace Script::Utility {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The runtime's path join: a separator only when the first part does not end
// with one; a rooted second part replaces the first.
std::string Join(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    // The empty cases leave before a.back() below, which is undefined on an empty string.
    if (a.empty() || b[0] == '/' || b[0] == '\\') return b;
    char last = a.back();
    if (last == '/' || last == '\\') return a + b;
    return a + "/" + b;
}

}  // namespace

std::string UtilPath::CheckPathEnd(const std::string& path) {
    // An empty path becomes "/", and one that ends in a backslash still gets a slash.
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

std::string UtilPath::CombineWithSubPath(const std::string& path, const std::string& subPath) {
    // The slash goes after the subpath as well: "d" and "x" give "d/x/", while a rooted "/x" drops
    // the first part and gives "/x/".
    return CheckPathEnd(Join(path, subPath));
}

std::string UtilPath::StreamingAssetsPath() {
    using engine::Application;
    // Android keeps streaming assets inside the application package, which is an archive, so they
    // are addressed with the jar scheme.
    const char* prefix = Application::platform() == engine::RuntimePlatform::Android ? "jar:file://" : "file://";
    return CheckPathEnd(prefix + Application::streamingAssetsPath());
}

std::optional<std::string> UtilPath::DataPath() {
    using engine::Application;
    using engine::RuntimePlatform;
    std::string name = Lower(AppConst::AppName);
    switch (Application::platform()) {
        case RuntimePlatform::OSXPlayer:
        case RuntimePlatform::WindowsPlayer:
        case RuntimePlatform::IPhonePlayer:
        case RuntimePlatform::Android:
        // The host itself runs on Linux: its player keeps data where the other
        // players do, under the persistent-data folder.
        case RuntimePlatform::LinuxPlayer:
            return CheckPathEnd(Join(Application::persistentDataPath(), name));
        case RuntimePlatform::OSXEditor:
            return CheckPathEnd(Join(Application::dataPath(), name + "_tmp"));
        case RuntimePlatform::WindowsEditor:
            return CheckPathEnd("c:/" + name);
        default:
            Logger::LogError("未设置当前平台数据路径");
            return std::nullopt;
    }
}

std::string UtilPath::GetRelativeDataPath() { return CheckPathEnd("file://" + DataPath().value_or("")); }

std::string UtilPath::GetRelativePathWithSubPath(const std::string& subPath) {
    return CombineWithSubPath(GetRelativeDataPath(), subPath);
}

std::string UtilPath::ReadFilePath(const std::string& subPath) { return GetRelativePathWithSubPath(subPath); }

void UtilPath::PrintPath() {
    using engine::Application;
    Logger::Log("streamingAssetsPath: " + Application::streamingAssetsPath());
    Logger::Log("dataPath: " + Application::dataPath());
    Logger::Log("persistentDataPath: " + Application::persistentDataPath());
    Logger::Log("temporaryCachePath: " + Application::temporaryCachePath());
}

std::string UtilPath::FullPathToAssetPath(const std::string& fullName) {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    // An empty search text would match at every position and erase nothing, so the loop below
    // would not end.
    if (ec || cwd.empty()) return fullName;
    std::string out = fullName;
    // Removes each occurrence, not just a leading one, and leaves the separator after it: with
    // "/w" as the current folder, "/w/Assets/a.png" becomes "/Assets/a.png". The search resumes at
    // pos because the rest of the text has moved there.
    for (size_t pos = out.find(cwd); pos != std::string::npos; pos = out.find(cwd, pos)) out.erase(pos, cwd.size());
    return out;
}

}  // namespace Script::Utility
