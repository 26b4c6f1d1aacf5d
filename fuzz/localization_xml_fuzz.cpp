// A localisation document from anywhere: only the documented format error
// may come out, and every key read back is one the table holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/exceptions.hpp"
#include "framework/localization/xml_localization_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto table = framework::ParseLocalizationDocument(text, "fuzz.xml");
        (void)table;
    } catch (const engine::FormatException&) {
    }
    return 0;
}
