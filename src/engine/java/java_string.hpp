#pragma once
// Text between the host (UTF-8) and Java (UTF-16). JNI's own "UTF" functions
// use a modified encoding that differs for NUL and for characters outside the
// Basic Multilingual Plane, so the bridge converts itself.
#include <string>
#include <string_view>

namespace engine {

// Malformed input (stray or truncated bytes, overlong forms, encoded
// surrogates) becomes U+FFFD, one per bad sequence.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace engine
