#pragma once
// The content build: a content description becomes bundle files (zip
// archives, encrypted with the bundle cipher where asked), the module's
// manifest and a summary. The same input gives byte-identical output:
// entries are sorted and carry a fixed time stamp and file mode.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct BuiltBundle {
    std::string FullName;
    std::string Filename;
    size_t AssetCount = 0;
    int64_t FileSize = 0;
    bool Encrypted = false;
    std::string Hash;
};

struct ContentBuildSummary {
    std::filesystem::path OutputFolder;
    std::filesystem::path ManifestPath;
    std::vector<BuiltBundle> Bundles;
    int64_t TotalBytes = 0;

    // Lines for a terminal: one per bundle, then the totals.
    std::string ToText() const;
};

struct ContentBuildProgress {
    size_t Done = 0;   // bundles written so far
    size_t Total = 0;  // bundles to write
    std::string Current;  // the bundle being written, or the manifest's file name at the end
};
using ContentBuildProgressCallback = std::function<void(const ContentBuildProgress&)>;

struct ContentBuildOptions {
    ContentBuildProgressCallback Progress;
    // Where the key and the IV came from, named by their errors ("the
    // environment variable FERLOW_BUNDLE_KEY"), and what to do when they are
    // missing ("pass --keys FILE or set ..."). Never their values.
    std::string KeyOrigin = "the key argument";
    std::string IvOrigin = "the IV argument";
    std::string MissingKeyHint;
    // Runs for every asset after the plan is checked and before anything is
    // written (`file` is its path on disk, `asset` its path in the bundle);
    // it throws to refuse the asset and end the build.
    std::function<void(const std::filesystem::path& file, const std::string& asset, const std::string& bundle)>
        CheckAsset;
    // False stores every asset as it is: a quicker build whose bundles hold
    // the same entries under the same paths (`ferlow dev` builds this way).
    bool Deflate = true;
};

// `key` and `iv` are the 16 bytes each of the bundle cipher; they are needed
// (and checked) only when a bundle is encrypted. Errors name the file and the
// problem: a missing or invalid description, globs that match nothing, a
// file listed that does not exist, an asset in two bundles, an asset whose
// real path (links followed) leaves the content root, a missing key or one
// of the wrong length, a refused asset, a write failure.
// Nothing is left half-written: the manifest is written last, bundles are
// written under a temporary name and renamed into place.
ContentBuildSummary BuildContent(const std::filesystem::path& descriptionPath, const std::filesystem::path& outputFolder,
                                 std::string_view key, std::string_view iv,
                                 const ContentBuildProgressCallback& progress = {});
ContentBuildSummary BuildContent(const std::filesystem::path& descriptionPath, const std::filesystem::path& outputFolder,
                                 std::string_view key, std::string_view iv, const ContentBuildOptions& options);

}  // namespace framework
