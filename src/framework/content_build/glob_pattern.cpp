#include "framework/content_build/glob_pattern.hpp"

#include <algorithm>

namespace framework {

namespace {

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

std::vector<std::string> ExpandGlob(const std::filesystem::path& root, std::string_view pattern) {
    namespace fs = std::filesystem;
    // Walk only below the pattern's fixed leading folders.
    auto parts = SplitParts(pattern);
    fs::path base = root;
    std::string prefix;
    for (size_t i = 0; i + 1 < parts.size() && !HasGlobWildcards(parts[i]); ++i) {
        base /= std::string(parts[i]);
        prefix += std::string(parts[i]) + "/";
    }
    std::vector<std::string> found;
    std::error_code ec;
    if (!fs::is_directory(base, ec)) return found;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string relative = prefix + fs::relative(it->path(), base, ec).generic_string();
        if (GlobMatches(pattern, relative)) found.push_back(std::move(relative));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace framework
