/*
 * Loads an application package, either a folder or a zip file, and hands its settings to the
 * engine. LoadAppPackage resolves the root, reads app.json through ReadFile, checks the fields and
 * merges the bundle key and iv from several sources; the faults it finds are thrown as
 * ObjectTreeError with the file and the key concerned. ApplyAppPackage takes the loaded package,
 * sets the application's identity, creates the persistent and cache folders and chooses the
 * language from the environment. It builds folder names from the identifier, so it relies on the
 * check made while loading.
 */
#include "host/app_package.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "engine/json_document.hpp"
#include "engine/serialized_fields.hpp"
#include "engine/zip_reader.hpp"

namespace fs = std::filesystem;

namespace host {

namespace {

// Gives nullopt when the file cannot be opened, which callers report as missing, but throws when
// it is too large. The size is compared before reading, so an oversized file is not loaded first;
// exactly maxBytes still passes.
std::optional<std::string> ReadPlain(const fs::path& p, uint64_t maxBytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    uint64_t size = fs::file_size(p, ec);
    if (!ec && size > maxBytes)
        throw engine::IOException("'" + p.string() + "' is " + std::to_string(size) +
                                  " bytes, more than the limit of " + std::to_string(maxBytes) + " bytes");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

rapidjson::Document ReadSettingsJson(const std::string& text, const std::string& file) {
    rapidjson::Document doc;
    if (auto failure = engine::ParseJson(doc, text))
        throw engine::ObjectTreeError(file, "offset " + std::to_string(failure->offset), failure->problem);
    return doc;
}

// The fallback serves an absent key only: a present "" is returned as it is, and a null or a
// number throws. `obj` must already be known to be an object, since FindMember requires one; the
// callers check that first.
std::string Str(const rapidjson::Value& obj, const char* key, const std::string& fallback, const std::string& file) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return fallback;
    if (!it->value.IsString()) throw engine::ObjectTreeError(file, key, "expected a string");
    return it->value.GetString();
}

// A variable set to an empty text counts as unset. With only HOME=/home/u the result is
// /home/u/.local/share.
std::string HomeData() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
    return "/tmp";
}

std::string HomeCache() {
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache";
    return "/tmp";
}

// The identifier names the persistent and cache folders, so it must stay one
// folder name: reverse-domain segments of letters, digits, '_' and '-'
// joined by '.', none empty (so no "..", no "/", nothing absolute).
constexpr size_t kMaxIdentifierLength = 255;

void CheckIdentifier(const std::string& id, const std::string& file) {
    bool ok = !id.empty() && id.size() <= kMaxIdentifierLength;
    // Characters since the last '.'. In "com..x" the second dot finds 0 and clears `ok`, which
    // nothing sets again.
    size_t segment = 0;
    for (char c : id) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '.') {
            ok = ok && segment > 0;
            segment = 0;
        } else {
            ok = ok && word;
            ++segment;
        }
    }
    // The loop tests a segment only when a dot ends it, so the last one is tested here: "com."
    // leaves `segment` at 0 and is refused.
    if (!ok || segment == 0)
        throw engine::ObjectTreeError(file, "identifier",
                                      "expected a reverse-domain name such as com.example.game (letters, digits, '_' "
                                      "and '-' in non-empty segments joined by '.', at most 255 characters)");
}

}  // namespace

std::optional<std::string> AppPackage::ReadFile(const std::string& relative, uint64_t maxBytes) const {
    if (zipped) return engine::ZipReader::ReadEntry(root, relative, maxBytes);
    return ReadPlain(fs::path(root) / relative, maxBytes);
}

// A readable location for error texts and for the streaming folder: "/a/app.zip!/app.json" in a
// zip, "/a/app/app.json" in a folder.
std::string AppPackage::Address(const std::string& relative) const {
    if (zipped) return root + "!/" + relative;
    return (fs::path(root) / relative).string();
}

