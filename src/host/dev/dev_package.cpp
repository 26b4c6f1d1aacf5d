/*
 * Stages a game for live running: a temporary folder of links to the game's own files, plus
 * bundles built from a rewritten copy of the content description. The constructor checks the
 * inputs, makes the folder and settles the asset root; Build() can then run as often as the
 * sources change, writing into the same bundle folder. The lookups translate between source files,
 * module names and atlas tables against that same root and description. The destructor takes the
 * folder away, so the object must outlive whatever runs from it.
 */
#include "host/dev/dev_package.hpp"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/content_build/content_builder.hpp"
#include "framework/content_build/content_description.hpp"
#include "framework/content_build/glob_pattern.hpp"

namespace host::dev {

namespace fs = std::filesystem;

namespace {

// ModuleSource() and ModuleOf() both rest on this prefix, which keeps them inverse to each other;
// the trailing slash is part of it.
constexpr const char* kModuleFolder = "Assets/LuaScripts/";

// The description as written, with the asset root made absolute (the copy
// lives elsewhere) and no bundle encrypted. None when it does not read as a
// JSON object: the build itself then reports the problem.
std::optional<std::string> Unencrypted(const fs::path& content) {
    std::ifstream in(content, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    if (!in || doc.Parse(text.str().c_str()).HasParseError() || !doc.IsObject()) return std::nullopt;
    std::string root = ".";
    if (doc.HasMember("root") && doc["root"].IsString()) root = doc["root"].GetString();
    // A relative root counts from the description's folder: "../art" in /g/content/content.json
    // gives /g/art. An absolute root replaces that folder altogether.
    const std::string absolute = (content.parent_path() / root).lexically_normal().string();
    // AddMember does not look for an existing name, so without the removal the object would hold
    // two roots and a lookup would find the old one.
    doc.RemoveMember("root");
    doc.AddMember("root", rapidjson::Value(absolute.c_str(), doc.GetAllocator()), doc.GetAllocator());
    // Only a bundle that has the member is changed; the others are copied as written.
    if (doc.HasMember("bundles") && doc["bundles"].IsArray())
        for (auto& b : doc["bundles"].GetArray())
            if (b.IsObject() && b.HasMember("encrypted")) b["encrypted"].SetBool(false);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    return std::string(out.GetString(), out.GetSize());
}

}  // namespace

DevPackage::DevPackage(const fs::path& content, const fs::path& app) {
    // Both inputs are checked before the temporary folder is made, since a constructor that throws
    // runs no destructor to remove it.
    std::error_code ec;
    content_ = fs::absolute(content, ec).lexically_normal();
    if (!fs::is_regular_file(content_, ec)) throw std::runtime_error(content.string() + ": no such content description");
    app_ = app.empty() ? content_.parent_path().parent_path() : fs::absolute(app, ec).lexically_normal();
    if (!fs::is_regular_file(app_ / "app.json", ec))
        throw std::runtime_error(app_.string() + ": no app.json here" +
                                 (app.empty() ? " (the folder above the content description's; pass --app APP)" : ""));

    std::string folder = (fs::temp_directory_path(ec) / "ferlow-dev-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so folder holds the real path
    // afterwards.
    if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder in " + folder);
    root_ = folder;
    for (const auto& entry : fs::directory_iterator(app_, ec)) {
        const auto name = entry.path().filename();
        // A link here would send the built bundles into the game's own folder.
        if (name == "StreamingAssets") continue;
        fs::create_symlink(entry.path(), root_ / name, ec);
    }
    fs::create_directories(root_ / "StreamingAssets" / "bundles", ec);

    content_root_ = content_.parent_path();
    // The copy is made once; Build() and AtlasOf() read it instead of content_. Its root is
    // already absolute, so content_root_ takes it as it stands.
    if (auto text = Unencrypted(content_)) {
        staged_description_ = root_ / ".content.json";
        std::ofstream(staged_description_, std::ios::binary) << *text;
        rapidjson::Document doc;
        doc.Parse(text->c_str());
        content_root_ = doc["root"].GetString();
    } else {
        staged_description_ = content_;
    }
}

DevPackage::~DevPackage() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);  // removes the links, never what they point to
}

void DevPackage::Build() {
    framework::ContentBuildOptions options;
    // The staged description names no encrypted bundle; an original that
    // could not be staged fails in the build before any key is asked for.
    options.MissingKeyHint = "ferlow dev builds bundles unencrypted and needs no key.";
    options.Deflate = false;  // stored: the quickest build of the same entries
    framework::BuildContent(staged_description_, root_ / "StreamingAssets" / "bundles", "", "", options);
}

std::optional<fs::path> DevPackage::ModuleSource(const std::string& module) const {
    std::string relative = module;
    for (char& c : relative)
        if (c == '.') c = '/';
    const fs::path file = content_root_ / (kModuleFolder + relative + ".lua");
    std::error_code ec;
    // A deleted module yields none here, while ModuleOf() still names it.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<std::string> DevPackage::ModuleOf(const fs::path& file) const {
    // Works on the path alone, so a file that is already gone can be named. A file outside the
    // root gives a path that fails the prefix test.
    const std::string relative = file.lexically_relative(content_root_).generic_string();
    const std::string prefix = kModuleFolder;
    // The length test demands a name before ".lua" and comes before compare(), whose start would
    // underflow on a very short path. "Assets/LuaScripts/app/clicker.lua" has 33 characters, and
    // the 11 between prefix and extension become "app.clicker".
    if (relative.rfind(prefix, 0) != 0 || relative.size() <= prefix.size() + 4 ||
        relative.compare(relative.size() - 4, 4, ".lua") != 0)
        return std::nullopt;
    std::string module = relative.substr(prefix.size(), relative.size() - prefix.size() - 4);
    for (char& c : module)
        if (c == '/') c = '.';
    return module;
}

std::optional<std::string> DevPackage::AtlasOf(const std::string& asset) const {
    try {
        // The description is loaded on each call, and the first matching glob in bundle order
        // decides.
        for (const auto& bundle : framework::ContentDescription::Load(staged_description_).Bundles)
            for (const auto& atlas : bundle.Atlases)
                for (const auto& glob : atlas.SpriteGlobs)
                    if (framework::GlobMatches(glob, asset)) return atlas.TablePath();
    } catch (const std::exception&) {
        // A description that no longer reads names no atlas; the build says why.
    }
    return std::nullopt;
}

}  // namespace host::dev
