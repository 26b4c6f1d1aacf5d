#pragma once
// The bundle manifest: the JSON record of every bundle of a module, read from
// and written to "manifest_" + module + ".dat". Field names in the file:
//   {"version": int, "defaultVariant": string, "bundleInfos": [ { "name",
//    "variant", "hash", "crc", "fileSize", "filename", "encoding",
//    "published", "dependencies", "assets", "streamedScene" } ]}
// "version", "bundleInfos" and each info's "name" and "filename" are
// required; the other fields default to empty, zero or false.
//
// Variants: a bundle name may have several infos, one per variant. The
// active info of a name is the one whose variant comes last in the active
// variants; when none is active, the one of the default variant.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bundles/bundle_info.hpp"

namespace framework {

class BundleManifest {
public:
    BundleManifest() = default;
    BundleManifest(int version, std::string defaultVariant, std::vector<BundleInfoPtr> infos);

    // Throws FormatException naming `source` (when given), the field and the
    // problem: text that is not JSON, a missing field, a field of the wrong type.
    static BundleManifest Parse(std::string_view json, std::string_view source = {});
    // Throws FileNotFoundException when the file is absent, IOException when
    // it cannot be read, and the parse errors with the path as source.
    static BundleManifest Load(const std::string& path);
    // "manifest_" + module + ".dat".
    static std::string FileName(std::string_view module);
    // The newest manifest of `module` between the two bundle folders (each
    // ending with "/"): the storable folder's copy when both hold one and its
    // version is not lower, else whichever exists. A storable copy that
    // cannot be read is passed over (with a warning) for the read-only one.
    static BundleManifest LoadLatest(std::string_view module, const std::string& storableFolder,
                                     const std::string& readOnlyFolder);
    // The same with the application's bundle folders.
    static BundleManifest LoadLatest(std::string_view module);

    // The JSON text that Parse reads back into an equal manifest.
    std::string ToJson() const;
    void Save(const std::string& path) const;

    int Version() const { return version_; }
    const std::string& DefaultVariant() const { return default_variant_; }
    // Every info, in manifest order.
    const std::vector<BundleInfoPtr>& GetAll() const { return infos_; }

    void SetActiveVariants(std::vector<std::string> variants);
    const std::vector<std::string>& ActiveVariants() const { return active_variants_; }
    // The active info of a bundle name (see above), or none.
    BundleInfoPtr GetBundleInfo(std::string_view name) const;
    // One active info per bundle name, in manifest order.
    std::vector<BundleInfoPtr> GetActivated() const;
    // The active info whose asset list holds `assetPath`, or none.
    BundleInfoPtr GetBundleInfoByAsset(std::string_view assetPath) const;

private:
    void BuildIndex() const;

    int version_ = 0;
    std::string default_variant_;
    std::vector<BundleInfoPtr> infos_;
    std::vector<std::string> active_variants_;
    // Built on first lookup, dropped when the active variants change.
    mutable bool indexed_ = false;
    mutable std::map<std::string, BundleInfoPtr, std::less<>> by_name_;
    mutable std::map<std::string, BundleInfoPtr, std::less<>> by_asset_;
};

}  // namespace framework
