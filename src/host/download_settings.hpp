#pragma once
// The content-update settings of app.json's "settings" object:
//   "downloadStallTimeout": seconds a transfer may receive nothing (default 60)
#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace host {

struct DownloadSettings {
    std::optional<double> stallTimeoutSeconds;
};

// Reads the settings above; a mistyped one throws engine::ObjectTreeError
// naming `file` and the setting.
DownloadSettings ReadDownloadSettings(const rapidjson::Value& settings, const std::string& file);

// Makes them the defaults every downloader and web request starts from.
void ApplyDownloadSettings(const DownloadSettings& settings);

}  // namespace host
