#pragma once
// The paths and URLs scripts use for the writable data folder and the
// packaged streaming-assets folder.
#include <optional>
#include <string>

namespace Script::Utility {

class UtilPath {
public:
    static std::string StreamingAssetsPath();
    // None (after logging an error) on a platform without a data folder rule.
    static std::optional<std::string> DataPath();
    static std::string GetRelativeDataPath();
    static std::string GetRelativePathWithSubPath(const std::string& subPath);
    static std::string ReadFilePath(const std::string& subPath);
    static void PrintPath();
    static std::string FullPathToAssetPath(const std::string& fullName);

    // Exposed for tests of the joining rules.
    static std::string CheckPathEnd(const std::string& path);
    static std::string CombineWithSubPath(const std::string& path, const std::string& subPath);
};

}  // namespace Script::Utility
