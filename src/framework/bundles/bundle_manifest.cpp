#include "framework/bundles/bundle_manifest.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"

namespace framework {

namespace {

class Reader {
public:
    explicit Reader(std::string_view source) : source_(source) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
        const std::string subject = source_.empty() ? "Invalid bundle manifest" : fmt::format("Invalid bundle manifest '{}'", source_);
        throw engine::FormatException(where.empty() ? fmt::format("{}: {}.", subject, problem)
                                                    : fmt::format("{}: {} {}.", subject, where, problem));
    }

    const rapidjson::Value* Find(const rapidjson::Value& object, const char* key, const std::string& where,
                                 bool required) const {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd() || (it->value.IsNull() && !required)) {
            if (required) Fail(Join(where, key), "is missing");
            return nullptr;
        }
        return &it->value;
    }

    std::string String(const rapidjson::Value& object, const char* key, const std::string& where,
                       bool required = false) const {
        const auto* v = Find(object, key, where, required);
        if (!v) return {};
        if (!v->IsString()) Fail(Join(where, key), "must be a string");
        return std::string(v->GetString(), v->GetStringLength());
    }

    int64_t Integer(const rapidjson::Value& object, const char* key, const std::string& where, int64_t min,
                    int64_t max, bool required = false) const {
        const auto* v = Find(object, key, where, required);
        if (!v) return 0;
        if (!v->IsInt64() || v->GetInt64() < min || v->GetInt64() > max)
            Fail(Join(where, key), fmt::format("must be an integer from {} to {}", min, max));
        return v->GetInt64();
    }

    template <class At>
    bool StringValue(const rapidjson::Value& v, std::string& out, const At& at, const char* key) const {
        if (!v.IsString()) Fail(at(key), "must be a string");
        out.assign(v.GetString(), v.GetStringLength());
        return true;
    }
    template <class At>
    int64_t IntegerValue(const rapidjson::Value& v, const At& at, const char* key, int64_t min, int64_t max) const {
        if (!v.IsInt64() || v.GetInt64() < min || v.GetInt64() > max)
            Fail(at(key), fmt::format("must be an integer from {} to {}", min, max));
        return v.GetInt64();
    }
    template <class At>
    bool BoolValue(const rapidjson::Value& v, const At& at, const char* key) const {
        if (!v.IsBool()) Fail(at(key), "must be true or false");
        return v.GetBool();
    }
    template <class At>
    void StringListValue(const rapidjson::Value& v, std::vector<std::string>& out, const At& at, const char* key) const {
        if (!v.IsArray()) Fail(at(key), "must be an array of strings");
        out.reserve(v.Size());
        for (const auto& s : v.GetArray()) {
            if (!s.IsString()) Fail(at(key), "must be an array of strings");
            out.emplace_back(s.GetString(), s.GetStringLength());
        }
    }

    static std::string Join(const std::string& where, const char* key) {
        return where.empty() ? fmt::format("\"{}\"", key) : fmt::format("{}.\"{}\"", where, key);
    }

private:
    std::string_view source_;
};

