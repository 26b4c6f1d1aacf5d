// Content update for the scripts: the downloaders, the bundle manifest and
// bundle infos they hand around, and the MD5 helpers. Script.Downloader.Progress
// is published in download_progress.cpp.
//
// A base address crosses as its text (nil for none); BaseUri reads back the
// text it was made from.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content_update/util_md5.hpp"
#include "content_update/web_request_downloader.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "lua/class_builder.hpp"

namespace {

using framework::BundleInfo;
using framework::BundleManifest;
using Script::Downloader::AbstractDownloader;
using Script::Downloader::BundleList;
using Script::Downloader::ManifestPtr;
using Script::Downloader::WebRequestDownloader;
using Script::Utility::UtilMd5;

// Nil stays "no address" and is not an error here. An empty string is not nil: it goes on to the
// Uri constructor like any other text.
std::optional<framework::Uri> UriOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return framework::Uri(*text);
}

// Leaves the task limit to the default of the WebRequestDownloader constructor, so that number is
// not repeated in the bindings.
std::shared_ptr<WebRequestDownloader> NewDownloader(std::optional<std::string> baseUri) {
    return std::make_shared<WebRequestDownloader>(UriOf(baseUri));
}
std::shared_ptr<WebRequestDownloader> NewDownloaderWithLimit(std::optional<std::string> baseUri, int maxTaskCount) {
    return std::make_shared<WebRequestDownloader>(UriOf(baseUri), maxTaskCount);
}

// nil is no list: the result fails (long operations never raise), as
// GetDownloadList(nil) does.
std::shared_ptr<Script::Downloader::DownloadBundlesResult> DownloadBundles(AbstractDownloader& d,
                                                                          std::optional<BundleList> bundles) {
    // The list is optional so that nil reaches this function and can be answered with a result.
    // That result has already failed when it is returned, and the downloader is not called at all,
    // so a script can handle a missing list just as it handles a failed download.
    if (!bundles) {
        auto result = framework::MakeProgressResult<Script::Downloader::ProgressPtr, bool>();
        result->SetException(engine::ArgumentNullException("bundles: no list of bundle infos."));
        return result;
    }
    return d.DownloadBundles(std::move(*bundles));
}

}  // namespace

// The stored values are read-only because scripts hand these infos back to the downloader: a
// script cannot change a hash or a size between getting the list and downloading it. FullName and
// IsEncrypted are bound as properties since they are functions and not fields.
FERLOW_LUA_CLASS(BundleInfo, "Framework.BundleInfo") {
    c.ReadOnlyField<&BundleInfo::Name>("Name");
    c.ReadOnlyField<&BundleInfo::Variant>("Variant");
    c.Property<&BundleInfo::FullName>("FullName");
    c.ReadOnlyField<&BundleInfo::Hash>("Hash");
    c.ReadOnlyField<&BundleInfo::Crc>("Crc");
    c.ReadOnlyField<&BundleInfo::FileSize>("FileSize");
    c.ReadOnlyField<&BundleInfo::Filename>("Filename");
    c.ReadOnlyField<&BundleInfo::Encoding>("Encoding");
    c.Property<&BundleInfo::IsEncrypted>("IsEncrypted");
    c.ReadOnlyField<&BundleInfo::Published>("Published");
    c.ReadOnlyField<&BundleInfo::Dependencies>("Dependencies");
    c.ReadOnlyField<&BundleInfo::Assets>("Assets");
    c.ReadOnlyField<&BundleInfo::IsStreamedScene>("IsStreamedScene");
}

FERLOW_LUA_CLASS(BundleManifest, "Framework.BundleManifest") {
    // Parse gives a manifest by value; moving it into a shared pointer lets scripts hold it and
    // pass it on to the methods that take a ManifestPtr. LoadLatest below is wrapped for the same
    // reason.
    c.Static<[](const std::string& json) { return std::make_shared<BundleManifest>(BundleManifest::Parse(json)); }>(
        "Parse");
    c.Static<[](const std::string& module) {
        return std::make_shared<BundleManifest>(BundleManifest::LoadLatest(module));
    }>("LoadLatest").NoFuzz("LoadLatest");
    c.Static<[](const std::string& module) { return BundleManifest::FileName(module); }>("FileName");
    c.Property<&BundleManifest::Version>("Version");
    c.Property<&BundleManifest::DefaultVariant>("DefaultVariant");
    // The lambda's return type drops any reference, so scripts get their own list, and changing it
    // leaves the manifest alone.
    c.Method<[](const BundleManifest& m) { return m.GetAll(); }>("GetAll");
    c.Method<[](const BundleManifest& m, const std::string& name) { return m.GetBundleInfo(name); }>("GetBundleInfo");
    c.Method<&BundleManifest::ToJson>("ToJson");
}

