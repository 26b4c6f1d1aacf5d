// `ferlow pack CONTENT -o OUT [--keys FILE] [--sign KEY]`: the content build from the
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
#include <lua.hpp>
#include <rapidjson/document.h>

#include "engine/assets/asset.hpp"
#include "engine/exceptions.hpp"
#include "engine/json_document.hpp"
#include "framework/content_build/content_builder.hpp"
#include "framework/signing/ed25519_signature.hpp"
#include "host/commands.hpp"

namespace host {

namespace {

// Paths as typed on the command line. An empty keysFile selects the environment variables, and an
// empty signKeyFile means no signature.
struct PackOptions {
    std::string content;
    std::string output;
    std::string keysFile;
    std::string signKeyFile;
};

// The origins travel with the values so that a message can say where a key came from without
// showing it. The defaults fit the environment; reading a keys file replaces them.
struct CipherSettings {
    std::string key;
    std::string iv;
    std::string keyOrigin = "the environment variable FERLOW_BUNDLE_KEY";
    std::string ivOrigin = "the environment variable FERLOW_BUNDLE_IV";
};

constexpr const char* kMissingKeyHint =
    "Pass --keys FILE (a JSON file {\"key\": \"...\", \"iv\": \"...\"}) or set FERLOW_BUNDLE_KEY and FERLOW_BUNDLE_IV.";

// Returns a copy, so the result outlives doc. FindMember is used because rapidjson's operator[]
// asserts on a missing name, and it needs doc to be an object, which the caller checks first.
std::string KeysField(const rapidjson::Document& doc, const char* name, const std::string& file) {
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd()) throw engine::FormatException(fmt::format("{}: the field \"{}\" is missing.", file, name));
    if (!it->value.IsString())
        throw engine::FormatException(fmt::format("{}: the field \"{}\" must be a string.", file, name));
    // The explicit length keeps a string whole even if it holds an escaped zero character.
    return {it->value.GetString(), it->value.GetStringLength()};
}

// Takes both values from one source: once a keys file is named, the environment is not consulted,
// not even for a missing field. An unset variable is no error here; its value stays empty and goes
// on to the build.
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
    // Must come before the KeysField calls, since a member lookup on an array or a number would
    // assert.
    if (!doc.IsObject())
        throw engine::FormatException(fmt::format("{}: expected a JSON object with \"key\" and \"iv\".", keysFile));
    s.key = KeysField(doc, "key", keysFile);
    s.iv = KeysField(doc, "iv", keysFile);
    s.keyOrigin = fmt::format("the keys file '{}' (field \"key\")", keysFile);
    s.ivOrigin = fmt::format("the keys file '{}' (field \"iv\")", keysFile);
    return s;
}

// Compiles each Lua asset in one bare state without running it.
class LuaSyntaxCheck {
public:
    LuaSyntaxCheck() : L_(luaL_newstate(), &lua_close) {
        if (!L_) throw engine::InvalidOperationException("cannot create a Lua state to check the Lua assets");
    }
    void operator()(const std::filesystem::path& file, const std::string& asset, const std::string& bundle) {
        // Other kinds of asset pass without being opened.
        if (engine::AssetExtension(asset) != ".lua") return;
        std::ifstream in(file, std::ios::binary);
        if (!in) throw engine::IOException(fmt::format("Cannot read '{}'.", file.string()));
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // Lua shortens long chunk names in its messages, so the message is
        // made with a one-character name and the whole path put in its place.
        const int status = luaL_loadbufferx(L_.get(), source.data(), source.size(), "=?", "t");
        // Copied at once, because the text belongs to the Lua state and may be freed after the
        // stack is cleared. Clearing it also drops the compiled chunk, so the stack does not grow
        // from asset to asset.
        std::string message = status == LUA_OK ? "" : lua_tostring(L_.get(), -1);
        lua_settop(L_.get(), 0);
        // Turns "?:3: unexpected symbol" into "<path>:3: unexpected symbol". A message without a
        // position, such as the refusal of a binary chunk by mode "t", stays as it is; the asset
        // and bundle added below still identify it.
        if (message.starts_with("?:")) message = file.string() + message.substr(1);
        if (status != LUA_OK)
            throw engine::FormatException(fmt::format("{} (the Lua asset '{}' of bundle '{}')", message, asset, bundle));
    }

private:
    // Shared ownership makes the check copyable, so it can be stored as a callback. The copies use
    // one state, which closes with the last of them.
    std::shared_ptr<lua_State> L_;
};