void WriteStrings(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* key, const std::vector<std::string>& list) {
    w.Key(key);
    w.StartArray();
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

BundleManifest BundleManifest::Parse(std::string_view json, std::string_view source) {
    Reader r(source);
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError())
        r.Fail({}, fmt::format("not valid JSON: {} (at offset {})", rapidjson::GetParseError_En(doc.GetParseError()),
                               doc.GetErrorOffset()));
    if (!doc.IsObject()) r.Fail({}, "the top level must be a JSON object");

    BundleManifest m;
    m.version_ = static_cast<int>(
        r.Integer(doc, "version", {}, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true));
    m.default_variant_ = r.String(doc, "defaultVariant", {});
    const auto* infos = r.Find(doc, "bundleInfos", {}, true);
    if (!infos->IsArray()) r.Fail("\"bundleInfos\"", "must be an array");
    m.infos_.reserve(infos->Size());
    rapidjson::SizeType index = 0;
    for (const auto& v : infos->GetArray()) {
        // Built only for an error message: a manifest can hold 100,000 infos.
        auto at = [&](const char* key) {
            const std::string where = fmt::format("\"bundleInfos\"[{}]", index);
            return key ? Reader::Join(where, key) : where;
        };
        if (!v.IsObject()) r.Fail(at(nullptr), "must be an object");
        auto info = std::make_shared<BundleInfo>();
        bool hasName = false, hasFilename = false;
        // One pass over the members; null reads as absent.
        for (const auto& member : v.GetObject()) {
            const std::string_view key(member.name.GetString(), member.name.GetStringLength());
            const auto& value = member.value;
            if (value.IsNull()) continue;
            if (key == "name") hasName = r.StringValue(value, info->Name, at, "name");
            else if (key == "variant") r.StringValue(value, info->Variant, at, "variant");
            else if (key == "hash") r.StringValue(value, info->Hash, at, "hash");
            else if (key == "filename") hasFilename = r.StringValue(value, info->Filename, at, "filename");
            else if (key == "encoding") r.StringValue(value, info->Encoding, at, "encoding");
            else if (key == "crc")
                info->Crc = static_cast<uint32_t>(r.IntegerValue(value, at, "crc", 0, std::numeric_limits<uint32_t>::max()));
            else if (key == "fileSize")
                info->FileSize = r.IntegerValue(value, at, "fileSize", 0, std::numeric_limits<int64_t>::max());
            else if (key == "published") info->Published = r.BoolValue(value, at, "published");
            else if (key == "streamedScene") info->IsStreamedScene = r.BoolValue(value, at, "streamedScene");
            else if (key == "dependencies") r.StringListValue(value, info->Dependencies, at, "dependencies");
            else if (key == "assets") r.StringListValue(value, info->Assets, at, "assets");
        }
        if (!hasName) r.Fail(at("name"), "is missing");
        if (!hasFilename) r.Fail(at("filename"), "is missing");
        ++index;
        m.infos_.push_back(std::move(info));
    }
    return m;
}

BundleManifest BundleManifest::Load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw engine::FileNotFoundException(fmt::format("Could not find file '{}'.", path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw engine::IOException(fmt::format("Cannot read '{}'.", path));
    return Parse(text.str(), path);
}

std::string BundleManifest::FileName(std::string_view module) { return fmt::format("manifest_{}.dat", module); }

BundleManifest BundleManifest::LoadLatest(std::string_view module, const std::string& storableFolder,
                                          const std::string& readOnlyFolder) {
    namespace fs = std::filesystem;
    const std::string name = FileName(module);
    const std::string storable = storableFolder + name;
    const std::string readOnly = readOnlyFolder + name;
    std::error_code ec;
    const bool hasStorable = fs::is_regular_file(storable, ec);
    const bool hasReadOnly = fs::is_regular_file(readOnly, ec);
    if (!hasStorable && !hasReadOnly)
        throw engine::FileNotFoundException(
            fmt::format("Could not find file '{}' in '{}' or '{}'.", name, storableFolder, readOnlyFolder));
    if (!hasReadOnly) return Load(storable);
    if (!hasStorable) return Load(readOnly);

    BundleManifest shipped = Load(readOnly);
    try {
        BundleManifest downloaded = Load(storable);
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
    out.close();
    if (!out) throw engine::IOException(fmt::format("Cannot write '{}'.", path));
}

void BundleManifest::SetActiveVariants(std::vector<std::string> variants) {
    active_variants_ = std::move(variants);
    indexed_ = false;
    by_name_.clear();
    by_asset_.clear();
}

void BundleManifest::BuildIndex() const {
    if (indexed_) return;
    // Rank of each info's variant: later active variants rank higher; the
    // default variant ranks below every active one; others are not eligible.
    auto rank = [&](const std::string& variant) -> int {
        for (size_t i = active_variants_.size(); i-- > 0;)
            if (active_variants_[i] == variant) return static_cast<int>(i) + 1;
        return variant == default_variant_ ? 0 : -1;
    };
    std::map<std::string, int, std::less<>> best;
    for (const auto& info : infos_) {
        int r = rank(info->Variant);
        if (r < 0) continue;
        auto it = best.find(info->Name);
        if (it == best.end() || r > it->second) {
            best[info->Name] = r;
            by_name_[info->Name] = info;
        }
    }
    for (const auto& info : infos_) {
        auto it = by_name_.find(info->Name);
        if (it == by_name_.end() || it->second != info) continue;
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
