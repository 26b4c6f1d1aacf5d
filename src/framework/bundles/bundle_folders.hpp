#pragma once
// The two bundle folders and the presence test.
//   storable:  persistent data folder + "/" + root + "/"  (downloaded bundles)
//   read-only: streaming-assets folder + "/" + root + "/" (bundles shipped with the app)
// Both always end with "/". A bundle info's "filename" comes from a
// downloaded manifest, so every path built from it is checked first: it must
// be relative and stay inside its folder.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/bundles/bundle_info.hpp"

namespace framework {

class BundleFolders {
public:
    // "bundles" unless set otherwise.
    static const std::string& BundleRoot();
    static void SetBundleRoot(std::string root);

    static std::string StorableFolder();
    static std::string ReadOnlyFolder();

    // Throws ArgumentException unless `filename` is a non-empty relative path
    // with no ".." part (no absolute path, no drive, no NUL).
    static void CheckFilename(std::string_view filename);
    // `folder` (ending with "/") followed by the checked file name.
    static std::string Combine(std::string_view folder, std::string_view filename);

    // Whether a file exists, and its bytes (none when absent; IOException when
    // it exists but cannot be read), at a local address in any form a bundle
    // folder takes: a plain path, a file:// URL, a jar:file://<zip>!/<entry>
    // URL, or the plain "<zip>!/<entry>" of a zipped application package.
    static bool LocalFileExists(const std::string& address);
    static std::optional<std::string> ReadLocalFile(const std::string& address);
};

// The engine's bundle cache, as the presence test sees it: does it hold this
// file at the version named by this hash? None means there is no cache.
using BundleCacheTest = std::function<bool(const std::string& filename, const std::string& hash)>;

// Present when, in this order: the cache holds the file at the info's hash;
// the read-only folder has the file; the storable folder has a file of that
// name. Names only: size and content are not looked at.
bool IsBundlePresent(const BundleInfo& info, const std::string& storableFolder, const std::string& readOnlyFolder,
                     const BundleCacheTest& cache = {});
// The same with the application's folders and the installed cache test.
bool IsBundlePresent(const BundleInfo& info);
void SetBundleCacheTest(BundleCacheTest cache);

}  // namespace framework
