// Opening a bundle from arbitrary bytes, plain and through the decrypting
// stream, then reading and decoding every entry: only the engine's own
// errors may come out.
#include <cstdint>
#include <vector>

#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/stream_decryptor.hpp"

namespace {

void Exercise(std::shared_ptr<engine::AssetBundle> bundle) {
    for (const auto& path : bundle->GetAllAssetNames()) {
        try {
            if (bundle->AssetSize(path) > (int64_t{64} << 20)) continue;
            (void)bundle->LoadAsset(path);
        } catch (const engine::Exception&) {
        }
    }
    bundle->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    try {
        Exercise(engine::AssetBundle::LoadFromMemory(bytes, "fuzz"));
    } catch (const engine::Exception&) {
    }
    try {
        static const framework::AesCtrStreamDecryptor decryptor("0123456789abcdef", "fedcba9876543210");
        Exercise(engine::AssetBundle::LoadFromStream(
            decryptor.Decrypt(std::make_unique<engine::MemoryStream>(decryptor.Decrypt(bytes))), "fuzz-encrypted"));
    } catch (const engine::Exception&) {
    }
    return 0;
}
