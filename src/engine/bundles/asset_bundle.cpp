/*
 * Opens a zip archive through a Stream and turns its entries into assets. LoadFromStream wraps the
 * stream in a libzip source, opens the archive and builds a map from path to entry index, which
 * the lookups use from then on. Bytes flow from an EntryReader in pieces, through CreateAsset,
 * into the map of loaded assets. The archive handle is shared between the bundle and its readers,
 * and a null handle in the bundle marks it as unloaded.
 */
#include "engine/bundles/asset_bundle.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "engine/bundles/file_stream.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "engine/exceptions.hpp"

namespace engine {

namespace {

// The libzip source over a Stream. libzip owns it once the archive is open
// and frees it (ZIP_SOURCE_FREE) when the archive is closed.
struct StreamSource {
    std::unique_ptr<Stream> stream;
    zip_error_t error;
};

// Answers libzip's requests from the stream. A failing command returns -1 and leaves its reason in
// ctx->error, which libzip then fetches with ZIP_SOURCE_ERROR.
zip_int64_t StreamSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* ctx = static_cast<StreamSource*>(userdata);
    // Exceptions must not cross libzip's C frames: each becomes a source error.
    try {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                // Closing does not release the stream, so the source can be opened again; each
                // opening starts at byte 0.
                ctx->stream->Seek(0, SeekOrigin::Begin);
                return 0;
            case ZIP_SOURCE_READ:
                return static_cast<zip_int64_t>(
                    ctx->stream->Read(std::span<uint8_t>(static_cast<uint8_t*>(data), static_cast<size_t>(len))));
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                // Checks that libzip's buffer can hold a zip_stat_t; if it cannot, this sets the
                // error and gives null.
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
                if (!st) return -1;
                zip_stat_init(st);
                st->size = static_cast<zip_uint64_t>(ctx->stream->Length());
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&ctx->error, data, len);
            case ZIP_SOURCE_FREE:
                zip_error_fini(&ctx->error);
                // Destroys the stream along with the context, so nothing may touch ctx after this.
                delete ctx;
                return 0;
            case ZIP_SOURCE_SEEK: {
                // Turns the offset and origin packed in `data` into an absolute position. From
                // position 100, a move of +20 relative to the current place gives 120; a target
                // outside the stream gives -1 and sets the error.
                zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(ctx->stream->Position()),
                                                                static_cast<zip_uint64_t>(ctx->stream->Length()),
                                                                data, len, &ctx->error);
                if (to < 0) return -1;
                ctx->stream->Seek(to, SeekOrigin::Begin);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return ctx->stream->Position();
            case ZIP_SOURCE_SUPPORTS:
                // libzip asks for this to learn what the source can do. Seek and tell must be
                // listed for the archive to be read at random offsets, and the -1 ends the list.
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&ctx->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (...) {
        zip_error_set(&ctx->error, ZIP_ER_READ, EIO);
        return -1;
    }
}

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

}  // namespace

AssetBundle::AssetBundle(std::string name, std::string source) : Object(std::move(name)), source_(std::move(source)) {}

AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromStream(std::unique_ptr<Stream> stream, std::string name) {
    // Copied out now because the stream is moved into the source below, while the error messages
    // still need its description.
    std::string source = stream->Description();
    if (name.empty()) name = source;
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(name), source));
    auto fail = [&](const std::string& reason) {
        return IOException(fmt::format("Cannot open the asset bundle '{}' from '{}': {}.", bundle->Name(), source, reason));
    };

    // libzip would take zero bytes for an empty archive; no bundle is empty.
    if (stream->Length() == 0) throw fail("the file is empty");
    // A raw pointer, since ownership passes to libzip once the source exists. Until then this
    // function has to free it, as the next failure branch does.
    auto* ctx = new StreamSource{std::move(stream), {}};
    zip_error_init(&ctx->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(StreamSourceCallback, ctx, &error);
    if (!src) {
        zip_error_fini(&ctx->error);
        delete ctx;
        std::string reason = ZipErrorText(&error);
        zip_error_fini(&error);
        throw fail(reason);
    }
    // On success the archive takes over `src`; on failure it stays with the caller, who must free
    // it.
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        std::string reason = ZipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(src);  // frees ctx through ZIP_SOURCE_FREE
        throw fail(reason + " (a damaged or truncated file, or the wrong key)");
    }
    zip_error_fini(&error);
    // The archive is only read, so zip_discard closes it with no attempt to write changes. It runs
    // when the last holder, bundle or reader, lets go.
    bundle->archive_ = std::shared_ptr<zip_t>(archive, zip_discard);

    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!entry) continue;
        std::string path(entry);
        if (path.empty() || path.back() == '/') continue;  // folder entries hold no asset
        bundle->index_.emplace(std::move(path), i);        // a repeated name keeps its first entry
    }
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string name) {
    return LoadFromStream(std::make_unique<FileStream>(path), name.empty() ? path : std::move(name));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string name) {
    // Both arguments read `name`, so neither moves it: the order in which arguments are evaluated
    // is not fixed.
    return LoadFromStream(std::make_unique<MemoryStream>(std::move(bytes), name), name);
}

void AssetBundle::CheckOpen() const {
    if (!archive_) throw InvalidOperationException(fmt::format("The asset bundle '{}' has been unloaded.", Name()));
}

int64_t AssetBundle::IndexOf(const std::string& path) const {
    auto it = index_.find(path);
    // Archive indexes start at 0, so -1 can stand for a path that is not there.
    return it == index_.end() ? -1 : it->second;
}

