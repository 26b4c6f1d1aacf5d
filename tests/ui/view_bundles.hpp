#pragma once
// Real content for the view tests and benchmarks: template files packed by
// the content build into bundles (the "ui" bundle encrypted), read back
// through a bundle manager and a resource service. No gtest here, so the
// benchmarks can use it too.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/bundles/bundle_manifest.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/content_build/content_builder.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/path_parser.hpp"
#include "framework/resources/resource_service.hpp"

namespace viewbundles {

inline constexpr const char* kKey = "0123456789abcdef";
inline constexpr const char* kIv = "fedcba9876543210";

// Every bundle from one folder, decrypting where the manifest says so.
class FolderBuilder : public framework::LoaderBuilderBase {
public:
    using LoaderBuilderBase::LoaderBuilderBase;
    std::shared_ptr<framework::BundleLoader> Create(framework::BundleManager& manager,
                                                    const framework::BundleInfoPtr& info) override {
        auto uri = BaseUri().Combine(info->Filename);
        if (info->IsEncrypted())
            return std::make_shared<framework::DecryptingBundleLoader>(
                uri, info, &manager, std::make_shared<framework::AesCtrStreamDecryptor>(kKey, kIv));
        return std::make_shared<framework::LocalFileBundleLoader>(uri, info, &manager);
    }
};

// A template of `count` objects under one root carrying `rootComponent`.
inline std::string WideTemplate(const std::string& name, const std::string& rootComponent, int count) {
    std::string children;
    for (int i = 1; i < count; ++i) {
        if (!children.empty()) children += ",";
        children += R"({"id": )" + std::to_string(i + 1) + R"(, "name": "Item)" + std::to_string(i) + R"("})";
    }
    return R"({"id": 1, "name": ")" + name + R"(", "components": [{"type": ")" + rootComponent +
           R"("}], "children": [)" + children + "]}";
}

// The templates, by asset path.
inline std::map<std::string, std::string> Templates() {
    return {
        {"Assets/UI/Panel.prefab", R"({"id": 1, "name": "Panel", "components": [{"type": "UIView"}],
                                       "children": [{"id": 2, "name": "Label"}]})"},
        // Differs from the one above only in letter case.
        {"Assets/UI/panel.prefab", R"({"id": 1, "name": "LowerPanel", "components": [{"type": "UIView"}]})"},
        {"Assets/UI/Plain.prefab", R"({"id": 1, "name": "Plain", "children": [{"id": 2, "name": "Child"}]})"},
        {"Assets/UI/Login/LoginWindow.prefab",
         R"({"id": 1, "name": "LoginWindow", "active": true, "components": [{"type": "Window"}]})"},
        {"Assets/UI/LoginExtra/Extra.prefab", R"({"id": 1, "name": "Extra", "components": [{"type": "UIView"}]})"},
        {"Assets/UI/Hall/HallWindow.prefab", R"({"id": 1, "name": "HallWindow", "components": [{"type": "Window"}]})"},
        {"Assets/UI/Animated.prefab", R"({"id": 1, "name": "Animated",
                                          "components": [{"type": "Window"}, {"type": "UIAnimation"}]})"},
        {"Assets/UI/AlertDialog.prefab", R"({"id": 1, "name": "AlertDialog",
            "components": [{"type": "AlertDialogWindow", "fields": {"title": {"ref": 2}, "message": {"ref": 3},
                            "confirmButton": {"ref": 4}, "neutralButton": {"ref": 5}, "cancelButton": {"ref": 6}}}],
            "children": [{"id": 2, "name": "Title"}, {"id": 3, "name": "Message"}, {"id": 4, "name": "Confirm"},
                         {"id": 5, "name": "Neutral"}, {"id": 6, "name": "Cancel"}]})"},
        {"Assets/UI/Wide.prefab", WideTemplate("Wide", "UIView", 200)},
        // A screen written in Lua: its script is the module "ui.score"; its
        // label shows the data context's "score".
        {"Assets/UI/Score.prefab", R"({"id": 1, "name": "Score",
            "components": [{"type": "LuaWindow", "fields": {"luaModule": "ui.score"}}],
            "children": [{"id": 2, "name": "Label", "components": [{"type": "Text"},
                          {"type": "TextBinding", "fields": {"path": "score", "format": "Score: {0}"}}]}]})"},
        {"Assets/UI/Confirm.prefab", R"({"id": 1, "name": "Confirm",
            "components": [{"type": "LuaWindow", "fields": {"luaModule": "ui.confirm"}}]})"},
        // Several read slices long, so its asynchronous load takes frames.
        {"Assets/UI/Big.prefab", R"({"id": 1, "name": "Big", "components": [{"type": "UIView"}],
                                     "children": [{"id": 2, "name": ")" + std::string(size_t{3} << 20, 'x') + R"("}]})"},
        {"Assets/Bad/Dangling.prefab", R"({"id": 1, "name": "Dangling",
            "components": [{"type": "AlertDialogWindow", "fields": {"title": {"ref": 99}}}]})"},
        {"Assets/Bad/Unknown.prefab", R"({"id": 1, "name": "Unknown", "components": [{"type": "NoSuchView"}]})"},
        {"Assets/Bad/Malformed.prefab", R"({"id": 1, "name": "Malformed", "children": 5})"},
    };
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Packs the templates under `folder`/content into `folder`/out; returns the
// manifest's path.
inline std::filesystem::path PackTemplates(const std::filesystem::path& folder) {
    auto content = folder / "content";
    for (auto& [path, json] : Templates()) WriteText(content / path, json);
    WriteText(content / "content.json", R"({"version": 1, "module": "app", "bundles": [
        {"name": "ui", "assets": ["Assets/UI/**/*.prefab"], "encrypted": true},
        {"name": "bad", "assets": ["Assets/Bad/*.prefab"]}]})");
    return framework::BuildContent(content / "content.json", folder / "out", kKey, kIv).ManifestPath;
}

// A fresh resource service over packed bundles.
inline std::shared_ptr<framework::ResourceService> MakeResources(const std::filesystem::path& manifestPath) {
    auto manifest = std::make_shared<framework::BundleManifest>(framework::BundleManifest::Load(manifestPath.string()));
    auto builder = std::make_shared<FolderBuilder>(framework::Uri(manifestPath.parent_path().string() + "/"));
    return std::make_shared<framework::ResourceService>(std::make_shared<framework::PathParser>(manifest),
                                                        std::make_shared<framework::BundleManager>(manifest, builder));
}

}  // namespace viewbundles
