#pragma once
// Reads an encrypted bundle through a stream decryptor:
//   a file in a device folder   opened as a seekable decrypting stream, so
//                               only the bytes read are decrypted;
//   a member of the zipped      read whole into memory and decrypted there
//   application package         (members of a zip cannot be read at random);
//   a remote file               downloaded first into the storable bundle
//                               folder, then read as a device file.
#include <memory>

#include "framework/bundles/stream_decryptor.hpp"
#include "framework/resources/bundle_loader.hpp"

namespace framework {

class DecryptingBundleLoader : public BundleLoader {
public:
    DecryptingBundleLoader(Uri uri, BundleInfoPtr info, BundleManager* manager,
                           std::shared_ptr<const IStreamDecryptor> decryptor);

    const std::shared_ptr<const IStreamDecryptor>& Decryptor() const { return decryptor_; }

protected:
    Routine DoLoad(BundleLoadResultPtr result) override;

private:
    std::shared_ptr<engine::AssetBundle> OpenDecrypted(std::unique_ptr<engine::Stream> plain) const;
    std::shared_ptr<const IStreamDecryptor> decryptor_;
};

}  // namespace framework
