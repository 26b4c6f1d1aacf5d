#pragma once
// The content description: which files go into which bundle. JSON:
//   { "version": 3, "defaultVariant": "", "module": "app", "root": ".",
//     "bundles": [ { "name": "luascripts/app", "variant": "",
//                    "assets": ["Assets/LuaScripts/app/**/*.lua"],
//                    "encrypted": true, "dependencies": [] } ] }
// "root" (default: the description's folder) is the folder the asset globs
// are relative to, and asset paths inside a bundle are relative to it.
#include <filesystem>
#include <string>
#include <vector>

namespace framework {

struct BundleDescription {
    std::string Name;
    std::string Variant;
    std::vector<std::string> AssetGlobs;
    bool Encrypted = false;
    std::vector<std::string> Dependencies;

    std::string FullName() const { return Variant.empty() ? Name : Name + "." + Variant; }
    // The bundle's file name relative to the output folder.
    std::string Filename() const { return FullName() + ".bundle"; }
};

struct ContentDescription {
    int Version = 0;
    std::string DefaultVariant;
    std::string Module = "app";
    std::filesystem::path Root;
    std::vector<BundleDescription> Bundles;

    // Throws FileNotFoundException when absent and FormatException naming the
    // file, the field and the problem otherwise.
    static ContentDescription Load(const std::filesystem::path& path);
};

}  // namespace framework
