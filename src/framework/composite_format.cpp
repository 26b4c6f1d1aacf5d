/*
 * Expands format strings in one scan from left to right. Literal text is copied, while each
 * placeholder is parsed into an index, a width and a specifier, turned into text by FormatValue
 * and padded. Malformed input ends in a FormatException, so a caller does not receive a partial
 * result.
 */
#include "framework/composite_format.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

[[noreturn]] void BadFormat() { throw engine::FormatException("Input string was not in a correct format."); }

// Puts a comma after a digit when the integer digits still to come are a non-zero multiple of
// three. For "-1234567.5" int_end is 8, so commas follow the '1' (6 left) and the '4' (3 left),
// giving "-1,234,567.5".
std::string GroupThousands(const std::string& digits) {
    // digits: optional '-', integer part, optional '.fraction'
    size_t start = (!digits.empty() && digits[0] == '-') ? 1 : 0;
    size_t dot = digits.find('.');
    size_t int_end = dot == std::string::npos ? digits.size() : dot;
    std::string out = digits.substr(0, start);
    for (size_t i = start; i < int_end; ++i) {
        out.push_back(digits[i]);
        size_t left = int_end - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    out += digits.substr(int_end);
    return out;
}

// The general formats write their exponent as "E+21" / "E-05", not "e+21".
std::string UpperExponent(std::string text) {
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string Plain(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Whole values below 1e15 print in full. Others get at most 15 significant digits, which hides
    // binary rounding: 0.1 + 0.2 prints as 0.3, and 1e21 as 1E+21.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return UpperExponent(buf);
}

}  // namespace

// Empty, boolean and text arguments return before the specifier is looked at, so even an invalid
// one is accepted for them.
std::string FormatValue(const FormatArg& arg, std::string_view spec) {
    if (std::holds_alternative<std::monostate>(arg)) return "";
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    if (auto* b = std::get_if<bool>(&arg)) return *b ? "True" : "False";
    bool is_int = std::holds_alternative<int64_t>(arg);
    // D and X read the int64 again instead of v, because a double holds every integer exactly only
    // up to 2^53.
    double v = is_int ? static_cast<double>(std::get<int64_t>(arg)) : std::get<double>(arg);
    if (spec.empty()) return is_int ? std::to_string(std::get<int64_t>(arg)) : Plain(v);
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
    // -1 means that no precision was given, so each kind picks its own default: 3.14159 prints as
    // 3.14 with "F" but as 3 with "F0".
    int precision = -1;
    if (spec.size() > 1) {
        precision = 0;
        for (char c : spec.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) BadFormat();
            precision = precision * 10 + (c - '0');
            // The cap bounds the output: F99 of the largest double takes a sign, 309 digits, a
            // point and 99 decimals, 410 characters, which fit buf. Testing after each digit also
            // keeps precision from overflowing.
            if (precision > 99) BadFormat();
        }
    }
    char buf[512];
    switch (kind) {
        case 'F':
            std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 2 : precision, v);
            return buf;
        case 'N':
            std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 2 : precision, v);
            return GroupThousands(buf);
        case 'E':
            std::snprintf(buf, sizeof buf, spec[0] == 'e' ? "%.*e" : "%.*E", precision < 0 ? 6 : precision, v);
            return buf;
        // The value is a fraction: 0.256 with "P1" prints "25.6 %".
        case 'P':
            std::snprintf(buf, sizeof buf, "%.*f %%", precision < 0 ? 2 : precision, v * 100);
            return buf;
        case 'D':
            if (!is_int) BadFormat();
            // Precision is the least number of digits, filled with zeros: 7 with "D3" prints
            // "007".
            std::snprintf(buf, sizeof buf, "%0*lld", precision < 0 ? 1 : precision,
                          static_cast<long long>(std::get<int64_t>(arg)));
            if (std::get<int64_t>(arg) < 0 && precision > 0) {
                // printf counts the sign in the width; the digits alone must fill it
                std::snprintf(buf, sizeof buf, "-%0*lld", precision,
                              -static_cast<long long>(std::get<int64_t>(arg)));
            }
            return buf;
        // The unsigned cast prints negative values in two's complement, so -1 becomes sixteen F
        // digits.
        case 'X':
            if (!is_int) BadFormat();
            std::snprintf(buf, sizeof buf, spec[0] == 'x' ? "%0*llx" : "%0*llX", precision < 0 ? 1 : precision,
                          static_cast<unsigned long long>(std::get<int64_t>(arg)));
            return buf;
        case 'G':
            // "G0" counts as "G" without a precision.
            if (precision <= 0) return is_int ? std::to_string(std::get<int64_t>(arg)) : Plain(v);
            std::snprintf(buf, sizeof buf, "%.*g", precision, v);
            return spec[0] == 'G' ? UpperExponent(buf) : buf;
        default:
            BadFormat();
    }
}

std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t i = 0, n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            BadFormat();
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        size_t index = 0;
        bool any = false;
        while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) {
            index = index * 10 + static_cast<size_t>(format[i] - '0');
            // Stops a long run of digits from overflowing index.
            if (index > 1000000) BadFormat();
            any = true;
            ++i;
        }
        if (!any) BadFormat();
        while (i < n && format[i] == ' ') ++i;
        long width = 0;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            bool neg = false;
            if (i < n && format[i] == '-') {
                neg = true;
                ++i;
            }
            bool digits = false;
            while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) {
                width = width * 10 + (format[i] - '0');
                if (width > 100000) BadFormat();
                digits = true;
                ++i;
            }
            if (!digits) BadFormat();
            if (neg) width = -width;
            while (i < n && format[i] == ' ') ++i;
        }
        std::string spec;
        if (i < n && format[i] == ':') {
            ++i;
            while (i < n && format[i] != '}') spec.push_back(format[i++]);
        }
        if (i >= n || format[i] != '}') BadFormat();
        ++i;
        // Checked only after the closing brace, so a syntax error in the placeholder is reported
        // before a bad index.
        if (index >= args.size())
            throw engine::FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::string text = FormatValue(args[index], spec);
        // The sign of width chooses the side: "ab" in "{0,5}" gets three spaces before it, in
        // "{0,-5}" three after. Longer text is not cut.
        size_t w = static_cast<size_t>(width < 0 ? -width : width);
        if (text.size() < w) {
            std::string pad(w - text.size(), ' ');
            text = width < 0 ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

}  // namespace framework
