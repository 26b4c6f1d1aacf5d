/*
 * Turns entries and their kinds into text. ToText picks a formatter by the alternative the variant
 * holds, and the number and color helpers give text that the document form can express.
 */
#include "framework/localization/localization_value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace framework {

namespace {

template <class F>
std::string Shortest(F f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Clamping comes first so that a channel always fits two hex digits: 0.5 becomes 127.5, rounds to
// 128 and prints as 80, while 1.7 prints as FF.
unsigned Byte(float channel) {
    return static_cast<unsigned>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

const char* KindName(LocalizationKind kind) {
    switch (kind) {
        case LocalizationKind::String: return "string";
        case LocalizationKind::Int: return "int";
        case LocalizationKind::Float: return "float";
        case LocalizationKind::Bool: return "bool";
        case LocalizationKind::Color: return "color";
        case LocalizationKind::Vector2: return "vector2";
    }
    // Reached only for a number cast to the enum that names none of its kinds.
    return "?";
}

std::string ToText(const LocalizationValue& v) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return Shortest(d); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const engine::Color& c) const {
            return fmt::format("#{:02X}{:02X}{:02X}{:02X}", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
        }
        std::string operator()(const engine::Vector2& p) const { return Shortest(p.x) + "," + Shortest(p.y); }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace framework
