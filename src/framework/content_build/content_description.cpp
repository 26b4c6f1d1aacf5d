/*
 * Turns a JSON content description into a checked ContentDescription, throwing at the first
 * problem found. Load parses the text, reads the top-level fields, then walks the bundles and
 * hands each one to ReadAtlases for its atlases. Fields does the typed reads and keeps the file
 * name for its errors, while the `where` text passed down with each read spells the path to the
 * field, such as "bundles"[0]."atlases"[1]."name". Dependencies are checked last, once the whole
 * list is known, so a bundle may depend on one listed after it.
 */
#include "framework/content_build/content_description.hpp"

#include <rapidjson/document.h>

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "engine/json_document.hpp"
#include "framework/bundles/bundle_folders.hpp"

namespace framework {

namespace {

// Typed reads of JSON members. Where a method takes a key, `where` is a prefix ending in a dot, or
// empty at the top level, and the quoted key is appended to it for errors.
class Fields {
public:
    explicit Fields(std::string file) : file_(std::move(file)) {}

    // Being noreturn, it lets callers use a value right after a failed check would have thrown,
    // with no further branch.
    [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
        throw engine::FormatException(fmt::format("Invalid content description '{}': {} {}.", file_, where, problem));
    }
    // `o` must already be known to be an object, as FindMember requires one. With `required` the
    // result is never null, because Fail throws. A member set to JSON null is still returned as a
    // value, so the caller's type check rejects it and no default is used. The pointer leads into
    // the document and is valid only while that lives.
    const rapidjson::Value* Get(const rapidjson::Value& o, const char* key, const std::string& where, bool required) const {
        auto it = o.FindMember(key);
        if (it == o.MemberEnd()) {
            if (required) Fail(fmt::format("{}\"{}\"", where, key), "is missing");
            return nullptr;
        }
        return &it->value;
    }
    std::string String(const rapidjson::Value& o, const char* key, const std::string& where, bool required,
                       std::string fallback = {}) const {
        const auto* v = Get(o, key, where, required);
        if (!v) return fallback;
        if (!v->IsString()) Fail(fmt::format("{}\"{}\"", where, key), "must be a string");
        return v->GetString();
    }
    // A missing optional member and an empty array both give an empty vector, so callers that need
    // entries test for that themselves.
    std::vector<std::string> Strings(const rapidjson::Value& o, const char* key, const std::string& where,
                                     bool required) const {
        std::vector<std::string> out;
        const auto* v = Get(o, key, where, required);
        if (!v) return out;
        if (!v->IsArray()) Fail(fmt::format("{}\"{}\"", where, key), "must be an array of strings");
        for (const auto& s : v->GetArray()) {
            if (!s.IsString()) Fail(fmt::format("{}\"{}\"", where, key), "must be an array of strings");
            out.emplace_back(s.GetString());
        }
        return out;
    }

