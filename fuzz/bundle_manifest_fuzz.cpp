// The manifest parser on arbitrary text: it either gives a manifest that
// writes back to text parsing to an equal manifest, or a FormatException.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto manifest = framework::BundleManifest::Parse(text, "fuzz");
        const std::string json = manifest.ToJson();
        auto again = framework::BundleManifest::Parse(json, "fuzz-again");
        if (again.ToJson() != json || again.GetAll().size() != manifest.GetAll().size()) std::abort();
        manifest.SetActiveVariants({"", "hd"});
        for (const auto& info : manifest.GetActivated()) {
            (void)manifest.GetBundleInfo(info->Name);
            for (const auto& asset : info->Assets) (void)manifest.GetBundleInfoByAsset(asset);
        }
    } catch (const engine::FormatException&) {
    }
    return 0;
}
