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
#include <vector>

namespace framework {

bool GlobMatches(std::string_view pattern, std::string_view path);
bool HasGlobWildcards(std::string_view pattern);

// Every regular file under `root` whose relative path matches, sorted.
std::vector<std::string> ExpandGlob(const std::filesystem::path& root, std::string_view pattern);

}  // namespace framework
