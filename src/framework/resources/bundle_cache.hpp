#pragma once
// The engine's bundle cache: bundles that web-request loads with the cache
// flag on have saved, kept by file name and version hash at
//   <cache folder>/<filename>/<hash>
// The cache folder is <temporary-cache folder>/BundleCache/, or
// <persistent folder>/BundleCache/ when the platform reports no temporary
// cache; with neither there is no cache. A file name is checked like every
// bundle file name; a hash must be letters and digits (an info without a
// usable hash is never cached).
#include <string>

namespace framework {

class BundleCache {
public:
    // The cache folder, ending with "/"; empty when there is none.
    static std::string Folder();
    // Overrides the folder ("" goes back to the application's folders).
    static void SetFolder(std::string folder);

    // Where the cache keeps this version of the file; empty when it cannot
    // be cached. Throws ArgumentException for an unsafe file name.
    static std::string PathOf(const std::string& filename, const std::string& hash);
    static bool Contains(const std::string& filename, const std::string& hash);

    // Makes the bundle presence test consult this cache (idempotent).
    static void InstallPresenceTest();
};

}  // namespace framework
