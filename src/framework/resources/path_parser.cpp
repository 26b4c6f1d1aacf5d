/*
 * Looks an asset path up in the manifest and pairs the found bundle's name with the unchanged
 * path, refusing a null manifest at construction.
 */
#include "framework/resources/path_parser.hpp"

#include "engine/exceptions.hpp"

namespace framework {

PathParser::PathParser(std::shared_ptr<const BundleManifest> manifest) : manifest_(std::move(manifest)) {
    if (!manifest_) throw engine::ArgumentNullException("manifest");
}

std::optional<AssetPathInfo> PathParser::Parse(const std::string& path) const {
    auto info = manifest_->GetBundleInfoByAsset(path);
    if (!info) return std::nullopt;
    return AssetPathInfo{info->Name, path};
}

}  // namespace framework
