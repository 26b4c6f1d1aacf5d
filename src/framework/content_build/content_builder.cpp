/*
 * Turns a content description into bundle files and a manifest. A plan is made first: globs are
 * resolved, atlases packed and assets claimed by two bundles refused, so these errors come before
 * the output folder is touched. Each bundle is then zipped to a temporary file, copied through the
 * cipher if it is encrypted while digests are taken, and renamed into place. The manifest is
 * written last, from the names, sizes and digests gathered on the way, so it appears only once its
 * bundles are in place.
 */
#include "framework/content_build/content_builder.hpp"

#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "engine/assets/asset.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/aes_ctr_cipher.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/content_build/atlas_packer.hpp"
#include "framework/content_build/content_description.hpp"
#include "framework/content_build/glob_pattern.hpp"

namespace framework {

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00, the earliest zip time, written as DOS fields so the time
// zone of the machine does not change the bytes.
constexpr zip_uint16_t kDosTime = 0;
// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day in the low
// bits, so this is 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// A regular file that everyone can read and its owner can write, in octal. WriteZip gives it to
// each entry, so permissions on the build machine do not reach the archive.
constexpr zip_uint32_t kFileMode = 0100644;

// Description points into the ContentDescription's Bundles, so that object must outlive the plan
// and the list must not change meanwhile. Each key of Generated is also in Assets.
struct PlannedBundle {
    const BundleDescription* Description;
    std::vector<std::string> Assets;  // sorted paths relative to the root
    // Assets made by the build (packed atlases), by path; the rest are files.
    std::map<std::string, std::vector<uint8_t>> Generated;
};

// Refuses an asset whose real path, links followed, is not inside the root:
// a link would otherwise pack any file of the build machine.
void RequireInsideRoot(const fs::path& realRoot, const fs::path& root, const std::string& asset,
                       const fs::path& descriptionPath, const std::string& bundle) {
    std::error_code ec;
    // The error code keeps a broken link from throwing here; it is reported below with the
    // bundle's name instead.
    const fs::path real = fs::canonical(root / asset, ec);
    // Compares whole path components, not characters: the root /a/b accepts /a/b/c but not /a/bc.
    // The asset is inside when the comparison has used up every component of the root.
    const auto [rootEnd, realIt] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    if (ec || realRoot.empty() || rootEnd != realRoot.end())
        throw engine::InvalidOperationException(fmt::format(
            "Content description '{}': bundle '{}': the asset '{}' leads to '{}', outside the content root '{}'.",
            descriptionPath.string(), bundle, asset, ec ? std::string("(a broken link)") : real.string(),
            realRoot.string()));
}

// The files one glob names: matched against the listing, or a file named
// outright (which may sit behind a link to a folder the walk does not follow).
std::vector<std::string> MatchGlob(const ContentDescription& d, const ContentFileList& files, const fs::path& realRoot,
                                   const std::string& glob, const fs::path& descriptionPath,
                                   const std::string& bundle) {
    std::error_code ec;
    auto found = files.Match(glob);
    bool outsideWalk = false;
    // Only a glob without wildcards can fall back to the disk, since it names exactly one path.
    if (found.empty() && !HasGlobWildcards(glob) && fs::is_regular_file(d.Root / glob, ec)) {
        // Normalized because assets are compared as strings from here on: "ui/./a.png" and
        // "ui/a.png" must count as one.
        found.push_back(fs::path(glob).lexically_normal().generic_string());
        outsideWalk = true;
    }
    if (found.empty())
        throw engine::FileNotFoundException(
            HasGlobWildcards(glob)
                ? fmt::format("Content description '{}': bundle '{}': no files under '{}' match '{}'.",
                              descriptionPath.string(), bundle, d.Root.string(), glob)
                : fmt::format("Content description '{}': bundle '{}': the file '{}' does not exist.",
                              descriptionPath.string(), bundle, (d.Root / glob).string()));
    // A file that did not come from the listing is checked in every case; a listed one only when
    // the list marks it as a link.
    for (const auto& asset : found)
        if (outsideWalk || files.IsLink(asset)) RequireInsideRoot(realRoot, d.Root, asset, descriptionPath, bundle);
    return found;
}

// Packs a bundle's atlases; their texture and table become generated assets.
void PackAtlases(const ContentDescription& d, const ContentFileList& files, const fs::path& realRoot,
                 const fs::path& descriptionPath, PlannedBundle& p) {
    const BundleDescription& b = *p.Description;
    for (const auto& atlas : b.Atlases) {
        std::vector<AtlasSprite> sprites;
        // Sprite globs may overlap. Without this set, a file matched twice would reach PackAtlas
        // twice and be refused as two sprites of one name.
        std::set<std::string> seen;
        for (const auto& glob : atlas.SpriteGlobs)
            for (const auto& file : MatchGlob(d, files, realRoot, glob, descriptionPath, b.FullName()))
                if (seen.insert(file).second) {
                    // The folder is dropped, so "ui/a.png" and "icons/a.png" both become "a", and
                    // PackAtlas refuses them in one atlas.
                    std::string stem = fs::path(file).stem().string();
                    sprites.push_back({std::move(stem), d.Root / file});
                }
        PackedAtlas packed = PackAtlas(atlas, std::move(sprites), descriptionPath);
        for (auto [path, bytes] : {std::pair{atlas.TexturePath(), std::move(packed.Png)},
                                   std::pair{atlas.TablePath(), std::vector<uint8_t>(packed.Table.begin(), packed.Table.end())}}) {
            // Covers both the files the bundle's globs chose and what its earlier atlases made.
            if (std::find(p.Assets.begin(), p.Assets.end(), path) != p.Assets.end() || p.Generated.count(path))
                throw engine::InvalidOperationException(
                    fmt::format("Content description '{}': bundle '{}': the atlas '{}' makes '{}', which the bundle "
                                "already has.",
                                descriptionPath.string(), b.FullName(), atlas.Name, path));
            p.Generated.emplace(path, std::move(bytes));
            p.Assets.push_back(path);
        }
    }
    // The generated paths were appended at the end, so the order that PlannedBundle promises has
    // to be restored.
    std::sort(p.Assets.begin(), p.Assets.end());
}

std::vector<PlannedBundle> Plan(const ContentDescription& d, const fs::path& descriptionPath) {
    const ContentFileList files = ContentFileList::Walk(d.Root);
    std::error_code ec;
    // On failure realRoot stays empty, and RequireInsideRoot then refuses whatever it is asked
    // about.
    const fs::path realRoot = fs::canonical(d.Root, ec);
    std::vector<PlannedBundle> plan;
    std::map<std::string, std::string> owner;  // asset -> bundle name
    for (const auto& b : d.Bundles) {
        PlannedBundle p{&b, {}, {}};
        for (const auto& glob : b.AssetGlobs) {
            auto found = MatchGlob(d, files, realRoot, glob, descriptionPath, b.FullName());
            p.Assets.insert(p.Assets.end(), found.begin(), found.end());
        }
        // Overlapping globs can name a file more than once, and std::unique drops only
        // neighbouring duplicates, so the sort must come first.
        std::sort(p.Assets.begin(), p.Assets.end());
        p.Assets.erase(std::unique(p.Assets.begin(), p.Assets.end()), p.Assets.end());
        // Runs after the duplicates are gone, so an atlas output with the path of a matched file
        // is reported as a clash instead of being merged with it.
        if (!b.Atlases.empty()) PackAtlases(d, files, realRoot, descriptionPath, p);
        for (const auto& asset : p.Assets) {
            // Variants of one bundle hold the same assets; different bundles may not share one.
            auto [it, fresh] = owner.emplace(asset, b.Name);
            if (!fresh && it->second != b.Name)
                throw engine::InvalidOperationException(
                    fmt::format("Content description '{}': the asset '{}' is in both bundle '{}' and bundle '{}'.",
                                descriptionPath.string(), asset, it->second, b.Name));
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

// The key and IV, checked when some bundle is encrypted: a missing one and
// one of the wrong length are told apart, each naming where it came from.
void CheckCipherInput(const ContentDescription& d, const fs::path& descriptionPath, std::string_view key,
                      std::string_view iv, const ContentBuildOptions& options) {
    // The first encrypted bundle serves as the example in the message. The key and IV are shared
    // by all encrypted bundles, so one check is enough, and with no encrypted bundle both may be
    // missing.
    auto encrypted = std::find_if(d.Bundles.begin(), d.Bundles.end(), [](const auto& b) { return b.Encrypted; });
    if (encrypted == d.Bundles.end()) return;
    auto check = [&](std::string_view value, const char* what, const std::string& origin) {
        if (value.empty())
            throw engine::ArgumentException(fmt::format(
                "Content description '{}': bundle '{}' is encrypted, but there is no {}: {} gives none.{}",
                descriptionPath.string(), encrypted->FullName(), what, origin,
                options.MissingKeyHint.empty() ? "" : " " + options.MissingKeyHint));
        // KeySize serves for the IV too: an AES-128 key and the initial counter block are both 16
        // bytes long.
        if (value.size() != Aes128CtrCipher::KeySize)
            throw engine::ArgumentException(fmt::format(
                "Content description '{}': the {} from {} has {} bytes; the bundle cipher needs {}.",
                descriptionPath.string(), what, origin, value.size(), Aes128CtrCipher::KeySize));
    };
    check(key, "key", options.KeyOrigin);
    check(iv, "IV", options.IvOrigin);
}

// Adding an entry only registers its source; libzip reads the data and writes the archive in
// zip_close. The asset files and the plan's generated bytes must therefore stay unchanged until
// that call returns.
void WriteZip(const fs::path& zipPath, const fs::path& root, const PlannedBundle& plan, bool deflate) {
    const std::vector<std::string>& assets = plan.Assets;
    int code = 0;
    // ZIP_TRUNCATE makes an archive left at this path count as empty, so its entries do not mix
    // with the new ones.
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw engine::IOException(fmt::format("Cannot create '{}': {}.", zipPath.string(), reason));
    }
    // Builds the message before zip_discard frees the archive that zip_strerror reads. It returns
    // the exception, so callers write "throw fail(...)", and za must not be used after the call.
    auto fail = [&](const std::string& what) {
        std::string message = fmt::format("{}: {}.", what, zip_strerror(za));
        zip_discard(za);
        std::error_code ec;
        fs::remove(zipPath, ec);
        return engine::IOException(message);
    };
    for (const auto& asset : assets) {
        const fs::path file = root / asset;
        auto generated = plan.Generated.find(asset);
        // The plan outlives the archive, so its bytes need no copy.
        zip_source_t* src = generated != plan.Generated.end()
                                ? zip_source_buffer(za, generated->second.data(), generated->second.size(), 0)
                                : zip_source_file(za, file.c_str(), 0, -1);
        if (!src) throw fail(fmt::format("Cannot read '{}'", file.string()));
        // Without ZIP_FL_OVERWRITE a name that is already in the archive is an error, so this
        // relies on Assets holding no duplicates.
        zip_int64_t index = zip_file_add(za, asset.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns the source only once zip_file_add succeeds. After a failure it
            // still belongs to this function and has to be freed here.
            zip_source_free(src);
            throw fail(fmt::format("Cannot add '{}' to '{}'", asset, zipPath.string()));
        }
        auto i = static_cast<zip_uint64_t>(index);
        // Already-compressed kinds are stored as they are.
        const std::string ext = engine::AssetExtension(asset);
        const bool store = !deflate || ext == ".png";
        if (zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kFileMode << 16) != 0 ||
            zip_set_file_compression(za, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0)
            throw fail(fmt::format("Cannot set the attributes of '{}'", asset));
    }
    // A failed zip_close leaves the archive open, so fail can still read its error and discard it.
    if (zip_close(za) != 0) throw fail(fmt::format("Cannot write '{}'", zipPath.string()));
}

// Copies `from` to `to`, through the cipher when given, and returns the
// digests of what was written.
struct Written {
    // In lowercase hex, 32 characters.
    std::string Md5;
    uint32_t Crc = 0;
    int64_t Size = 0;
};

// Digests are taken after the cipher, so they describe the bytes on disk, encrypted or not. A null
// cipher copies the file unchanged.
Written CopyThrough(const fs::path& from, const fs::path& to, Aes128CtrCipher* cipher) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in) throw engine::IOException(fmt::format("Cannot read '{}'.", from.string()));
    if (!out) throw engine::IOException(fmt::format("Cannot write '{}'.", to.string()));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1)
        throw engine::CryptographicException("Cannot start an MD5 digest.");
    Written w;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Bundles are mostly small: a buffer of the file's size (1 MiB at most)
    // spares clearing a whole megabyte for each of them.
    std::error_code ec;
    const auto fileSize = fs::file_size(from, ec);
    // A file of 10,000 bytes gets a buffer of that size, one of 100 bytes gets 4096, and so does
    // one whose size cannot be read. The lower bound matters: with an empty buffer the first read
    // would return nothing and the loop would end at once.
    std::vector<uint8_t> buffer(std::clamp<size_t>(ec ? 0 : static_cast<size_t>(fileSize), 4096, size_t{1} << 20));
    for (;;) {
        // The last read usually comes up short and sets the fail flag, though its bytes are valid
        // and counted by gcount. The check after the loop therefore asks in.bad() and not !in.
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        std::span<uint8_t> chunk(buffer.data(), n);
        // w.Size is the number of bytes already written, which is this chunk's offset in the file.
        // With a 1 MiB buffer the second chunk starts at 1048576 and continues the keystream where
        // the first one stopped.
        if (cipher) cipher->Transform(static_cast<uint64_t>(w.Size), chunk);
        EVP_DigestUpdate(md.get(), chunk.data(), n);
        crc = crc32(crc, chunk.data(), static_cast<uInt>(n));
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
        w.Size += static_cast<int64_t>(n);
    }
    // Closing flushes what is still buffered, so a late write error, such as a full disk, shows in
    // the check below and stops the caller before it renames the file.
    out.close();
    if (in.bad() || !out) throw engine::IOException(fmt::format("Cannot write '{}'.", to.string()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md.get(), digest, &length);
    for (unsigned i = 0; i < length; ++i) w.Md5 += fmt::format("{:02x}", digest[i]);
    w.Crc = static_cast<uint32_t>(crc);
    return w;
}

// Removes the temporary files of one bundle however its writing ends.
struct TempFiles {
    std::vector<fs::path> paths;
    // The overload with an error code does not throw on file system errors, as needed in a
    // destructor that may run during another exception. A path already renamed or never created is
    // simply not there to remove.
    ~TempFiles() {
        std::error_code ec;
        for (const auto& p : paths) fs::remove(p, ec);
    }
};

}  // namespace

