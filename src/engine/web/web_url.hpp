#pragma once
// Tells apart the address forms a web request accepts and splits the local
// ones into a file path (and a zip entry).
#include <string>
#include <string_view>

namespace engine::web {

struct WebUrl {
    enum class Kind {
        Http,         // http:// or https://, fetched over the network
        File,         // file:// URL or a plain path: `path`
        ZipEntry,     // jar:file://<zip>!/<entry>: `path` is the zip, `entry` the member
        Unsupported,  // anything else; `error` says why
    };
    Kind kind = Kind::Unsupported;
    std::string path;
    std::string entry;
    std::string error;
};

WebUrl ParseWebUrl(std::string_view url);

// %XX escapes decoded; a malformed escape stays as written.
std::string PercentDecode(std::string_view text);

}  // namespace engine::web
