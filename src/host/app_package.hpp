#pragma once
// The application package: a folder or a zip file holding app.json, the first
// scene, the read-only bundle folder and the localisation documents.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "host/download_settings.hpp"

namespace host {

struct AppPackage {
    std::string path;         // as given
    std::string root;         // absolute folder, or absolute zip file
    bool zipped = false;
    std::string productName = "Ferlow";
    std::string identifier = "com.ferlow.app";
    std::string version = "1.0";
    std::string companyName = "Ferlow";
    std::string firstScene;   // "Main" means Scenes/Main.json
    // Bundle cipher settings. Kept out of every log line and message.
    std::string bundleKey;
    std::string bundleIv;
    // settings.moduleBundles: the start-up modules whose bundles
    // "luascripts/<module>" the module loader loads; empty: the default five.
    std::vector<std::string> moduleBundles;
    DownloadSettings download;

    // Reads a file of the package by its path inside it; none when absent.
    // A file (or zip entry, by its uncompressed size) over `maxBytes` is
    // refused before it is read.
    std::optional<std::string> ReadFile(const std::string& relative, uint64_t maxBytes = kFileMaxBytes) const;

    // Largest file read whole from a package (the first scene).
    static constexpr uint64_t kFileMaxBytes = 64ull << 20;
    // Largest settings file (app.json, the keys file it names).
    static constexpr uint64_t kSettingsMaxBytes = 1ull << 20;
    // How the engine addresses a path inside the package: a plain path for a
    // folder, "<zip>!/<path>" for a zip file.
    std::string Address(const std::string& relative) const;
};

// Reads app.json. Throws engine::ObjectTreeError (file, place, problem) for a
// missing or malformed package. The key and IV come from the environment
// (FERLOW_BUNDLE_KEY, FERLOW_BUNDLE_IV) when set, else from the file that
// app.json's "settings" names ("bundleKeyFile", relative to the package, a
// JSON object with "key" and "iv"), else from "settings"."bundleKey"/"bundleIv".
AppPackage LoadAppPackage(const std::string& path);

struct RunOptions {
    engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
    std::string dataDir;  // empty: the user's data folder
};

// Hands the package's identity and folders to the engine.
void ApplyAppPackage(const AppPackage& package, const RunOptions& options);

}  // namespace host
