#pragma once
// The content-update settings of app.json's "settings" object:
//   "downloadStallTimeout": seconds a transfer may receive nothing (default 60)
//   "manifestPublicKey": base64 Ed25519 key downloaded manifests must be signed with
#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace host {

struct DownloadSettings {
    std::optional<double> stallTimeoutSeconds;
    std::string manifestPublicKey;  // empty: manifests are not checked
};

// Reads the settings above; a mistyped one throws engine::ObjectTreeError
// naming `file` and the setting.
DownloadSettings ReadDownloadSettings(const rapidjson::Value& settings, const std::string& file);

// Makes them the defaults every downloader and web request starts from.
void ApplyDownloadSettings(const DownloadSettings& settings);

}  // namespace host
