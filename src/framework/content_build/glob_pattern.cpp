/*
 * Lists the files under a content root once and answers glob queries from that list. Walk sorts
 * the paths, splits them into parts and indexes them by part; Match uses the index to narrow the
 * candidates, then leaves the decision to PartsMatch, which compares part by part and calls
 * PartMatches within one part. The split parts and index keys are views into the stored paths, so
 * those strings must not change or move after Walk has built them.
 */
#include "framework/content_build/glob_pattern.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

// Empty parts are dropped, so "a//b/" gives "a" and "b". The results are views into `s`, which
// must outlive them.
std::vector<std::string_view> SplitParts(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// One part against one pattern part, with * and ?.
bool PartMatches(std::string_view pattern, std::string_view text) {
    // Instead of recursing, it remembers the latest `*` and where its run ends. On a mismatch that
    // run grows by one character and matching resumes after the star. "*ab" on "aab" first takes
    // an empty run, fails at the second "a", then succeeds with the run "a".
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool PartsMatch(const std::vector<std::string_view>& pat, size_t pi, const std::vector<std::string_view>& path,
                size_t ti) {
    if (pi == pat.size()) return ti == path.size();
    if (pat[pi] == "**") {
        for (size_t skip = ti; skip <= path.size(); ++skip)
            if (PartsMatch(pat, pi + 1, path, skip)) return true;
        return false;
    }
    return ti < path.size() && PartMatches(pat[pi], path[ti]) && PartsMatch(pat, pi + 1, path, ti + 1);
}

}  // namespace

bool HasGlobWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool GlobMatches(std::string_view pattern, std::string_view path) {
    return PartsMatch(SplitParts(pattern), 0, SplitParts(path), 0);
}

ContentFileList ContentFileList::Walk(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // Keeps the link flag with its path through the sort; afterwards paths_ and links_ run in
    // parallel by index.
    struct Entry {
        std::string path;
        bool link;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        // Paths under the root are the root's text plus "/" and the relative
        // part: cut the prefix instead of asking the file system per file.
        const size_t prefix = root.native().size() + (root.native().ends_with('/') ? 0 : 1);
        // A folder that cannot be read is left out, as before the walk covered
        // the whole root; any other failure ends the build rather than leave
        // the listing short.
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Kept apart from `ec`, which the loop condition tests, so trouble with one entry
            // skips it without ending the walk. is_regular_file follows links, so a link to a file
            // is listed and a dangling one is not.
            std::error_code entryError;
            if (!it->is_regular_file(entryError)) continue;
            entries.push_back({it->path().generic_string().substr(prefix), it->is_symlink(entryError)});
        }
        if (ec)
            throw engine::IOException(fmt::format("Cannot list the files under '{}': {}.", root.string(), ec.message()));
    }
    // Directory order is unspecified. Sorting makes results repeatable and is required by the
    // binary searches in Match and IsLink.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    ContentFileList list;
    list.paths_.reserve(entries.size());
    list.links_.reserve(entries.size());
    for (auto& e : entries) {
        list.paths_.push_back(std::move(e.path));
        list.links_.push_back(e.link);
    }
    list.parts_.reserve(list.paths_.size());
    // Only done once paths_ is complete: moving a short string can move its characters and leave
    // the views dangling.
    for (const auto& path : list.paths_) list.parts_.push_back(SplitParts(path));
    for (uint32_t i = 0; i < list.parts_.size(); ++i)
        for (std::string_view part : list.parts_[i]) {
            auto& paths = list.byPart_[part];
            // `i` only rises, so comparing with the last entry is enough to list a path such as
            // "a/x/a" once under "a", and each index list stays sorted.
            if (paths.empty() || paths.back() != i) paths.push_back(i);
        }
    return list;
}

std::vector<std::string> ContentFileList::Match(std::string_view pattern) const {
    const auto pat = SplitParts(pattern);
    // Only paths under the pattern's fixed leading folders can match; the
    // list is sorted, so they are one run of it.
    std::string prefix;
    for (size_t i = 0; i + 1 < pat.size() && !HasGlobWildcards(pat[i]); ++i) prefix.append(pat[i]).append("/");
    std::vector<std::string> found;
    const std::vector<uint32_t>* candidates = nullptr;
    for (std::string_view part : pat) {
        if (part == "**" || HasGlobWildcards(part)) continue;
        auto it = byPart_.find(part);
        if (it == byPart_.end()) return found;  // no path has this part
        // Keeps the shortest list among the literal parts. If "Assets" is in 9000 paths and
        // "b00042" in 3, only 3 are tested.
        if (!candidates || it->second.size() < candidates->size()) candidates = &it->second;
    }
    if (candidates) {
        for (uint32_t i : *candidates)
            if (paths_[i].starts_with(prefix) && PartsMatch(pat, 0, parts_[i], 0)) found.push_back(paths_[i]);
        return found;
    }
    // Reached only when no part is literal, so the prefix is empty and the run is the whole list.
    auto first = std::lower_bound(paths_.begin(), paths_.end(), prefix);
    for (auto it = first; it != paths_.end() && it->starts_with(prefix); ++it) {
        const size_t i = static_cast<size_t>(it - paths_.begin());
        if (PartsMatch(pat, 0, parts_[i], 0)) found.push_back(*it);
    }
    return found;
}

// The path must be spelled as listed, relative to the root with "/" separators, as the search
// compares text.
bool ContentFileList::IsLink(std::string_view path) const {
    auto it = std::lower_bound(paths_.begin(), paths_.end(), path);
    return it != paths_.end() && *it == path && links_[static_cast<size_t>(it - paths_.begin())];
}

}  // namespace framework
