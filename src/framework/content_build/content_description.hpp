#pragma once
// The content description: which files go into which bundle. JSON:
//   { "version": 3, "defaultVariant": "", "module": "app", "root": ".",
//     "bundles": [ { "name": "luascripts/app", "variant": "",
//                    "assets": ["Assets/LuaScripts/app/**/*.lua"],
//                    "encrypted": true, "dependencies": [],
//                    "atlases": [ { "name": "Assets/UI/ui", "sprites": ["Assets/UI/Sprites/*.png"],
//                                   "padding": 2, "maxSize": 2048,
//                                   "settings": { "button": { "border": [8, 8, 8, 8], "pivot": [0.5, 0.5] } } } ] } ] }
// "root" (default: the description's folder) is the folder the asset globs
// are relative to, and asset paths inside a bundle are relative to it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace framework {

// A sprite atlas packed from a folder of PNG files: the bundle gets
// "<Name>.png" (the packed texture) and "<Name>.spriteatlas" (the sprite
// table). Each sprite is named after its file (without ".png").
struct SpriteSettings {
    float Pivot[2] = {0.5f, 0.5f};
    float Border[4] = {0, 0, 0, 0};  // left, bottom, right, top, in pixels
};
struct AtlasDescription {
    std::string Name;                     // asset path without extension
    std::vector<std::string> SpriteGlobs;  // PNG files, relative to the root
    int Padding = 2;                      // transparent pixels between sprites
    int MaxSize = 2048;                   // the largest side the texture may have
    std::map<std::string, SpriteSettings> Settings;
    std::string TexturePath() const { return Name + ".png"; }
    std::string TablePath() const { return Name + ".spriteatlas"; }
};

struct BundleDescription {
    std::string Name;
    std::string Variant;
    std::vector<std::string> AssetGlobs;
    bool Encrypted = false;
    std::vector<std::string> Dependencies;
    std::vector<AtlasDescription> Atlases;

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
