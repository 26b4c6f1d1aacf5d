#pragma once
// A culture by its name ("zh-CN", "en", or "" for the invariant culture).
// Names are checked and brought to their usual casing ("zh-cn" -> "zh-CN",
// "zh-hant-tw" -> "zh-Hant-TW") because they become folder names.
#include <string>
#include <vector>

namespace framework {

class CultureInfo {
public:
    // The invariant culture.
    CultureInfo() = default;
    // Throws engine::ArgumentException for a name that is not letters and
    // digits in '-'/'_'-separated parts of 1 to 8 characters.
    explicit CultureInfo(const std::string& name);

    static CultureInfo InvariantCulture() { return CultureInfo(); }

    const std::string& Name() const { return name_; }
    bool IsInvariant() const { return name_.empty(); }
    // "zh-Hant-TW" -> "zh-Hant" -> "zh" -> invariant.
    CultureInfo Parent() const;
    // The culture's ancestors and itself, most general first, without the
    // invariant culture: "zh-CN" -> {"zh", "zh-CN"}.
    std::vector<CultureInfo> FallbackChain() const;

    bool operator==(const CultureInfo&) const = default;

private:
    std::string name_;
};

}  // namespace framework
