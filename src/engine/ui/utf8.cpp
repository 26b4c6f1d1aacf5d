/*
 * Converts between UTF-8 bytes and code points. Malformed input never fails: decoding and encoding
 * both substitute kReplacementCharacter.
 */
#include "engine/ui/utf8.hpp"

namespace engine {

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    // Each code point uses up at least one byte, so this is enough room.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len;
        char32_t cp, min;
        // `min` is the smallest value that needs this length. It exposes overlong forms: C0 80
        // decodes to 0, below 0x80, and is replaced.
        if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
        else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        int k = 1;
        for (; k < len && i + static_cast<size_t>(k) < n && (s[i + static_cast<size_t>(k)] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (s[i + static_cast<size_t>(k)] & 0x3F);
        if (k < len) {
            // Truncated: the bytes read so far stand for one replacement.
            out.push_back(kReplacementCharacter);
            // Skips just the bytes accepted so far, so the one that broke the sequence is decoded
            // afresh: E2 82 41 gives one replacement, then 'A'.
            i += static_cast<size_t>(k);
            continue;
        }
        i += static_cast<size_t>(len);
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
        out.push_back(cp);
    }
    return out;
}

// Appends one to four bytes, six payload bits in each continuation byte. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace engine
