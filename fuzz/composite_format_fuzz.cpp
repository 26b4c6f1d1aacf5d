// Composite formatting with a format from anywhere and one argument of each
// kind: only the documented format error may come out. The argument values
// are taken from the input's last bytes, and each value is also formatted
// alone with the format used as a value format ("F2", "X", ...).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/composite_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int64_t i = 0;
    double d = 0;
    if (size >= 16) {
        std::memcpy(&i, data + size - 16, 8);
        std::memcpy(&d, data + size - 8, 8);
    }
    std::string_view format(reinterpret_cast<const char*>(data), size);
    std::vector<framework::FormatArg> args{std::monostate{}, true, i, d, std::string("text"), int64_t{-1}, 0.5};
    try {
        (void)framework::CompositeFormat(format, args);
    } catch (const engine::FormatException&) {
    }
    if (size <= 64) {
        for (const auto& arg : args) {
            try {
                (void)framework::FormatValue(arg, format);
            } catch (const engine::FormatException&) {
            }
        }
    }
    return 0;
}
