#pragma once
// Maps an asset path to the bundle that holds it, by the asset lists of the
// manifest's active bundle infos. Paths compare exactly (case counts).
#include <memory>
#include <optional>
#include <string>

#include "framework/bundles/bundle_manifest.hpp"

namespace framework {

struct AssetPathInfo {
    std::string BundleName;
    std::string AssetPath;
};

class PathParser {
public:
    explicit PathParser(std::shared_ptr<const BundleManifest> manifest);
    // None when no active bundle lists the path.
    std::optional<AssetPathInfo> Parse(const std::string& path) const;

private:
    std::shared_ptr<const BundleManifest> manifest_;
};

}  // namespace framework
