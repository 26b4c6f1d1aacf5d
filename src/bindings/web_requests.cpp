// The engine's web requests for scripts: "Engine.WebRequest" (built, sent
// once, awaited) and "Engine.WebResponse" (what a finished request gives).
//
// Send returns a Framework.AsyncResult that always ends with a response:
// refused connections, DNS and TLS failures, time-outs and aborts are
// responses with IsSuccess false and an Error text, so host.await and
// result callbacks never see a raised error for them. A callback passed to
// Send is held until the request completes and then released; a request in
// flight stays alive until then even when scripts let it go.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"
#include "framework/web/web_request_task.hpp"
#include "lua/class_builder.hpp"

namespace {

using framework::WebRequestTask;
using framework::WebResponse;
using framework::WebResponsePtr;
using Task = std::shared_ptr<WebRequestTask>;
using Fields = std::map<std::string, std::string>;
using DoneCallback = std::function<void(const WebResponsePtr&)>;

constexpr char kFormType[] = "application/x-www-form-urlencoded";
constexpr char kJsonType[] = "application/json";
constexpr char kRawType[] = "application/octet-stream";

Task Make(const std::string& url, const std::string& method) { return std::make_shared<WebRequestTask>(url, method); }

Task WithBody(const std::string& url, const std::string& method, std::string body, std::string type) {
    Task t = Make(url, method);
    t->SetBody(std::move(body), std::move(type));
    return t;
}

std::string TypeOr(const std::optional<std::string>& type, const char* fallback) {
    return type && !type->empty() ? *type : std::string(fallback);
}

void SetCaFile(std::optional<std::string> path) {
    auto settings = engine::WebRequest::DefaultSettings();
    settings.caFile = path.value_or("");
    engine::WebRequest::SetDefaultSettings(settings);
}

}  // namespace

FERLOW_LUA_CLASS(WebResponse, "Engine.WebResponse") {
    c.ReadOnlyField<&WebResponse::url>("Url");
    c.ReadOnlyField<&WebResponse::result>("Result");
    c.ReadOnlyField<&WebResponse::isSuccess>("IsSuccess");
    c.ReadOnlyField<&WebResponse::responseCode>("ResponseCode");
    c.ReadOnlyField<&WebResponse::error>("Error");
    c.ReadOnlyField<&WebResponse::body>("Data");
    c.Property<&WebResponse::Text>("Text");
    c.ReadOnlyField<&WebResponse::file>("File");
    c.ReadOnlyField<&WebResponse::downloadedBytes>("DownloadedBytes");
    c.ReadOnlyField<&WebResponse::uploadedBytes>("UploadedBytes");
    c.Property<[](const WebResponse& r) {
        Fields all;
        for (const auto& [name, value] : r.headers) {
            std::string key = name;
            for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (auto it = all.find(key); it != all.end())
                it->second += ", " + value;
            else
                all.emplace(std::move(key), value);
        }
        return all;
    }>("Headers");
    c.Method<&WebResponse::Header>("GetHeader");
}

FERLOW_LUA_CLASS(WebRequestTask, "Engine.WebRequest") {
    c.Factory<[](const std::string& url) { return Make(url, "GET"); }>();
    c.Factory<[](const std::string& url, const std::string& method) { return Make(url, method); }>();
    c.Static<[](const std::string& url) { return Make(url, "GET"); }>("Get");
    c.Static<[](const std::string& url) { return Make(url, "HEAD"); }>("Head");
    c.Static<[](const std::string& url) { return Make(url, "DELETE"); }>("Delete");
    c.Static<[](const std::string& url, const Fields& fields) {
        return WithBody(url, "POST", WebRequestTask::EncodeForm(fields), kFormType);
    }>("Post");
    c.Static<[](const std::string& url, std::string body, std::optional<std::string> type) {
        return WithBody(url, "POST", std::move(body), TypeOr(type, kRawType));
    }>("Post");
    c.Static<[](const std::string& url, std::string json) {
        return WithBody(url, "POST", std::move(json), kJsonType);
    }>("PostJson");
    c.Static<[](const std::string& url, std::string body, std::optional<std::string> type) {
        return WithBody(url, "PUT", std::move(body), TypeOr(type, kRawType));
    }>("Put");
    // Trusted beside the system's certificates by requests made after this.
    c.StaticProperty<[] { return engine::WebRequest::DefaultSettings().caFile; }, &SetCaFile>("CaFile");

    c.Property<&WebRequestTask::Url>("Url");
    c.Property<&WebRequestTask::Method>("Method");
    c.Property<&WebRequestTask::Timeout, &WebRequestTask::SetTimeout>("Timeout");
    c.Property<&WebRequestTask::ConnectTimeout, &WebRequestTask::SetConnectTimeout>("ConnectTimeout");
    c.Property<&WebRequestTask::RedirectLimit, &WebRequestTask::SetRedirectLimit>("RedirectLimit");
    c.Method<&WebRequestTask::SetRequestHeader>("SetRequestHeader");
    c.Method<[](WebRequestTask& t, std::string body, std::optional<std::string> type) {
        t.SetBody(std::move(body), TypeOr(type, kRawType));
    }>("SetBody");
    // A script's path may name any file.
    c.Method<&WebRequestTask::DownloadToFile>("DownloadToFile").NoFuzz("DownloadToFile");
    c.Method<[](WebRequestTask& t) { return t.Send(); }>("Send").NoFuzz("Send");
    c.Method<[](WebRequestTask& t, DoneCallback onDone) { return t.Send(std::move(onDone)); }>("Send");
    c.Method<&WebRequestTask::Abort>("Abort");
    c.Property<&WebRequestTask::IsDone>("IsDone");
    c.Property<&WebRequestTask::UploadProgress>("UploadProgress");
    c.Property<&WebRequestTask::DownloadProgress>("DownloadProgress");
    c.Property<&WebRequestTask::UploadedBytes>("UploadedBytes");
    c.Property<&WebRequestTask::DownloadedBytes>("DownloadedBytes");
}