bool AssetBundle::Contains(const std::string& path) const { return archive_ && IndexOf(path) >= 0; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    // The map iterates by path, so pairs with the index first are sorted to restore archive order.
    // Entries "b" at 0 and "a" at 1 come out of the map as a, b and are returned as b, a.
    std::vector<std::pair<int64_t, std::string>> ordered;
    for (const auto& [path, index] : index_) ordered.emplace_back(index, path);
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> names;
    for (auto& [index, path] : ordered) names.push_back(std::move(path));
    return names;
}

int64_t AssetBundle::AssetSize(const std::string& path) const {
    CheckOpen();
    int64_t index = IndexOf(path);
    zip_stat_t st;
    // The index is tested first because a negative one would become a huge unsigned number in the
    // cast.
    if (index < 0 || zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        throw NotFoundException(fmt::format("The asset bundle '{}' has no asset '{}'.", Name(), path));
    return static_cast<int64_t>(st.size);
}

std::unique_ptr<AssetBundle::EntryReader> AssetBundle::OpenEntry(const std::string& path) const {
    // Comes first because it throws for an unloaded bundle or an absent path, which leaves the
    // index looked up below valid.
    int64_t size = AssetSize(path);
    zip_file_t* file = zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(IndexOf(path)), 0);
    if (!file)
        throw IOException(fmt::format("Cannot read '{}' in the asset bundle '{}': {}.", path, Name(),
                                      zip_strerror(archive_.get())));
    // The reader holds the bundle too, so it can still check for an unload and name the bundle in
    // its errors.
    auto self = std::static_pointer_cast<const AssetBundle>(shared_from_this());
    return std::unique_ptr<EntryReader>(new EntryReader(std::move(self), archive_, file, path, size));
}

AssetBundle::EntryReader::EntryReader(std::shared_ptr<const AssetBundle> bundle, std::shared_ptr<zip_t> archive,
                                      zip_file_t* file, std::string path, int64_t size)
    : bundle_(std::move(bundle)), archive_(std::move(archive)), file_(file), path_(std::move(path)), size_(size) {
    // The stated size may be forged; grow as real bytes arrive beyond a cap.
    bytes_.reserve(static_cast<size_t>(std::min<int64_t>(size_, int64_t{16} << 20)));
}

AssetBundle::EntryReader::~EntryReader() {
    // Runs before the members are destroyed, so the entry is closed while archive_ still keeps its
    // archive open.
    if (file_) zip_fclose(file_);
}

// Fills the whole requested piece, looping because one zip_fread may return less, and throws if
// the data stops short of the stated size.
size_t AssetBundle::EntryReader::ReadSome(size_t maxBytes) {
    auto fail = [&](const std::string& reason) {
        return IOException(
            fmt::format("Cannot read '{}' in the asset bundle '{}': {}.", path_, bundle_->Name(), reason));
    };
    // The reader's own handle would still work after Unload; this check is what makes further
    // reads fail.
    bundle_->CheckOpen();
    // The last piece is cut to what remains: an entry of 2,500,000 bytes read 1,048,576 at a time
    // gives two full pieces and one of 402,848.
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(maxBytes), size_ - read_));
    size_t old = bytes_.size();
    bytes_.resize(old + want);
    size_t got = 0;
    while (got < want) {
        zip_int64_t n = zip_fread(file_, bytes_.data() + old + got, want - got);
        if (n < 0) throw fail(zip_file_strerror(file_));
        if (n == 0) throw fail("the entry ends early");
        got += static_cast<size_t>(n);
    }
    read_ += static_cast<int64_t>(got);
    if (read_ == size_) {
        // One more read reaches the end, where libzip checks the entry's CRC.
        uint8_t extra;
        zip_int64_t n = zip_fread(file_, &extra, 1);
        if (n < 0) throw fail(zip_file_strerror(file_));
        if (n > 0) throw fail("the entry is longer than its stated size");
    }
    return got;
}

std::vector<uint8_t> AssetBundle::ReadAssetBytes(const std::string& path) const {
    // An entry of size 0 is done from the start, so the loop does not run and the result is empty.
    auto reader = OpenEntry(path);
    while (!reader->IsDone()) reader->ReadSome(size_t{1} << 20);
    return reader->TakeBytes();
}

std::shared_ptr<Asset> AssetBundle::FindLoadedAsset(const std::string& path) const {
    auto it = loaded_.find(path);
    return it == loaded_.end() ? nullptr : it->second;
}

void AssetBundle::AddLoadedAsset(std::shared_ptr<Asset> asset) {
    CheckOpen();
    // If the path already has an asset, that one stays and the new one is dropped without
    // resolving its dependencies.
    auto [it, fresh] = loaded_.emplace(asset->Path(), asset);
    if (!fresh) return;
    try {
        asset->ResolveDependencies(*this);
    } catch (...) {
        // Map iterators survive other insertions, so `it` still points at this entry even if
        // resolving added more assets.
        loaded_.erase(it);
        throw;
    }
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& path) {
    CheckOpen();
    if (auto loaded = FindLoadedAsset(path)) return loaded;
    if (IndexOf(path) < 0) return nullptr;
    auto asset = CreateAsset(path, ReadAssetBytes(path));
    // Recorded before its dependencies are resolved, so a dependency that leads back to this path
    // finds the asset instead of loading it again without end.
    auto [it, fresh] = loaded_.emplace(path, asset);
    try {
        asset->ResolveDependencies(*this);
    } catch (...) {
        loaded_.erase(it);  // a later load tries again instead of returning a half-made asset
        throw;
    }
    return asset;
}

// Releasing has to come before the map is cleared, as the map is how the assets are reached. A
// second call finds nothing left to do.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects)
        for (auto& [path, asset] : loaded_) asset->Release();
    loaded_.clear();
    index_.clear();
    // Drops only the bundle's share; an open reader keeps the archive itself alive until it is
    // destroyed.
    archive_.reset();
}

}  // namespace engine
