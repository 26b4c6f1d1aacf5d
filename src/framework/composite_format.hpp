#pragma once
// Composite formatting: "{0}", alignment "{0,8}" / "{0,-8}", format "{0:F2}",
// doubled braces for literal ones.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

// One argument: none, a boolean, an integer, a number or text.
using FormatArg = std::variant<std::monostate, bool, int64_t, double, std::string>;

// Throws engine::FormatException for a malformed format or a placeholder
// naming an argument that is not there.
std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args);

// The text of one argument with an optional format ("F2", "D3", "N0", "X", "P1", "E2", "G").
std::string FormatValue(const FormatArg& arg, std::string_view spec);

}  // namespace framework
