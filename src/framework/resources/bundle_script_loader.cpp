/*
 * Finds script modules as text assets inside one bundle, by turning a dotted module name into an
 * asset path.
 */
#include "framework/resources/bundle_script_loader.hpp"

#include <algorithm>

#include "engine/assets/text_asset.hpp"
#include "engine/exceptions.hpp"
#include "framework/composite_format.hpp"

namespace framework {

BundleScriptLoader::BundleScriptLoader(BundlePtr bundle, std::string prefix, std::string suffix)
    : bundle_(std::move(bundle)), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    if (!bundle_) throw engine::ArgumentNullException("bundle");
    std::replace(prefix_.begin(), prefix_.end(), '\\', '/');
    // "Lua\src" ends up as "Lua/src/"; an empty prefix becomes "/".
    if (prefix_.empty() || prefix_.back() != '/') prefix_ += '/';
}

BundleScriptLoader::~BundleScriptLoader() = default;

std::string BundleScriptLoader::AssetPathOf(const std::string& moduleName) const {
    std::string name = moduleName;
    // Only the module name's dots become slashes, so with prefix "Lua/" and suffix ".lua",
    // "ui.main" gives "Lua/ui/main.lua".
    std::replace(name.begin(), name.end(), '.', '/');
    return CompositeFormat("{0}{1}{2}", {prefix_, name, suffix_});
}

std::optional<std::vector<uint8_t>> BundleScriptLoader::Load(const std::string& moduleName) const {
    auto text = bundle_->LoadAsset<engine::TextAsset>(AssetPathOf(moduleName));
    // Also none when the asset exists but is not a text asset, as the typed load casts to null.
    if (!text) return std::nullopt;
    return text->Bytes();
}

// Acts on the shared Bundle object, so anyone else using the same pointer finds it disposed too.
void BundleScriptLoader::Dispose() { bundle_->Dispose(); }

}  // namespace framework
