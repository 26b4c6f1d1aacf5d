// `ferlow pack CONTENT -o OUT [--keys FILE]`: the content build from the
// command line. The bundle cipher's key and IV come from a keys file (a JSON
// object {"key": "...", "iv": "..."}) or from FERLOW_BUNDLE_KEY and
// FERLOW_BUNDLE_IV; they never appear in any output.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "engine/exceptions.hpp"
#include "engine/json_document.hpp"
#include "framework/content_build/content_builder.hpp"
#include "host/commands.hpp"

namespace host {

namespace {

struct PackOptions {
    std::string content;
    std::string output;
    std::string keysFile;
};

struct CipherSettings {
    std::string key;
    std::string iv;
};

std::string KeysField(const rapidjson::Document& doc, const char* name, const std::string& file) {
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd()) throw engine::FormatException(fmt::format("{}: the field \"{}\" is missing.", file, name));
    if (!it->value.IsString())
        throw engine::FormatException(fmt::format("{}: the field \"{}\" must be a string.", file, name));
    return {it->value.GetString(), it->value.GetStringLength()};
}

CipherSettings ReadCipherSettings(const std::string& keysFile) {
    CipherSettings s;
    if (keysFile.empty()) {
        if (const char* k = std::getenv("FERLOW_BUNDLE_KEY")) s.key = k;
        if (const char* v = std::getenv("FERLOW_BUNDLE_IV")) s.iv = v;
        return s;
    }
    std::ifstream in(keysFile, std::ios::binary);
    if (!in) throw engine::FileNotFoundException(fmt::format("{}: the keys file cannot be read.", keysFile));
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    // The parser's message only: the text itself holds the secrets.
    if (auto failure = engine::ParseJson(doc, text.str()))
        throw engine::FormatException(fmt::format("{}: {} (at offset {}).", keysFile, failure->problem, failure->offset));
    if (!doc.IsObject())
        throw engine::FormatException(fmt::format("{}: expected a JSON object with \"key\" and \"iv\".", keysFile));
    s.key = KeysField(doc, "key", keysFile);
    s.iv = KeysField(doc, "iv", keysFile);
    return s;
}

// One line redrawn in place: "[#####-----] 3/6 luascripts/app".
void DrawProgress(const framework::ContentBuildProgress& p) {
    constexpr size_t kWidth = 30;
    size_t filled = p.Total == 0 ? kWidth : p.Done * kWidth / p.Total;
    std::cerr << '\r' << '[' << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << p.Done << '/'
              << p.Total << ' ' << p.Current << "\x1b[K" << std::flush;
    if (p.Total == 0 || p.Done == p.Total) std::cerr << '\n';
}

int RunPack(const PackOptions& options) {
    try {
        auto cipher = ReadCipherSettings(options.keysFile);
        framework::ContentBuildProgressCallback progress;
        if (isatty(STDERR_FILENO)) progress = DrawProgress;
        auto summary = framework::BuildContent(options.content, options.output, cipher.key, cipher.iv, progress);
        std::cout << summary.ToText() << std::flush;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ferlow pack: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

void AddPackCommand(CLI::App& root, int& exitCode) {
    auto options = std::make_shared<PackOptions>();
    auto* cmd = root.add_subcommand(
        "pack", "Pack the content description CONTENT into bundles (encrypted where it says) and a manifest");
    cmd->add_option("CONTENT", options->content, "content description (JSON)")->required();
    cmd->add_option("-o,--output", options->output, "output folder for the bundles and the manifest")->required();
    cmd->add_option("--keys", options->keysFile,
                    "JSON file {\"key\", \"iv\"} with the bundle cipher's 16-character key and IV "
                    "(default: FERLOW_BUNDLE_KEY and FERLOW_BUNDLE_IV)");
    cmd->callback([options, &exitCode] { exitCode = RunPack(*options); });
}

}  // namespace host
