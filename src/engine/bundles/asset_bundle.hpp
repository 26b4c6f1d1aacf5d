#pragma once
// An asset bundle: a zip archive of assets addressed by path, read through a
// seekable stream. libzip reads the archive through that stream at the
// offsets it needs, so a decrypting stream decrypts only what is read.
// Main-thread object (libzip archives are not shared between threads).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.hpp"
#include "engine/bundles/stream.hpp"

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace engine {

class AssetBundle : public Object {
public:
    // Opens the archive. Throws IOException naming the stream's source and
    // the reason when the bytes are not a readable zip archive (truncated,
    // damaged, or decrypted with the wrong key).
    static std::shared_ptr<AssetBundle> LoadFromStream(std::unique_ptr<Stream> stream, std::string name);
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string name = {});
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string name);

    ~AssetBundle() override;
    const char* TypeName() const override { return "AssetBundle"; }

    bool Contains(const std::string& path) const;
    // Every entry path, in archive order.
    std::vector<std::string> GetAllAssetNames() const;
    // Uncompressed size of an entry; throws NotFoundException when absent.
    int64_t AssetSize(const std::string& path) const;

    // The asset at `path`, made by its extension's kind and kept until the
    // bundle is unloaded; the same object on every call. None when the bundle
    // has no such entry. Throws IOException for an entry that cannot be read
    // and the kind's errors for bytes that do not decode.
    std::shared_ptr<Asset> LoadAsset(const std::string& path);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path) { return std::dynamic_pointer_cast<T>(LoadAsset(path)); }
    // An asset already loaded (by LoadAsset or AddLoadedAsset), or none.
    std::shared_ptr<Asset> FindLoadedAsset(const std::string& path) const;
    // Records an asset made elsewhere from this bundle's bytes (an
    // asynchronous load); a later LoadAsset returns it.
    void AddLoadedAsset(std::shared_ptr<Asset> asset);

    // An entry's bytes, read whole. Throws NotFoundException when absent.
    std::vector<uint8_t> ReadAssetBytes(const std::string& path) const;

    // Reads one entry piece by piece (asynchronous loads spread it over frames).
    class EntryReader {
    public:
        ~EntryReader();
        EntryReader(const EntryReader&) = delete;
        EntryReader& operator=(const EntryReader&) = delete;
        int64_t Size() const { return size_; }
        int64_t BytesRead() const { return read_; }
        bool IsDone() const { return read_ >= size_; }
        // Reads up to `maxBytes` more into the buffer; returns how many.
        size_t ReadSome(size_t maxBytes);
        std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

    private:
        friend class AssetBundle;
        EntryReader(std::shared_ptr<const AssetBundle> bundle, std::shared_ptr<zip_t> archive, zip_file_t* file,
                    std::string path, int64_t size);
        std::shared_ptr<const AssetBundle> bundle_;
        std::shared_ptr<zip_t> archive_;  // outlives file_ even across Unload
        zip_file_t* file_;
        std::string path_;
        int64_t size_;
        int64_t read_ = 0;
        std::vector<uint8_t> bytes_;
    };
    std::unique_ptr<EntryReader> OpenEntry(const std::string& path) const;

    // Closes the archive. With `unloadAllLoadedObjects` every asset loaded
    // from it is released too (reads as destroyed, data freed); without, the
    // assets stay usable by whoever holds them. Later reads fail.
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return archive_ == nullptr; }

    // What the bundle was opened from, for messages.
    const std::string& Source() const { return source_; }

private:
    AssetBundle(std::string name, std::string source);
    int64_t IndexOf(const std::string& path) const;
    void CheckOpen() const;

    std::string source_;
    std::shared_ptr<zip_t> archive_;  // shared with open entry readers
    std::map<std::string, int64_t, std::less<>> index_;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded_;
};

}  // namespace engine