// No constructor or factory is bound, so scripts cannot create this type directly; they get these
// members through WebRequestDownloader, which names it as its base.
FERLOW_LUA_CLASS(AbstractDownloader, "Script.Downloader.AbstractDownloader") {
    // The setter builds the Uri before it calls SetBaseUri, so if the text is refused at that
    // point the old address stays in place.
    c.Property<[](const AbstractDownloader& d) { return d.BaseUri().OriginalString(); },
               [](AbstractDownloader& d, std::optional<std::string> text) { d.SetBaseUri(UriOf(text)); }>("BaseUri");
    c.Property<&AbstractDownloader::MaxTaskCount, &AbstractDownloader::SetMaxTaskCount>("MaxTaskCount");
    c.Property<&AbstractDownloader::StallTimeout, &AbstractDownloader::SetStallTimeout>("StallTimeout");
    // All entries are converted before SetMirrors is called, so an exception on the third text
    // leaves the earlier mirrors in force. Empty entries are kept in their places: three entries
    // with the middle one empty become three, not two.
    c.Property<&AbstractDownloader::Mirrors, [](AbstractDownloader& d, std::vector<std::optional<std::string>> texts) {
        std::vector<std::optional<framework::Uri>> uris;
        for (auto& text : texts) uris.push_back(UriOf(text));
        d.SetMirrors(uris);
    }>("Mirrors");
    c.Property<&AbstractDownloader::ManifestPublicKey, &AbstractDownloader::SetManifestPublicKey>("ManifestPublicKey");
    c.Property<&AbstractDownloader::RetryCount, &AbstractDownloader::SetRetryCount>("RetryCount");
    c.Property<&AbstractDownloader::RetryDelay, &AbstractDownloader::SetRetryDelay>("RetryDelay");
    c.Property<&AbstractDownloader::MaxBytesPerSecond, &AbstractDownloader::SetMaxBytesPerSecond>("MaxBytesPerSecond");
    c.Method<[](const AbstractDownloader& d, BundleList bundles) { return d.GetDownloadSize(bundles); }>(
         "GetDownloadSize")
        .NoFuzz("GetDownloadSize");
    c.Method<&AbstractDownloader::DownloadVersion>("DownloadVersion").NoFuzz("DownloadVersion");
    c.Method<&AbstractDownloader::DownloadManifest>("DownloadManifest").NoFuzz("DownloadManifest");
    // A nil manifest is passed on unchecked, because GetDownloadList itself answers it with a
    // failed result.
    c.Method<[](AbstractDownloader& d, ManifestPtr manifest) { return d.GetDownloadList(std::move(manifest)); }>(
         "GetDownloadList")
        .NoFuzz("GetDownloadList");
    // Binds the free function above and not the member of the same name; binding the member
    // directly would skip the nil check.
    c.Method<&DownloadBundles>("DownloadBundles").NoFuzz("DownloadBundles");
    c.Method<&AbstractDownloader::SaveManifest>("SaveManifest").NoFuzz("SaveManifest");
}

FERLOW_LUA_CLASS(WebRequestDownloader, "Script.Downloader.WebRequestDownloader") {
    c.Base<AbstractDownloader>();
    // Scripts pick the form by argument count: an address alone, or an address and a task limit.
    c.Factory<&NewDownloader>().Factory<&NewDownloaderWithLimit>();
}

FERLOW_LUA_CLASS(UtilMd5, "Script.Utility.UtilMd5") {
    c.Constructor<>();
    // Nil raises at once here, unlike in DownloadBundles, since hashing a string is a direct call
    // with no result object to carry the error. An empty string is valid input and is hashed.
    c.Static<[](std::optional<std::string> source) {
        if (!source) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'source')");
        return UtilMd5::md5(*source);
    }>("md5");
    // A random path could name a device that never ends.
    c.Static<&UtilMd5::md5file>("md5file").NoFuzz("md5file");
}
