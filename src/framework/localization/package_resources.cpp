/*
 * Gives one read-only view over two kinds of package, a folder on disk or a zip archive. The
 * factories fix the root, the entry prefix and the mode, and each query then branches on that
 * mode. Folder queries join the path to the root, while zip queries turn it into a full entry name
 * with EntryName and ask the archive anew, so no handle or listing is kept between calls.
 */
#include "framework/localization/package_resources.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/exceptions.hpp"
#include "engine/zip_reader.hpp"

namespace fs = std::filesystem;

namespace framework {

namespace {

// Entry names are matched by plain text, so folders get one form: "/game" becomes "game/", and
// both "" and "/" become "", which matches from the archive's top level.
std::string AsFolderPrefix(std::string p) {
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

}  // namespace

PackageResources PackageResources::FromPath(const std::string& root) {
    // The error_code overloads report a failed check as false, so an inaccessible root ends in the
    // exception below and not in a filesystem_error.
    std::error_code ec;
    if (fs::is_directory(root, ec)) return FromFolder(root);
    if (fs::is_regular_file(root, ec) && engine::ZipReader::LooksLikeZip(root)) return FromZip(root);
    throw engine::DirectoryNotFoundException("The package root is neither a folder nor a zip file: " + root);
}

PackageResources PackageResources::FromFolder(std::string folder) {
    PackageResources r;
    r.root_ = std::move(folder);
    return r;
}

PackageResources PackageResources::FromZip(std::string zipPath, std::string entryPrefix) {
    PackageResources r;
    r.root_ = std::move(zipPath);
    r.prefix_ = AsFolderPrefix(std::move(entryPrefix));
    r.zipped_ = true;
    return r;
}

std::string PackageResources::EntryName(const std::string& path) const { return prefix_ + path; }

bool PackageResources::HasFolder(const std::string& folder) const {
    if (!zipped_) {
        std::error_code ec;
        return fs::is_directory(fs::path(root_) / folder, ec);
    }
    // With prefix "game/" and folder "Resources/text" this is "game/Resources/text/". The closing
    // slash keeps a sibling such as "Resources/text2" from matching. A zip need not hold entries
    // for its directories, so the folder counts as present when an entry starts with this.
    std::string under = EntryName(AsFolderPrefix(folder));
    auto entries = engine::ZipReader::ListEntries(root_);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return e.starts_with(under); });
}

std::vector<std::string> PackageResources::ListFiles(const std::string& folder) const {
    std::vector<std::string> names;
    if (!zipped_) {
        std::error_code ec;
        // Opening an absent folder sets ec, so the loop body never runs and the list stays empty.
        // Stepping with increment(ec) avoids the exception that ++ could throw.
        for (fs::directory_iterator it(fs::path(root_) / folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fe;
            if (it->is_regular_file(fe)) names.push_back(it->path().filename().string());
        }
    } else {
        std::string under = EntryName(AsFolderPrefix(folder));
        for (const auto& e : engine::ZipReader::ListEntries(root_)) {
            if (!e.starts_with(under)) continue;
            // Under "a/", the entry "a/x.xml" leaves "x.xml" and the directory entry "a/" itself
            // leaves an empty string.
            std::string rest = e.substr(under.size());
            // Files directly inside; "sub/x.xml" and directory entries ("sub/") are not.
            if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
        }
    }
    // Neither a directory iteration nor an archive promises an order by name; sorting makes
    // callers process files in the same order for both kinds of package.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> PackageResources::Read(const std::string& file) const {
    if (zipped_) return engine::ZipReader::ReadEntry(root_, EntryName(file));
    fs::path p = fs::path(root_) / file;
    std::error_code ec;
    // A directory or an absent path counts as no file. The exception below is therefore kept for a
    // regular file that cannot be opened.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    // Binary mode stops newline translation, so the bytes and offsets match the file on every
    // platform.
    std::ifstream in(p, std::ios::binary);
    if (!in) throw engine::IOException("Cannot read " + p.string());
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw engine::IOException("Cannot read " + p.string());
    return data;
}

std::string PackageResources::Describe(const std::string& path) const {
    if (zipped_) return root_ + "!/" + EntryName(path);
    return (fs::path(root_) / path).string();
}

}  // namespace framework
