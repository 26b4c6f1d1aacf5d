/*
 * Turns an encrypted bundle into an open archive: the location decides where the encrypted bytes
 * come from, the decryptor yields a plain stream or plain bytes, and OpenDecrypted passes them to
 * the base class's Open. A remote location is rewritten to a file location once its download has
 * ended, so it shares the device file branch. The result is completed here only on success; an
 * error leaves through the coroutine instead.
 */
#include "framework/resources/decrypting_bundle_loader.hpp"

#include <fmt/format.h>

#include "engine/bundles/file_stream.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/resources/bundle_location.hpp"
#include "framework/web/download_file_handler.hpp"

namespace framework {

DecryptingBundleLoader::DecryptingBundleLoader(Uri uri, BundleInfoPtr info, BundleManager* manager,
                                               std::shared_ptr<const IStreamDecryptor> decryptor)
    : BundleLoader(std::move(uri), std::move(info), manager), decryptor_(std::move(decryptor)) {
    if (!decryptor_) throw engine::ArgumentNullException("decryptor");
}

std::shared_ptr<engine::AssetBundle> DecryptingBundleLoader::OpenDecrypted(
    std::unique_ptr<engine::Stream> plain) const {
    // Only Open is guarded. The callers run Decrypt and build the file stream while evaluating the
    // argument, before this function is entered, so an IOException from those steps passes on
    // without the hint about the key.
    try {
        return Open(std::move(plain));
    } catch (const engine::IOException& e) {
        // Decrypted with another key the bytes are noise: say so beside the
        // archive's own complaint.
        throw engine::IOException(fmt::format("{} The file is encrypted ({}): a wrong key or IV reads the same way.",
                                              e.what(), decryptor_->AlgorithmName()));
    }
}

Routine DecryptingBundleLoader::DoLoad(BundleLoadResultPtr result) {
    auto loc = LocateBundle(GetUri());
    if (loc.kind == BundleLocation::Kind::Remote) {
        std::string target = BundleFolders::Combine(BundleFolders::StorableFolder(), GetBundleInfo()->Filename);
        // The location is changed only after the download has ended. If Fetch throws, the lines
        // below are not reached and the target is not opened by this load.
        co_await Fetch(loc.requestUrl, std::make_shared<DownloadFileHandler>(target), result);
        loc.kind = BundleLocation::Kind::File;
        loc.path = target;
    }
    std::shared_ptr<engine::AssetBundle> bundle;
    switch (loc.kind) {
        case BundleLocation::Kind::File:
            bundle = OpenDecrypted(decryptor_->Decrypt(std::make_unique<engine::FileStream>(loc.path)));
            break;
        case BundleLocation::Kind::ZipEntry: {
            auto buffer = std::make_shared<engine::DownloadHandlerBuffer>();
            co_await Fetch(loc.requestUrl, buffer, result);
            // The body is copied into a vector of its own, which Decrypt takes whole; the plain
            // bytes it returns are then moved into the memory stream.
            auto data = buffer->Data();
            auto plain = decryptor_->Decrypt(std::vector<uint8_t>(data.begin(), data.end()));
            bundle = OpenDecrypted(std::make_unique<engine::MemoryStream>(std::move(plain), loc.requestUrl));
            break;
        }
        default:
            throw engine::NotSupportedException(fmt::format("The bundle '{}' cannot be read from '{}'.",
                                                            GetBundleInfo()->FullName(), GetUri().ToString()));
    }
    result->UpdateProgress(1.0f);
    result->SetResult(std::move(bundle));
}

}  // namespace framework
