#pragma once
// A bundle address: an absolute URI ("http://host/bundles/", "file:///x/",
// "jar:file:///app.apk!/assets/bundles/") or a plain local path
// ("/data/bundles/", "/pkg/app.zip!/StreamingAssets/bundles/"). A plain
// absolute path counts as a "file" address; the text it was made from is kept,
// so joining a file name to a plain folder gives a plain path again.
#include <string>
#include <string_view>

namespace framework {

class Uri {
public:
    Uri() = default;
    explicit Uri(std::string text);

    // The text the address was made from.
    const std::string& OriginalString() const { return text_; }
    const std::string& ToString() const { return text_; }
    bool IsEmpty() const { return text_.empty(); }

    // The scheme in lower case: "http", "jar", "file" (also for a plain
    // absolute path); empty for a relative reference.
    const std::string& Scheme() const { return scheme_; }
    bool IsAbsoluteUri() const { return !scheme_.empty(); }
    // Written as a plain local path rather than as a URL.
    bool IsPlainPath() const { return plain_; }
    // The normalised full text: scheme and host in lower case, a plain path
    // written as a "file://" URL with its special characters escaped.
    std::string AbsoluteUri() const;

    // The file name resolved as a relative reference against this folder
    // address (which ends with "/"). The name must be a safe relative path
    // (checked: ArgumentException otherwise); "." parts are dropped and, for a
    // URL, characters outside the path alphabet are escaped.
    Uri Combine(std::string_view filename) const;

    bool operator==(const Uri& other) const { return text_ == other.text_; }

private:
    std::string text_;
    std::string scheme_;
    bool plain_ = false;
};

// RFC 3986 path escaping: keeps letters, digits, "-._~!$&'()*+,;=:@/".
std::string EscapeUriPath(std::string_view path);

}  // namespace framework