AppPackage LoadAppPackage(const std::string& path) {
    AppPackage pkg;
    pkg.path = path;
    std::error_code ec;
    // The error_code overloads do not throw; a path that cannot be resolved fails the existence
    // test below and gets the same error text.
    fs::path abs = fs::absolute(path, ec);
    if (!fs::exists(abs, ec)) throw engine::ObjectTreeError(path, "(package)", "no such folder or zip file");
    // Absolute and with links resolved, so later reads do not depend on the working directory.
    pkg.root = fs::weakly_canonical(abs, ec).string();
    pkg.zipped = fs::is_regular_file(abs, ec);
    if (pkg.zipped && !engine::ZipReader::LooksLikeZip(pkg.root))
        throw engine::ObjectTreeError(path, "(package)", "neither a folder nor a zip file");
    std::string file = pkg.Address("app.json");
    std::optional<std::string> text;
    try {
        text = pkg.ReadFile("app.json", AppPackage::kSettingsMaxBytes);
    } catch (const std::exception& e) {
        // Rewrapped so that an unreadable archive or an oversized app.json is reported against the
        // package path, like the other loading errors.
        throw engine::ObjectTreeError(path, "(package)", e.what());
    }
    if (!text) throw engine::ObjectTreeError(file, "(file)", "missing");
    rapidjson::Document doc = ReadSettingsJson(*text, file);
    if (!doc.IsObject()) throw engine::ObjectTreeError(file, "(top)", "expected an object");
    // The member's initial value is the fallback, so an absent key leaves the default in place.
    // The same holds for the identifier, whose default therefore goes through CheckIdentifier as
    // well.
    pkg.productName = Str(doc, "productName", pkg.productName, file);
    pkg.identifier = Str(doc, "identifier", pkg.identifier, file);
    CheckIdentifier(pkg.identifier, file);
    pkg.version = Str(doc, "version", pkg.version, file);
    pkg.companyName = Str(doc, "companyName", pkg.companyName, file);
    pkg.firstScene = Str(doc, "firstScene", "", file);
    if (pkg.firstScene.empty()) throw engine::ObjectTreeError(file, "firstScene", "missing the name of the first scene");

    if (auto s = doc.FindMember("settings"); s != doc.MemberEnd()) {
        if (!s->value.IsObject()) throw engine::ObjectTreeError(file, "settings", "expected an object");
        pkg.bundleKey = Str(s->value, "bundleKey", "", file);
        pkg.bundleIv = Str(s->value, "bundleIv", "", file);
        if (auto m = s->value.FindMember("moduleBundles"); m != s->value.MemberEnd()) {
            const char* what = "expected an array of distinct module names, such as [\"app\", \"lib\"]";
            if (!m->value.IsArray() || m->value.Empty()) throw engine::ObjectTreeError(file, "settings.moduleBundles", what);
            for (const auto& v : m->value.GetArray()) {
                // A value that is not a string becomes an empty name, so the test below refuses
                // both. The explicit length keeps a NUL inside the name from cutting it short.
                std::string name = v.IsString() ? std::string(v.GetString(), v.GetStringLength()) : std::string();
                // Each name is compared with those already accepted: ["app", "lib", "app"] throws
                // at the third. The order of the array is kept.
                if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
                    std::find(pkg.moduleBundles.begin(), pkg.moduleBundles.end(), name) != pkg.moduleBundles.end())
                    throw engine::ObjectTreeError(file, "settings.moduleBundles", what);
                pkg.moduleBundles.push_back(std::move(name));
            }
        }
        pkg.download = ReadDownloadSettings(s->value, file);
        std::string key_file = Str(s->value, "bundleKeyFile", "", file);
        if (!key_file.empty()) {
            std::optional<std::string> kt;
            try {
                kt = pkg.ReadFile(key_file, AppPackage::kSettingsMaxBytes);
            } catch (const std::exception& e) {
                throw engine::ObjectTreeError(file, "settings.bundleKeyFile", e.what());
            }
            if (!kt) throw engine::ObjectTreeError(file, "settings.bundleKeyFile", "names a missing file");
            // The parser's message and offset only: the text holds the secrets.
            rapidjson::Document kd = ReadSettingsJson(*kt, pkg.Address(key_file));
            if (!kd.IsObject())
                throw engine::ObjectTreeError(pkg.Address(key_file), "(top)", "expected a JSON object with key and iv");
            // The inline settings are the fallback, so a key file holding only "key" replaces the
            // key and leaves the inline iv.
            pkg.bundleKey = Str(kd, "key", pkg.bundleKey, pkg.Address(key_file));
            pkg.bundleIv = Str(kd, "iv", pkg.bundleIv, pkg.Address(key_file));
        }
    }
    // Read last, so a non-empty variable wins over both the key file and the inline value. Key and
    // iv are overridden independently.
    if (const char* k = std::getenv("FERLOW_BUNDLE_KEY"); k && *k) pkg.bundleKey = k;
    if (const char* v = std::getenv("FERLOW_BUNDLE_IV"); v && *v) pkg.bundleIv = v;
    return pkg;
}

void ApplyAppPackage(const AppPackage& pkg, const RunOptions& options) {
    using engine::Application;
    Application::SetPlatform(options.platform);
    Application::SetIdentity(pkg.productName, pkg.identifier, pkg.version, pkg.companyName);
    ApplyDownloadSettings(pkg.download);
    std::string persistent, cache;
    // A given data folder holds both: "/d" gives "/d" and "/d/cache". Otherwise the identifier
    // keeps each application's folders apart under the user's data and cache homes.
    if (!options.dataDir.empty()) {
        persistent = fs::absolute(options.dataDir).string();
        cache = persistent + "/cache";
    } else {
        persistent = HomeData() + "/ferlow/" + pkg.identifier;
        cache = HomeCache() + "/ferlow/" + pkg.identifier;
    }
    std::error_code ec;
    fs::create_directories(persistent, ec);
    fs::create_directories(cache, ec);
    Application::SetFolders(pkg.root, persistent, pkg.Address("StreamingAssets"), cache);
    // The usual POSIX order for messages: LC_ALL, then LC_MESSAGES, then LANG, where an empty
    // value counts as unset. With none set an empty text is passed on instead of a null pointer.
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang) lang = std::getenv("LANG");
    Application::SetSystemLanguage(engine::LanguageFromLocale(lang ? lang : ""));
}

}  // namespace host
