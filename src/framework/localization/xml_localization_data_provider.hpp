#pragma once
// Localized entries from the XML documents of a package's
// Resources/<folder>/: every *.xml of "default", then of each folder of the
// culture's fallback chain ("zh", then "zh-CN"), later folders overriding
// earlier ones. Within one folder a key may be defined once. Loading is a
// routine that reads one document per frame.
#include <optional>
#include <string>
#include <vector>

#include "framework/localization/localization_data_provider.hpp"
#include "framework/localization/package_resources.hpp"

namespace framework {

class XmlLocalizationDataProvider : public ILocalizationDataProvider {
public:
    static constexpr const char* DefaultFolderName = "default";

    XmlLocalizationDataProvider(PackageResources package, std::string folder);
    // `packageRoot` is a package folder or zip file; it is resolved when loading,
    // so a missing package fails the load rather than the construction.
    XmlLocalizationDataProvider(std::string packageRoot, std::string folder);

    AsyncResultPtr<LocalizationTablePtr> Load(const CultureInfo& culture) override;

    // The package folders read for `culture`, in order:
    // "Resources/<folder>/default", then one per culture of its fallback chain.
    std::vector<std::string> FoldersFor(const CultureInfo& culture) const;

private:
    std::optional<PackageResources> package_;
    std::string packageRoot_;
    std::string folder_;
};

}  // namespace framework