// Takes a bare progress callback and leaves the other options at their defaults.
ContentBuildSummary BuildContent(const fs::path& descriptionPath, const fs::path& outputFolder, std::string_view key,
                                 std::string_view iv, const ContentBuildProgressCallback& progress) {
    ContentBuildOptions options;
    options.Progress = progress;
    return BuildContent(descriptionPath, outputFolder, key, iv, options);
}

// A failure ends the build at that point: bundles already renamed stay, temporary files are
// removed, and the manifest is not replaced.
ContentBuildSummary BuildContent(const fs::path& descriptionPath, const fs::path& outputFolder, std::string_view key,
                                 std::string_view iv, const ContentBuildOptions& options) {
    const ContentDescription description = ContentDescription::Load(descriptionPath);
    const std::vector<PlannedBundle> plan = Plan(description, descriptionPath);
    CheckCipherInput(description, descriptionPath, key, iv, options);
    // Runs over the whole plan before anything is written, so an asset refused by an exception
    // leaves the output folder as it was. Packed atlases are skipped because they have no file
    // under the root to check.
    if (options.CheckAsset) {
        std::set<std::string> checked;  // variants of a bundle share assets
        for (const auto& p : plan)
            for (const auto& asset : p.Assets)
                if (!p.Generated.count(asset) && checked.insert(asset).second) options.CheckAsset(description.Root / asset, asset, p.Description->FullName());
    }
    const auto& progress = options.Progress;

    // Built here once so that anything its constructor throws comes before the first write; the
    // loop replaces it for each encrypted bundle.
    std::optional<Aes128CtrCipher> cipher;
    if (std::any_of(description.Bundles.begin(), description.Bundles.end(), [](const auto& b) { return b.Encrypted; }))
        cipher.emplace(AsBytes(key), AsBytes(iv));

    std::error_code ec;
    fs::create_directories(outputFolder, ec);
    if (ec) throw engine::IOException(fmt::format("Cannot create the folder '{}': {}.", outputFolder.string(), ec.message()));

    ContentBuildSummary summary;
    summary.OutputFolder = outputFolder;
    std::vector<BundleInfoPtr> infos;
    for (size_t i = 0; i < plan.size(); ++i) {
        const BundleDescription& b = *plan[i].Description;
        // Reported before the work starts, counting from 0. With three bundles the calls carry 0,
        // 1 and 2 of 3, then 3 of 3 for the manifest.
        if (progress) progress({i, plan.size(), b.FullName()});

        const fs::path target = outputFolder / b.Filename();
        // Filename may contain folders, so the parent of each target is created as well as the
        // output folder.
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw engine::IOException(fmt::format("Cannot create the folder '{}': {}.", target.parent_path().string(), ec.message()));
        // Lives for one pass of the loop, so the zip of one bundle is gone before the next is
        // written.
        TempFiles temp;
        // Both temporary files sit beside the target, which keeps the rename within one folder: it
        // replaces the old bundle in one step and does not have to copy data.
        const fs::path zipPath = target.string() + ".zip.tmp";
        const fs::path partPath = target.string() + ".tmp";
        temp.paths = {zipPath, partPath};

        // The plain zip is written in full first, because the cipher and the digests work on the
        // finished archive from its first byte to its last.
        WriteZip(zipPath, description.Root, plan[i], options.Deflate);
        Aes128CtrCipher* through = nullptr;
        if (b.Encrypted) {
            // A fresh cipher per file: each bundle's keystream starts at block 0.
            cipher.emplace(AsBytes(key), AsBytes(iv));
            through = &*cipher;
        }
        const Written w = CopyThrough(zipPath, partPath, through);
        fs::rename(partPath, target, ec);
        if (ec) throw engine::IOException(fmt::format("Cannot write '{}': {}.", target.string(), ec.message()));

        auto info = std::make_shared<BundleInfo>();
        info->Name = b.Name;
        info->Variant = b.Variant;
        info->Hash = w.Md5;
        info->Crc = w.Crc;
        info->FileSize = w.Size;
        info->Filename = b.Filename();
        // The same constant that AesCtrStreamDecryptor::AlgorithmName returns, so comparing the
        // two finds a match. Plain bundles get an empty text.
        info->Encoding = b.Encrypted ? std::string(AesCtrStreamDecryptor::Algorithm) : std::string();
        info->Published = true;
        info->Dependencies = b.Dependencies;
        info->Assets = plan[i].Assets;
        infos.push_back(info);

        summary.Bundles.push_back({b.FullName(), b.Filename(), plan[i].Assets.size(), w.Size, b.Encrypted, w.Md5});
        summary.TotalBytes += w.Size;
    }

    const std::string manifestName = BundleManifest::FileName(description.Module);
    if (progress) progress({plan.size(), plan.size(), manifestName});
    summary.ManifestPath = outputFolder / manifestName;
    // Takes over infos, which is empty or unspecified afterwards, so nothing below may read it.
    BundleManifest manifest(description.Version, description.DefaultVariant, std::move(infos));
    const fs::path part = summary.ManifestPath.string() + ".tmp";
    TempFiles temp;
    temp.paths = {part};
    // Saved under a temporary name and renamed, so an existing manifest stays whole until the new
    // one is complete.
    manifest.Save(part.string());
    fs::rename(part, summary.ManifestPath, ec);
    if (ec) throw engine::IOException(fmt::format("Cannot write '{}': {}.", summary.ManifestPath.string(), ec.message()));
    return summary;
}

// One line for each bundle and a line of totals. The widths are minimums: a name longer than 40
// characters pushes its columns to the right and is not cut.
std::string ContentBuildSummary::ToText() const {
    std::string text;
    size_t assets = 0;
    for (const auto& b : Bundles) {
        text += fmt::format("{:<40} {:>6} assets {:>12} bytes{}  {}\n", b.FullName, b.AssetCount, b.FileSize,
                            b.Encrypted ? "  encrypted" : "", b.Hash);
        // Counts per bundle entry, so an asset held by two variants counts twice in the total.
        assets += b.AssetCount;
    }
    text += fmt::format("{} bundles, {} assets, {} bytes; manifest {}\n", Bundles.size(), assets, TotalBytes,
                        ManifestPath.string());
    return text;
}

}  // namespace framework