    int Int(const rapidjson::Value& o, const char* key, const std::string& where, int fallback, int lo, int hi) const {
        const auto* v = Get(o, key, where, false);
        if (!v) return fallback;
        // IsInt comes first because GetInt is valid only on an integer; 2.0 and values beyond 32
        // bits stop here. The fallback returned above is not held to the range.
        if (!v->IsInt() || v->GetInt() < lo || v->GetInt() > hi)
            Fail(fmt::format("{}\"{}\"", where, key), fmt::format("must be an integer from {} to {}", lo, hi));
        return v->GetInt();
    }
    // An array of exactly `n` numbers, at least 0 each when `nonNegative`.
    void Numbers(const rapidjson::Value& v, const std::string& where, size_t n, float* out, bool nonNegative) const {
        // IsArray guards Size, and `ok` ends the loop at the first bad element. Each number must
        // also be below 1e6. A border of [8, 8, -1, 8] writes two floats to `out` and then throws.
        bool ok = v.IsArray() && v.Size() == n;
        for (rapidjson::SizeType i = 0; ok && i < n; ++i) {
            ok = v[i].IsNumber() && (!nonNegative || v[i].GetDouble() >= 0) && v[i].GetDouble() < 1e6;
            if (ok) out[i] = static_cast<float>(v[i].GetDouble());
        }
        if (!ok) Fail(where, fmt::format("must be an array of {} {}numbers", n, nonNegative ? "non-negative " : ""));
    }

private:
    std::string file_;
};

// Applies the bundle file name rule to atlas names and globs, and turns its ArgumentException into
// an error that names the field.
void CheckRelative(const Fields& f, const std::string& where, const std::string& path) {
    try {
        BundleFolders::CheckFilename(path);
    } catch (const engine::ArgumentException&) {
        f.Fail(where, fmt::format("has '{}', which is not a relative path inside the root", path));
    }
}

std::vector<AtlasDescription> ReadAtlases(const Fields& f, const rapidjson::Value& b, const std::string& where) {
    std::vector<AtlasDescription> out;
    const auto* list = f.Get(b, "atlases", where, false);
    if (!list) return out;
    if (!list->IsArray()) f.Fail(where + "\"atlases\"", "must be an array");
    size_t index = 0;
    for (const auto& a : list->GetArray()) {
        const std::string at = fmt::format("{}\"atlases\"[{}].", where, index++);
        // The trailing dot is cut when the element itself is at fault: "bundles"[0]."atlases"[1]
        // rather than a prefix waiting for a key.
        if (!a.IsObject()) f.Fail(at.substr(0, at.size() - 1), "must be an object");
        AtlasDescription d;
        d.Name = f.String(a, "name", at, true);
        CheckRelative(f, at + "\"name\"", d.Name);
        d.SpriteGlobs = f.Strings(a, "sprites", at, true);
        if (d.SpriteGlobs.empty()) f.Fail(at + "\"sprites\"", "lists no files");
        for (const auto& glob : d.SpriteGlobs) CheckRelative(f, at + "\"sprites\"", glob);
        d.Padding = f.Int(a, "padding", at, 2, 0, 64);
        d.MaxSize = f.Int(a, "maxSize", at, 2048, 1, 4096);
        if (const auto* settings = f.Get(a, "settings", at, false)) {
            if (!settings->IsObject()) f.Fail(at + "\"settings\"", "must be an object");
            for (const auto& m : settings->GetObject()) {
                const std::string sw = fmt::format("{}\"settings\".\"{}\"", at, m.name.GetString());
                if (!m.value.IsObject()) f.Fail(sw, "must be an object");
                // Starts from the defaults, so an entry with only a "border" keeps the pivot 0.5,
                // 0.5.
                SpriteSettings s;
                if (const auto* p = f.Get(m.value, "pivot", sw + ".", false)) f.Numbers(*p, sw + ".\"pivot\"", 2, s.Pivot, false);
                if (const auto* p = f.Get(m.value, "border", sw + ".", false)) f.Numbers(*p, sw + ".\"border\"", 4, s.Border, true);
                // If a sprite name is repeated in "settings", emplace keeps the first entry.
                d.Settings.emplace(m.name.GetString(), s);
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

ContentDescription ContentDescription::Load(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const std::string file = path.string();
    std::error_code ec;
    // With the error_code form, a folder or a path whose status can't be read is reported as not
    // found instead of throwing a filesystem error.
    if (!fs::is_regular_file(path, ec))
        throw engine::FileNotFoundException(fmt::format("Could not find the content description '{}'.", file));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string json = text.str();

    Fields f(file);
    rapidjson::Document doc;
    if (auto failure = engine::ParseJson(doc, json))
        throw engine::FormatException(
            fmt::format("Invalid content description '{}': {} (at offset {}).", file,
                        failure->tooDeep ? failure->problem : "not valid JSON: " + failure->reason, failure->offset));
    // Must come before the first Get, which needs an object.
    if (!doc.IsObject()) throw engine::FormatException(fmt::format("Invalid content description '{}': not a JSON object.", file));

    ContentDescription d;
    const auto* version = f.Get(doc, "version", "", true);
    if (!version->IsInt()) f.Fail("\"version\"", "must be an integer");
    d.Version = version->GetInt();
    d.DefaultVariant = f.String(doc, "defaultVariant", "", false);
    d.Module = f.String(doc, "module", "", false, "app");
    if (d.Module.empty() || d.Module.find_first_of("/\\") != std::string::npos)
        f.Fail("\"module\"", "must be a plain name");
    fs::path base = fs::absolute(path, ec).parent_path();
    // A relative root is joined to the description's folder; an absolute one replaces it, as
    // path's operator/ does. Normalizing the default "/p/content/." leaves "/p/content/" with its
    // final slash, which ContentFileList::Walk allows for when it cuts prefixes.
    d.Root = (base / f.String(doc, "root", "", false, ".")).lexically_normal();

    const auto* bundles = f.Get(doc, "bundles", "", true);
    if (!bundles->IsArray()) f.Fail("\"bundles\"", "must be an array");
    std::set<std::string> fullNames;
    size_t index = 0;
    for (const auto& b : bundles->GetArray()) {
        const std::string where = fmt::format("\"bundles\"[{}].", index++);
        if (!b.IsObject()) f.Fail(where.substr(0, where.size() - 1), "must be an object");
        BundleDescription bd;
        bd.Name = f.String(b, "name", where, true);
        bd.Variant = f.String(b, "variant", where, false);
        // Read before the assets, since whether "assets" is required depends on the result.
        bd.Atlases = ReadAtlases(f, b, where);
        // A bundle of atlases alone needs no other assets.
        bd.AssetGlobs = f.Strings(b, "assets", where, bd.Atlases.empty());
        bd.Dependencies = f.Strings(b, "dependencies", where, false);
        if (const auto* e = f.Get(b, "encrypted", where, false)) {
            if (!e->IsBool()) f.Fail(where + "\"encrypted\"", "must be true or false");
            bd.Encrypted = e->GetBool();
        }
        try {
            // Checks the whole output name, variant and extension included: "ui" with variant "hd"
            // is tested as "ui.hd.bundle".
            BundleFolders::CheckFilename(bd.Filename());
        } catch (const engine::ArgumentException& e) {
            f.Fail(where + "\"name\"", fmt::format("is not usable as a file name ({})", e.what()));
        }
        // Catches an "assets" array that is present but empty in a bundle without atlases.
        if (bd.AssetGlobs.empty() && bd.Atlases.empty()) f.Fail(where + "\"assets\"", "lists no files");
        for (const auto& glob : bd.AssetGlobs) CheckRelative(f, where + "\"assets\"", glob);
        // Full names must be unique because output file names derive from them. Name "ui" with
        // variant "hd" collides with a bundle named "ui.hd" without a variant.
        if (!fullNames.insert(bd.FullName()).second)
            f.Fail(where + "\"name\"", fmt::format("repeats the bundle '{}'", bd.FullName()));
        d.Bundles.push_back(std::move(bd));
    }
    // A dependency on a bundle that is never built would fail every load of its dependant.
    std::set<std::string> names;
    // Dependencies are matched against the bare name, not the full one: for "ui" with variant
    // "hd", "ui" is found and "ui.hd" is not.
    for (const auto& b : d.Bundles) names.insert(b.Name);
    for (size_t i = 0; i < d.Bundles.size(); ++i)
        for (const auto& dep : d.Bundles[i].Dependencies)
            if (!names.count(dep))
                f.Fail(fmt::format("\"bundles\"[{}].\"dependencies\"", i),
                       fmt::format("names the bundle '{}', which the description does not list", dep));
    return d;
}

}  // namespace framework
