#include "host/download_settings.hpp"

#include <cmath>

#include "engine/serialized_fields.hpp"
#include "engine/web/web_request.hpp"

namespace host {

DownloadSettings ReadDownloadSettings(const rapidjson::Value& settings, const std::string& file) {
    DownloadSettings out;
    if (auto it = settings.FindMember("downloadStallTimeout"); it != settings.MemberEnd()) {
        if (!it->value.IsNumber() || !std::isfinite(it->value.GetDouble()))
            throw engine::ObjectTreeError(file, "settings.downloadStallTimeout", "expected a number of seconds");
        out.stallTimeoutSeconds = it->value.GetDouble();
    }
    return out;
}

void ApplyDownloadSettings(const DownloadSettings& settings) {
    engine::WebRequestSettings defaults = engine::WebRequest::DefaultSettings();
    if (settings.stallTimeoutSeconds) defaults.stallTimeoutSeconds = *settings.stallTimeoutSeconds;
    engine::WebRequest::SetDefaultSettings(defaults);
}

}  // namespace host
