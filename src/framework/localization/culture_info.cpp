/*
 * Checks culture names and gives them one casing, so names differing only in case or separator
 * compare equal. The constructor builds the normal form part by part; Parent cuts it from the
 * right, and FallbackChain repeats that until nothing is left.
 */
#include "framework/localization/culture_info.hpp"

#include <algorithm>
#include <cctype>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Language lower case, a four-letter script title case, a two-letter region
// upper case; other parts lower case.
std::string CasePart(const std::string& part, bool first) {
    std::string out = part;
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    if (first) return out;
    bool letters =
        std::all_of(out.begin(), out.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    // "tw" becomes "TW" and "hant" becomes "Hant"; a first part has already returned in lower
    // case.
    if (letters && out.size() == 2) std::transform(out.begin(), out.end(), out.begin(), Upper);
    if (letters && out.size() == 4) out[0] = Upper(out[0]);
    return out;
}

}  // namespace

CultureInfo::CultureInfo(const std::string& name) {
    if (name.empty()) return;
    std::string normal;
    std::string part;
    bool first = true;
    auto invalid = [&] { return engine::ArgumentException("Invalid culture name: \"" + name + "\""); };
    for (size_t i = 0; i <= name.size(); ++i) {
        // One step past the end acts as a separator, so the same branch flushes the last part:
        // "zh_cn" adds "zh" at index 2 and "-CN" at index 5. A trailing or doubled separator
        // leaves an empty part and throws.
        char c = i < name.size() ? name[i] : '-';
        if (c == '-' || c == '_') {
            if (part.empty() || part.size() > 8) throw invalid();
            if (!first) normal += '-';
            normal += CasePart(part, first);
            part.clear();
            first = false;
        } else if (IsAlnum(c)) {
            part += c;
        } else {
            throw invalid();
        }
    }
    name_ = std::move(normal);
}

CultureInfo CultureInfo::Parent() const {
    CultureInfo parent;
    auto dash = name_.rfind('-');
    // Without a dash the parent keeps its empty name, the invariant culture, which ends
    // FallbackChain's loop.
    if (dash != std::string::npos) parent.name_ = name_.substr(0, dash);
    return parent;
}

std::vector<CultureInfo> CultureInfo::FallbackChain() const {
    std::vector<CultureInfo> chain;
    for (CultureInfo c = *this; !c.IsInvariant(); c = c.Parent()) chain.push_back(c);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace framework
