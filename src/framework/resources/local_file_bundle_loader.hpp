#pragma once
// Reads a bundle stored locally: a file in a device folder is opened in place
// (read at the offsets the archive needs); a member of the zipped application
// package is read whole through its jar:file:// address.
#include "framework/resources/bundle_loader.hpp"

namespace framework {

class LocalFileBundleLoader : public BundleLoader {
public:
    using BundleLoader::BundleLoader;

protected:
    Routine DoLoad(BundleLoadResultPtr result) override;
};

}  // namespace framework
