#pragma once
// One localised entry: a string or a typed value.
#include <cstdint>
#include <string>
#include <variant>

#include "engine/math.hpp"

namespace framework {

// The order of the alternatives is LocalizationKind's.
using LocalizationValue = std::variant<std::string, std::int64_t, double, bool, engine::Color, engine::Vector2>;

enum class LocalizationKind : int { String = 0, Int, Float, Bool, Color, Vector2 };

inline LocalizationKind KindOf(const LocalizationValue& v) { return static_cast<LocalizationKind>(v.index()); }
// The document element name of a kind: "string", "int", "float", "bool", "color", "vector2".
const char* KindName(LocalizationKind kind);
// The value as text in the document form: strings as they are, 3, 1.5, true,
// #RRGGBBAA, "1.5,2".
std::string ToText(const LocalizationValue& v);

}  // namespace framework
