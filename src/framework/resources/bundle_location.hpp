#pragma once
// Where a bundle address points: a file in a device folder, a member of a zip
// archive (a zipped application package), or a remote server. Local zip
// members are written either as "jar:file://<zip>!/<entry>" or as the plain
// "<zip>!/<entry>" that the application's folders use for a zipped package.
#include <optional>
#include <string>

#include "framework/resources/uri.hpp"

namespace framework {

struct BundleLocation {
    enum class Kind { File, ZipEntry, Remote, Unsupported };
    Kind kind = Kind::Unsupported;
    std::string path;   // File: the file; ZipEntry: the zip archive
    std::string entry;  // ZipEntry: the member
    // The address a web request is sent to for these bytes.
    std::string requestUrl;
};

BundleLocation LocateBundle(const Uri& uri);

// Whether the bundle file exists at a local address (a file, or a member of
// a zip archive). Remote addresses are never tested here: false.
bool BundleFileExists(const Uri& uri);

// The whole content of a local file or zip member (a manifest, say); none
// when it does not exist. Throws IOException when it exists but cannot be read.
std::optional<std::string> ReadLocalFile(const Uri& uri);

// "http", "https" or "ftp".
bool IsRemoteScheme(const std::string& scheme);

}  // namespace framework
