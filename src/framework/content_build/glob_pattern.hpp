#pragma once
// Path globs for the content build, matched against "/"-separated paths
// relative to the content root:
//   *   any run of characters within one path part
//   ?   one character within a path part
//   **  as a whole part: any number of parts, none included
// A pattern without wildcards names one file.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace framework {

bool GlobMatches(std::string_view pattern, std::string_view path);
bool HasGlobWildcards(std::string_view pattern);

// The files under a content root, listed once per build so that every glob
// is matched against the list instead of walking the tree again. Links to
// files are listed (and marked: their target may lie anywhere); links to
// folders are not followed.
class ContentFileList {
public:
    static ContentFileList Walk(const std::filesystem::path& root);
    ContentFileList(ContentFileList&&) = default;
    ContentFileList& operator=(ContentFileList&&) = default;
    ContentFileList(const ContentFileList&) = delete;  // parts_ point into paths_
    ContentFileList& operator=(const ContentFileList&) = delete;

    // The listed paths matching `pattern`, sorted.
    std::vector<std::string> Match(std::string_view pattern) const;
    // Whether the listed file is a link (false for paths not listed).
    bool IsLink(std::string_view path) const;
    size_t Size() const { return paths_.size(); }

private:
    ContentFileList() = default;
    std::vector<std::string> paths_;  // sorted
    std::vector<std::vector<std::string_view>> parts_;  // each path split at "/"
    // Every path part -> the paths that have it, in list order: a pattern
    // with a literal part (b00042 in Assets/**/b00042/*.lua) is matched only
    // against the paths that have its rarest one.
    std::unordered_map<std::string_view, std::vector<uint32_t>> byPart_;
    std::vector<bool> links_;
};

}  // namespace framework
