/*
 * Holds the bundle infos of a manifest, reads and writes them as JSON, and resolves bundle names
 * and asset paths to the info of the chosen variant. Loading passes the file's bytes to Parse, and
 * LoadLatest adds the choice between a shipped and a downloaded copy. Lookups share an index made
 * on first use from the infos and the active variants, and SetActiveVariants throws it away. The
 * infos are shared and const, so lookups hand out the same objects that GetAll lists.
 */
#include "framework/bundles/bundle_manifest.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>

#include <fmt/format.h>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/resources/uri.hpp"

namespace framework {

namespace {

void WriteStrings(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key, const std::vector<std::string>& list) {
    w.Key(key);
    w.StartArray();
    // Passing the length writes a string with an embedded NUL whole, where a bare pointer would
    // stop at it.
    for (const auto& s : list) w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    w.EndArray();
}

void WriteString(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key, const std::string& s) {
    w.Key(key);
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

}  // namespace

BundleManifest::BundleManifest(int version, std::string defaultVariant, std::vector<BundleInfoPtr> infos)
    : version_(version), default_variant_(std::move(defaultVariant)), infos_(std::move(infos)) {}

BundleManifest BundleManifest::Load(const std::string& path) {
    std::optional<std::string> text = BundleFolders::ReadLocalFile(path);
    if (!text) throw engine::FileNotFoundException(fmt::format("Could not find file '{}'.", path));
    return Parse(*text, path);
}

std::string BundleManifest::FileName(std::string_view module) { return fmt::format("manifest_{}.dat", module); }

BundleManifest BundleManifest::LoadLatest(std::string_view module, const std::string& storableFolder,
                                          const std::string& readOnlyFolder) {
    const std::string name = FileName(module);
    // Either folder may sit inside a zipped package ("<zip>!/StreamingAssets/bundles/").
    const std::string storable = Uri(storableFolder).Combine(name).ToString();
    const std::string readOnly = Uri(readOnlyFolder).Combine(name).ToString();
    const bool hasStorable = BundleFolders::LocalFileExists(storable);
    const bool hasReadOnly = BundleFolders::LocalFileExists(readOnly);
    if (!hasStorable && !hasReadOnly)
        throw engine::FileNotFoundException(
            fmt::format("Could not find file '{}' in '{}' or '{}'.", name, storableFolder, readOnlyFolder));
    // With a single copy there is nothing to fall back on, so its read or parse error reaches the
    // caller.
    if (!hasReadOnly) return Load(storable);
    if (!hasStorable) return Load(readOnly);

    // Loaded outside the try, because only a failure of the downloaded copy may be passed over.
    BundleManifest shipped = Load(readOnly);
    try {
        BundleManifest downloaded = Load(storable);
        // On equal versions the download wins: 7 against 7 takes the storable copy, 6 against 7
        // the shipped one.
        return downloaded.Version() >= shipped.Version() ? std::move(downloaded) : std::move(shipped);
    } catch (const engine::Exception& e) {
        // A damaged download must not stop the game from starting with what it shipped.
        engine::Debug::LogWarning(fmt::format("Ignoring the downloaded manifest: {}", e.what()));
        return shipped;
    }
}

BundleManifest BundleManifest::LoadLatest(std::string_view module) {
    return LoadLatest(module, BundleFolders::StorableFolder(), BundleFolders::ReadOnlyFolder());
}

std::string BundleManifest::ToJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("version");
    w.Int(version_);
    WriteString(w, "defaultVariant", default_variant_);
    w.Key("bundleInfos");
    w.StartArray();
    for (const auto& info : infos_) {
        w.StartObject();
        WriteString(w, "name", info->Name);
        WriteString(w, "variant", info->Variant);
        WriteString(w, "hash", info->Hash);
        w.Key("crc");
        w.Uint(info->Crc);
        w.Key("fileSize");
        w.Int64(info->FileSize);
        WriteString(w, "filename", info->Filename);
        WriteString(w, "encoding", info->Encoding);
        w.Key("published");
        w.Bool(info->Published);
        WriteStrings(w, "dependencies", info->Dependencies);
        WriteStrings(w, "assets", info->Assets);
        w.Key("streamedScene");
        w.Bool(info->IsStreamedScene);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return {buffer.GetString(), buffer.GetSize()};
}

void BundleManifest::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string json = ToJson();
    out.write(json.data(), static_cast<std::streamsize>(json.size()));
    // Closing flushes the buffer, so the one test below covers a failed open, write and flush
    // alike.
    out.close();
    if (!out) throw engine::IOException(fmt::format("Cannot write '{}'.", path));
}

void BundleManifest::SetActiveVariants(std::vector<std::string> variants) {
    active_variants_ = std::move(variants);
    // The maps must go together with the flag: BuildIndex only adds to them, so a name with no
    // eligible info any more would keep its old entry.
    indexed_ = false;
    by_name_.clear();
    by_asset_.clear();
}

// Runs from the const lookups and fills mutable members, so the first lookup after a change writes
// to the object.
void BundleManifest::BuildIndex() const {
    if (indexed_) return;
    // Rank of each info's variant: later active variants rank higher; the
    // default variant ranks below every active one; others are not eligible.
    auto rank = [&](const std::string& variant) -> int {
        // With active variants {"hd", "sd"}, "sd" ranks 2 and "hd" 1. Searching from the back
        // gives a variant listed twice its later, higher place.
        for (size_t i = active_variants_.size(); i-- > 0;)
            if (active_variants_[i] == variant) return static_cast<int>(i) + 1;
        return variant == default_variant_ ? 0 : -1;
    };
    std::map<std::string, int, std::less<>> best;
    for (const auto& info : infos_) {
        int r = rank(info->Variant);
        if (r < 0) continue;
        auto it = best.find(info->Name);
        // The strict comparison keeps the first of two infos with the same name and variant.
        if (it == best.end() || r > it->second) {
            best[info->Name] = r;
            by_name_[info->Name] = info;
        }
    }
    // Assets need a second pass, since an info chosen early in the first one may be replaced by a
    // later info of higher rank.
    for (const auto& info : infos_) {
        auto it = by_name_.find(info->Name);
        if (it == by_name_.end() || it->second != info) continue;
        // emplace keeps an existing entry, so an asset listed by two active bundles belongs to the
        // first in manifest order.
        for (const auto& asset : info->Assets) by_asset_.emplace(asset, info);
    }
    indexed_ = true;
}

BundleInfoPtr BundleManifest::GetBundleInfo(std::string_view name) const {
    BuildIndex();
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

std::vector<BundleInfoPtr> BundleManifest::GetActivated() const {
    BuildIndex();
    std::vector<BundleInfoPtr> out;
    for (const auto& info : infos_) {
        auto it = by_name_.find(info->Name);
        // Compares pointers, not contents, so an info that merely equals the active one is left
        // out.
        if (it != by_name_.end() && it->second == info) out.push_back(info);
    }
    return out;
}

BundleInfoPtr BundleManifest::GetBundleInfoByAsset(std::string_view assetPath) const {
    BuildIndex();
    auto it = by_asset_.find(assetPath);
    return it == by_asset_.end() ? nullptr : it->second;
}

}  // namespace framework
