#pragma once
// Lua module text out of one bundle: a module name becomes the asset path
// prefix + name (dots as "/") + suffix, and the answer is that text asset's
// bytes, or none when the bundle has no such asset. The prefix is normalised
// once: backslashes become "/" and a final "/" is added when missing.
// Disposing releases the bundle (on the main thread). Destroying the loader
// alone does not: whoever else holds the bundle keeps it usable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/resources/bundle.hpp"

namespace framework {

class BundleScriptLoader {
public:
    BundleScriptLoader(BundlePtr bundle, std::string prefix, std::string suffix);
    ~BundleScriptLoader();
    BundleScriptLoader(const BundleScriptLoader&) = delete;
    BundleScriptLoader& operator=(const BundleScriptLoader&) = delete;

    // The module name is left as it is.
    std::optional<std::vector<uint8_t>> Load(const std::string& moduleName) const;
    // The asset path a module name is read from.
    std::string AssetPathOf(const std::string& moduleName) const;

    void Dispose();
    const BundlePtr& GetBundle() const { return bundle_; }
    const std::string& Prefix() const { return prefix_; }
    const std::string& Suffix() const { return suffix_; }

private:
    BundlePtr bundle_;
    std::string prefix_;
    std::string suffix_;
};

}  // namespace framework
