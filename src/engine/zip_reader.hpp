#pragma once
// Reading entries of a zip file on disk (zipped application packages).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ZipReader {
public:
    // The bytes of `entry`, none when the archive has no such entry. Throws
    // IOException when the archive itself cannot be opened, and before
    // inflating anything when the entry's size is over `maxBytes`.
    static std::optional<std::string> ReadEntry(const std::string& zipPath, const std::string& entry,
                                                uint64_t maxBytes = UINT64_MAX);
    static std::vector<std::string> ListEntries(const std::string& zipPath);
    // True for a file that starts like a zip archive.
    static bool LooksLikeZip(const std::string& path);
};

}  // namespace engine
