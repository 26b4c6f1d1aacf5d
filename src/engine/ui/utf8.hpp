#pragma once
// UTF-8 decoding for text layout: every malformed sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate or a value
// above U+10FFFF) becomes one U+FFFD and decoding goes on after it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr char32_t kReplacementCharacter = 0xFFFD;

std::vector<char32_t> DecodeUtf8(std::string_view text);
// Appends one code point (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
