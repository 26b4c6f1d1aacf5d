/*
 * Turns optional JSON members into a DownloadSettings value, then installs that value as
 * process-wide defaults. Reading changes no global state, and a missing member leaves its field at
 * the struct's initial value.
 */
#include "host/download_settings.hpp"

#include <cmath>

#include "content_update/abstract_downloader.hpp"
#include "engine/serialized_fields.hpp"
#include "framework/signing/ed25519_signature.hpp"
#include "engine/web/web_request.hpp"

namespace host {

// `settings` must be a JSON object, as FindMember requires.
DownloadSettings ReadDownloadSettings(const rapidjson::Value& settings, const std::string& file) {
    DownloadSettings out;
    if (auto it = settings.FindMember("downloadStallTimeout"); it != settings.MemberEnd()) {
        if (!it->value.IsNumber() || !std::isfinite(it->value.GetDouble()))
            throw engine::ObjectTreeError(file, "settings.downloadStallTimeout", "expected a number of seconds");
        out.stallTimeoutSeconds = it->value.GetDouble();
    }
    if (auto it = settings.FindMember("manifestPublicKey"); it != settings.MemberEnd()) {
        if (!it->value.IsString())
            throw engine::ObjectTreeError(file, "settings.manifestPublicKey", "expected a base64 Ed25519 public key");
        out.manifestPublicKey = it->value.GetString();
        // The key check knows nothing of the configuration, so its error is rethrown with the file
        // and setting named.
        try {
            framework::CheckPublicKey(out.manifestPublicKey);
        } catch (const std::exception& e) {
            throw engine::ObjectTreeError(file, "settings.manifestPublicKey", e.what());
        }
    }
    return out;
}

void ApplyDownloadSettings(const DownloadSettings& settings) {
    // Starts from the current defaults so that other web request settings survive. An absent
    // timeout changes nothing, whereas the manifest key is replaced on every call.
    engine::WebRequestSettings defaults = engine::WebRequest::DefaultSettings();
    if (settings.stallTimeoutSeconds) defaults.stallTimeoutSeconds = *settings.stallTimeoutSeconds;
    engine::WebRequest::SetDefaultSettings(defaults);
    Script::Downloader::AbstractDownloader::SetDefaultManifestPublicKey(settings.manifestPublicKey);
}

}  // namespace host
