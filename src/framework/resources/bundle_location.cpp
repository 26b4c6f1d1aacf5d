/*
 * Classifies a bundle address as remote, a local file or a zip member, and answers existence and
 * read requests from that classification. LocateBundle does the sorting and fills in both the raw
 * local names and the address for a web request; the other two public lookups start from its
 * result. Nothing is kept between calls, so each call looks at the disk afresh.
 */
#include "framework/resources/bundle_location.hpp"

#include <filesystem>

#include <zip.h>

#include "engine/bundles/file_stream.hpp"
#include "engine/web/web_url.hpp"
#include "engine/zip_reader.hpp"

namespace framework {

namespace {

// The error_code overload makes a missing or unreachable path give false instead of an exception.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// "%" would read as an escape in a jar URL; nothing else needs escaping there.
std::string EscapePercent(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Without this a file really named "a%20b" would be looked up as "a b"; escaped, it is
        // sent as "a%2520b".
        if (c == '%') {
            out += "%25";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The request address is built before the strings are moved away. Only that address is escaped;
// path and entry keep the raw names for the zip library.
BundleLocation ZipLocation(std::string zip, std::string entry) {
    BundleLocation loc;
    loc.kind = BundleLocation::Kind::ZipEntry;
    loc.requestUrl = "jar:file://" + EscapePercent(zip) + "!/" + EscapePercent(entry);
    loc.path = std::move(zip);
    loc.entry = std::move(entry);
    return loc;
}

// A plain path "<zip>!/<entry>" whose zip part is a file (and the whole is not).
bool SplitPlainZipPath(const std::string& path, std::string& zip, std::string& entry) {
    // Each "!/" is tried from the left, since a folder name may itself end in "!". For
    // "/a!/b.zip!/c" the head "/a" is no file, so the next one, "/a!/b.zip", is taken with the
    // entry "c".
    for (size_t bang = path.find("!/"); bang != std::string::npos; bang = path.find("!/", bang + 1)) {
        std::string head = path.substr(0, bang);
        if (IsRegularFile(head)) {
            zip = head;
            entry = path.substr(bang + 2);
            return !entry.empty();
        }
    }
    return false;
}

}  // namespace

bool IsRemoteScheme(const std::string& scheme) { return scheme == "http" || scheme == "https" || scheme == "ftp"; }

BundleLocation LocateBundle(const Uri& uri) {
    BundleLocation loc;
    if (IsRemoteScheme(uri.Scheme())) {
        loc.kind = BundleLocation::Kind::Remote;
        loc.requestUrl = uri.ToString();
        return loc;
    }
    auto url = engine::web::ParseWebUrl(uri.ToString());
    if (url.kind == engine::web::WebUrl::Kind::ZipEntry) return ZipLocation(url.path, url.entry);
    if (url.kind == engine::web::WebUrl::Kind::File && uri.IsAbsoluteUri()) {
        std::string zip, entry;
        // The whole path is tested first, so an existing file whose path contains "!/" is not
        // split. A path that is neither stays a File, and its absence is left for the caller to
        // find.
        if (!IsRegularFile(url.path) && SplitPlainZipPath(url.path, zip, entry))
            return ZipLocation(std::move(zip), std::move(entry));
        loc.kind = BundleLocation::Kind::File;
        loc.path = url.path;
        loc.requestUrl = uri.ToString();
        return loc;
    }
    loc.requestUrl = uri.ToString();
    return loc;
}

bool BundleFileExists(const Uri& uri) {
    auto loc = LocateBundle(uri);
    switch (loc.kind) {
        case BundleLocation::Kind::File:
            return IsRegularFile(loc.path);
        case BundleLocation::Kind::ZipEntry: {
            int err = 0;
            zip_t* z = zip_open(loc.path.c_str(), ZIP_RDONLY, &err);
            if (!z) return false;
            // The lookup gives -1 for an absent member; with no flags the name must match exactly,
            // case included.
            bool found = zip_name_locate(z, loc.entry.c_str(), 0) >= 0;
            zip_discard(z);
            return found;
        }
        default:
            return false;
    }
}

std::optional<std::string> ReadLocalFile(const Uri& uri) {
    auto loc = LocateBundle(uri);
    if (loc.kind == BundleLocation::Kind::ZipEntry) return engine::ZipReader::ReadEntry(loc.path, loc.entry);
    if (loc.kind != BundleLocation::Kind::File || !IsRegularFile(loc.path)) return std::nullopt;
    auto bytes = engine::FileStream(loc.path).ReadToEnd();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace framework
