/*
 * Sorts an address by its scheme and reduces the local forms to decoded paths. ParseWebUrl gets
 * the scheme from SchemeOf and hands what follows "file:" to ParseFilePart, both for file URLs and
 * for the archive half of jar URLs. Failure is reported by value: kind stays Unsupported until a
 * branch has succeeded, and error carries the reason.
 */
#include "engine/web/web_url.hpp"

#include <cctype>

namespace engine::web {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because std::tolower is undefined for negative values, which bytes
    // above 127 are where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The scheme before the first ':' (RFC 3986 letters), or empty for a plain path.
std::string_view SchemeOf(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 1; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':') return url.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:" already stripped: "//host/path", "///path" or "/path".
bool ParseFilePart(std::string_view rest, std::string& path, std::string& error) {
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Without a slash the whole rest counts as the host, so "//localhost" passes the host
        // check but is then refused for its empty path.
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoreCase(host, "localhost")) {
            error = "file URLs naming another host are not supported";
            return false;
        }
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (rest.empty()) {
        error = "file URL without a path";
        return false;
    }
    path = PercentDecode(rest);
    return true;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' with fewer than two characters after it is copied as it stands. "%2F" gives 2 * 16
        // + 15 = 47, a '/'.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

WebUrl ParseWebUrl(std::string_view url) {
    WebUrl result;
    std::string_view scheme = SchemeOf(url);
    if (scheme.empty()) {
        if (url.empty()) {
            result.error = "empty URL";
            return result;
        }
        // A plain path is taken literally, without decoding, so a "%41" in a file name stays three
        // characters.
        result.kind = WebUrl::Kind::File;
        result.path = std::string(url);
        return result;
    }
    std::string_view rest = url.substr(scheme.size() + 1);
    if (EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https")) {
        result.kind = WebUrl::Kind::Http;
        return result;
    }
    if (EqualsIgnoreCase(scheme, "file")) {
        if (ParseFilePart(rest, result.path, result.error)) result.kind = WebUrl::Kind::File;
        return result;
    }
    if (EqualsIgnoreCase(scheme, "jar")) {
        // The split is made on the still encoded text, so a "%21/" inside the zip's name does not
        // end it.
        size_t bang = rest.find("!/");
        if (!StartsWithIgnoreCase(rest, "file:") || bang == std::string_view::npos) {
            result.error = "jar URLs must have the form jar:file://<zip>!/<entry>";
            return result;
        }
        std::string_view entry = rest.substr(bang + 2);
        if (entry.empty()) {
            result.error = "jar URL without an entry";
            return result;
        }
        if (!ParseFilePart(rest.substr(5, bang - 5), result.path, result.error)) return result;
        result.entry = PercentDecode(entry);
        result.kind = WebUrl::Kind::ZipEntry;
        return result;
    }
    result.error = "Unsupported protocol '" + std::string(scheme) + "'";
    return result;
}

}  // namespace engine::web