// One line redrawn in place: "[#####-----] 3/6 luascripts/app".
void DrawProgress(const framework::ContentBuildProgress& p) {
    constexpr size_t kWidth = 30;
    // Multiplying first keeps the integer division useful: 3 of 6 gives 3 * 30 / 6 = 15 filled
    // cells. A total of 0 shows a full bar instead of dividing by zero.
    size_t filled = p.Total == 0 ? kWidth : p.Done * kWidth / p.Total;
    // The carriage return goes back to the start of the line, and the escape sequence at the end
    // erases what remains of a longer previous name.
    std::cerr << '\r' << '[' << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << p.Done << '/'
              << p.Total << ' ' << p.Current << "\x1b[K" << std::flush;
    // Ends the redrawn line, so that later output starts on a line of its own.
    if (p.Total == 0 || p.Done == p.Total) std::cerr << '\n';
}

// Writes "<manifest>.sig", the manifest's signature file (its size and
// SHA-256, signed with Ed25519). Errors name the key file, never its content.
void SignManifest(const std::string& keyFile, const std::filesystem::path& manifest) {
    std::ifstream key(keyFile, std::ios::binary);
    if (!key) throw engine::FileNotFoundException(fmt::format("{}: the signing key cannot be read.", keyFile));
    std::string pem((std::istreambuf_iterator<char>(key)), std::istreambuf_iterator<char>());
    // The manifest is read back from disk in binary mode, so the signature covers the bytes as
    // they are stored, with no newline conversion.
    std::ifstream in(manifest, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string signature;
    try {
        signature = framework::SignDetached(pem, text);
    } catch (const std::exception& e) {
        // Puts the key file's name before the signer's message, which alone would not tell which
        // file was meant.
        throw engine::CryptographicException(fmt::format("{}: {}", keyFile, e.what()));
    }
    const std::string sig = manifest.string() + ".sig";
    std::ofstream out(sig, std::ios::binary | std::ios::trunc);
    out << signature;
    // One test covers opening, writing and flushing, since a stream that failed earlier stays
    // failed.
    if (!out.flush()) throw engine::IOException(fmt::format("{}: cannot write the signature.", sig));
}

// The cipher settings are read first, so a bad keys file stops the run before anything is built.
// Signing needs the finished manifest's path, and the summary is printed only once signing has
// succeeded. Any exception becomes one line on stderr and status 1.
int RunPack(const PackOptions& options) {
    try {
        auto cipher = ReadCipherSettings(options.keysFile);
        framework::ContentBuildOptions build;
        // Draws the bar only on a terminal; redirected output would otherwise fill with carriage
        // returns and escape codes.
        if (isatty(STDERR_FILENO)) build.Progress = DrawProgress;
        build.KeyOrigin = cipher.keyOrigin;
        build.IvOrigin = cipher.ivOrigin;
        build.MissingKeyHint = kMissingKeyHint;
        // Passed in as a hook, so the content build itself does not need to know Lua.
        build.CheckAsset = LuaSyntaxCheck();
        auto summary = framework::BuildContent(options.content, options.output, cipher.key, cipher.iv, build);
        if (!options.signKeyFile.empty()) SignManifest(options.signKeyFile, summary.ManifestPath);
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
    cmd->add_option("--sign", options->signKeyFile,
                    "Ed25519 private key (PEM, from `ferlow keygen`): writes the manifest's detached signature "
                    "beside it as <manifest>.sig");
    // Runs during parsing, after this function has returned; the captured shared_ptr keeps the
    // option targets alive until then.
    cmd->callback([options, &exitCode] { exitCode = RunPack(*options); });
}

}  // namespace host
