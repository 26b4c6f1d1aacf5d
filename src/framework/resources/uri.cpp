/*
 * Splits an address into text, scheme and a plain path flag once, at construction; the other
 * methods build on these. Combine cleans a file name and appends it to the text, escaping it only
 * for addresses with a written scheme, and makes a new Uri from the joined text. AbsoluteUri
 * computes the normalised form on request and leaves the stored text alone.
 */
#include "framework/resources/uri.hpp"

#include <cctype>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"

namespace framework {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The scheme before the first ':' (RFC 3986 letters), or empty.
std::string_view SchemeOf(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (size_t i = 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return text.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

}  // namespace

// Works byte by byte, so a UTF-8 character becomes several escapes. "a b#1" gives "a%20b%231". A
// percent sign is not in the kept set, so "%20" becomes "%2520": pass unescaped text only.
std::string EscapeUriPath(std::string_view path) {
    static constexpr std::string_view kKeep = "-._~!$&'()*+,;=:@/";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || kKeep.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

Uri::Uri(std::string text) : text_(std::move(text)) {
    std::string_view scheme = SchemeOf(text_);
    if (!scheme.empty()) {
        scheme_ = Lower(scheme);
    } else if (!text_.empty() && text_.front() == '/') {
        scheme_ = "file";
        plain_ = true;
    }
}

std::string Uri::AbsoluteUri() const {
    if (plain_) return "file://" + EscapeUriPath(text_);
    if (scheme_.empty()) return text_;
    std::string rest = text_.substr(scheme_.size() + 1);
    if (rest.rfind("//", 0) == 0) {
        size_t end = rest.find_first_of("/?#", 2);
        if (end == std::string::npos) end = rest.size();
        std::string host = Lower(std::string_view(rest).substr(2, end - 2));
        std::string tail = rest.substr(end);
        if (tail.empty()) tail = "/";  // "http://host" names the root folder
        rest = "//" + host + tail;
    }
    return scheme_ + ":" + rest;
}

Uri Uri::Combine(std::string_view filename) const {
    BundleFolders::CheckFilename(filename);
    // Drop "." parts and empty parts ("a//b", "./a").
    std::string clean;
    size_t start = 0;
    // The bound includes the size so that an empty name still runs once; it leaves nothing in
    // clean and is refused below. "a//b/./c" comes out as "a/b/c".
    while (start <= filename.size()) {
        size_t end = filename.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = filename.size();
        std::string_view part = filename.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!clean.empty()) clean += '/';
            clean += part;
        }
        start = end + 1;
    }
    if (clean.empty()) throw engine::ArgumentException(fmt::format("Invalid bundle file name '{}'.", filename));
    std::string base = text_;
    if (!base.empty() && base.back() != '/') base += '/';
    return Uri(base + (plain_ || scheme_.empty() ? clean : EscapeUriPath(clean)));
}

}  // namespace framework
