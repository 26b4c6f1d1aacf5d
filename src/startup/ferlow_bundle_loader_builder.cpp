/*
 * Chooses a source and a loader for one bundle at a time. Create checks the file name, tries the
 * engine cache, then settles on a folder, and only then looks at encryption and at whether that
 * folder is remote. The builder keeps no state between calls, but the files on disk are probed at
 * each one, so a bundle downloaded meanwhile is picked up by the next load.
 */
#include "startup/ferlow_bundle_loader_builder.hpp"

#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/composite_format.hpp"
#include "framework/resources/bundle_location.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/web_request_bundle_loader.hpp"

namespace Script::Res {

using framework::Uri;

FerlowBundleLoaderBuilder::FerlowBundleLoaderBuilder(Uri baseUri, bool useCache)
    : FerlowBundleLoaderBuilder(std::move(baseUri), useCache, nullptr) {}

FerlowBundleLoaderBuilder::FerlowBundleLoaderBuilder(Uri baseUri, bool useCache,
                                                     std::shared_ptr<const framework::IStreamDecryptor> decryptor)
    : LoaderBuilderBase(std::move(baseUri)), useCache(useCache), decryptor(std::move(decryptor)) {}

std::shared_ptr<framework::BundleLoader> FerlowBundleLoaderBuilder::Create(framework::BundleManager& manager,
                                                                           const framework::BundleInfoPtr& bundleInfo) {
    if (!bundleInfo) throw engine::ArgumentNullException("bundleInfo");
    const auto& info = *bundleInfo;
    // Must come before the name is joined to any folder, since the probes below already use the
    // joined path.
    framework::BundleFolders::CheckFilename(info.Filename);
    Uri folder = BaseUri();

    if (useCache && IsCached(info))
        return std::make_shared<framework::WebRequestBundleLoader>(folder.Combine(info.Filename), bundleInfo, &manager,
                                                                   true);

    Uri storable(framework::BundleFolders::StorableFolder());
    Uri readOnly(framework::BundleFolders::ReadOnlyFolder());
    // The storable folder is probed first, so a downloaded bundle hides the shipped one of the
    // same name. With neither present, folder stays the base address.
    if (framework::BundleFileExists(storable.Combine(info.Filename))) {
        folder = storable;
    } else if (framework::BundleFileExists(readOnly.Combine(info.Filename))) {
        folder = readOnly;
    }
    Uri file = folder.Combine(info.Filename);

    if (info.IsEncrypted()) {
        // The bundle's encoding must equal the decryptor's algorithm name exactly; a builder made
        // without a decryptor refuses each encrypted bundle that gets this far.
        if (decryptor && info.Encoding == decryptor->AlgorithmName())
            return std::make_shared<framework::DecryptingBundleLoader>(file, bundleInfo, &manager, decryptor);
        throw engine::NotSupportedException(
            framework::CompositeFormat("Not support the encryption algorithm '{0}'.", {info.Encoding}));
    }
    // Tests the folder chosen above, not the base address: a bundle found in the storable folder
    // is judged by that folder even when the base is remote.
    if (IsRemoteUri(folder))
        return std::make_shared<framework::WebRequestBundleLoader>(file, bundleInfo, &manager, useCache);
    return std::make_shared<framework::LocalFileBundleLoader>(file, bundleInfo, &manager);
}

}  // namespace Script::Res
