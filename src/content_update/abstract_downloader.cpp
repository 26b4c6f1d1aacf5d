#include "content_update/abstract_downloader.hpp"
#include "content_update/manifest_switch.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "engine/clock.hpp"
#include "engine/exceptions.hpp"
#include "engine/time.hpp"
#include "engine/web/web_request.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/signing/digesting_download_handler.hpp"
#include "framework/signing/ed25519_signature.hpp"
#include "framework/web/download_file_handler.hpp"

namespace Script::Downloader {

namespace fs = std::filesystem;
using framework::NextFrame;
using framework::Routine;

namespace {

// Download-list slices: entries are tested until this much real time has
// passed in the current frame, then the routine yields.
constexpr double kSliceSeconds = 0.15;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string JoinPath(std::string base, const std::string& relativePath) {
    if (base.empty() || base.back() != '/') base += '/';
    return base + relativePath;
}

// The path part of a normalised absolute URI: after "scheme:" and, when there
// is one, the "//authority"; up to any query or fragment.
std::string PathPart(const std::string& absolute, const std::string& scheme) {
    std::string_view rest = std::string_view(absolute).substr(std::min(absolute.size(), scheme.size() + 1));
    if (rest.starts_with("//")) {
        size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

// Network addresses need a host: "http://" or "http://:80/" name no server.
bool HasHost(const std::string& text, const std::string& scheme) {
    std::string_view rest = std::string_view(text).substr(std::min(text.size(), scheme.size() + 1));
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        size_t close = host.find(']');
        return close != std::string_view::npos && close > 1;
    }
    return !host.substr(0, host.find(':')).empty();
}

// Holds the downloader while its routine runs, as the routine reads its
// settings at every step.
Routine Holding(std::shared_ptr<const AbstractDownloader> owner, Routine body) {
    co_await std::move(body);
    (void)owner;
}

[[noreturn]] void ThrowIo(const std::string& what, const std::error_code& ec) {
    throw engine::IOException(fmt::format("{}: {}", what, ec.message()));
}

}  // namespace

AbstractDownloader::AbstractDownloader(const std::optional<framework::Uri>& baseUri, int maxTaskCount)
    : stallTimeout(engine::WebRequest::DefaultSettings().stallTimeoutSeconds),
      manifestPublicKey(DefaultManifestPublicKey()),
      random(std::random_device{}()) {
    SetBaseUri(baseUri);
    SetMaxTaskCount(maxTaskCount);
}

int AbstractDownloader::DefaultMaxTaskCount() {
    return std::max(1, 2 * static_cast<int>(std::thread::hardware_concurrency()));
}

void AbstractDownloader::SetBaseUri(const std::optional<framework::Uri>& value) {
    if (!value) throw engine::NotSupportedException("Invalid uri:null");
    if (!IsAllowedAbsoluteUri(*value))
        throw engine::NotSupportedException(fmt::format("Invalid uri:{}", value->OriginalString()));
    baseUri = *value;
}

std::vector<std::string> AbstractDownloader::Mirrors() const {
    std::vector<std::string> out;
    for (const auto& uri : mirrors) out.push_back(uri.OriginalString());
    return out;
}

void AbstractDownloader::SetMirrors(const std::vector<std::optional<framework::Uri>>& list) {
    std::vector<framework::Uri> checked;
    for (const auto& uri : list) {
        if (!uri) throw engine::NotSupportedException("Invalid uri:null");
        if (!IsAllowedAbsoluteUri(*uri))
            throw engine::NotSupportedException(fmt::format("Invalid uri:{}", uri->OriginalString()));
        checked.push_back(*uri);
    }
    mirrors = std::move(checked);
}

std::vector<framework::Uri> AbstractDownloader::BundleSources() const {
    std::vector<framework::Uri> sources{baseUri};
    sources.insert(sources.end(), mirrors.begin(), mirrors.end());
    auto rank = [&](const framework::Uri& uri) {
        auto it = std::find(demoted.begin(), demoted.end(), uri.OriginalString());
        return it == demoted.end() ? -1 : static_cast<int>(it - demoted.begin());
    };
    std::stable_sort(sources.begin(), sources.end(),
                     [&](const framework::Uri& a, const framework::Uri& b) { return rank(a) < rank(b); });
    return sources;
}

void AbstractDownloader::Demote(const framework::Uri& source) {
    std::erase(demoted, source.OriginalString());
    demoted.push_back(source.OriginalString());
}

double AbstractDownloader::Jitter() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

std::optional<framework::Uri> AbstractDownloader::NextSource(const SourceAttempts& attempts) const {
    auto untried = [&](const framework::Uri& source) {
        return std::find(attempts.tried.begin(), attempts.tried.end(), source.OriginalString()) == attempts.tried.end();
    };
    if (attempts.pinned) return untried(*attempts.pinned) ? attempts.pinned : std::nullopt;
    for (const auto& source : BundleSources())
        if (untried(source)) return source;
    return std::nullopt;
}

std::optional<double> AbstractDownloader::AfterFailure(SourceAttempts& attempts, const engine::WebRequest& failed,
                                                       bool resumed, const std::string& what) {
    if (IsTransient(failed, resumed)) {
        Demote(attempts.source);
        if (attempts.retries >= retry.count) return std::nullopt;
        const double wait = BackoffSeconds(retry, attempts.retries, failed.GetResponseHeader("Retry-After"), Jitter());
        ++attempts.retries;
        if (Log()->IsWarnEnabled())
            Log()->Warn(fmt::format("Retrying {} in {:.2f} s ({} of {}) after: {}", what, wait, attempts.retries,
                                    retry.count, failed.Error()));
        return wait;
    }
    // A body that failed its check would fail the same way anywhere.
    if (failed.Result() == engine::WebRequestResult::DataProcessingError) return std::nullopt;
    // A final answer from this source (404, say): the next source may have it.
    attempts.tried.push_back(attempts.source.OriginalString());
    auto next = NextSource(attempts);
    if (!next) return std::nullopt;
    if (Log()->IsWarnEnabled())
        Log()->Warn(fmt::format("Fetching {} from '{}' after: {}", what, next->OriginalString(), failed.Error()));
    return 0.0;
}

const std::shared_ptr<framework::ILog>& AbstractDownloader::Log() const {
    static const std::shared_ptr<framework::ILog> logger =
        framework::LogManager::GetLogger("Script.Downloader.AbstractDownloader");
    return logger;
}

int64_t AbstractDownloader::GetDownloadSize(const BundleList& bundles) const {
    int64_t bytes = 0;
    const std::string storable = framework::BundleFolders::StorableFolder();
    for (const auto& info : bundles) {
        if (!info) throw engine::ArgumentNullException("bundles: the list holds a none bundle info.");
        if (framework::IsBundlePresent(*info)) continue;
        // What a resumed transfer keeps (see DownloadFileHandler) is not fetched again.
        bytes += info->FileSize - framework::DownloadFileHandler::KeptBytes(
                                      framework::BundleFolders::Combine(storable, info->Filename), info->FileSize);
    }
    return bytes;
}

void AbstractDownloader::SetMaxTaskCount(int value) {
    if (value <= 0) value = DefaultMaxTaskCount();
    maxTaskCount = std::max(value, 1);
}

bool AbstractDownloader::IsAllowedAbsoluteUri(const framework::Uri& uri) const {
    if (!uri.IsAbsoluteUri()) return false;
    const std::string& scheme = uri.Scheme();  // already lower case
    if (scheme == "http" || scheme == "https" || scheme == "ftp") return HasHost(uri.OriginalString(), scheme);
    if (scheme == "jar" && engine::Application::platform() == engine::RuntimePlatform::Android) return true;
    return scheme == "file" && uri.OriginalString().find("jar:") == std::string::npos;
}

std::string AbstractDownloader::GetAbsoluteUri(const std::string& relativePath) const {
    return AbsoluteUriOn(baseUri, relativePath);
}

std::string AbstractDownloader::AbsoluteUriOn(const framework::Uri& base, const std::string& relativePath) {
    std::string text = base.AbsoluteUri();
    if (base.Scheme() == "jar" && !text.starts_with("jar:file://")) ReplaceAll(text, "jar:file:", "jar:file://");
    return JoinPath(std::move(text), relativePath);
}

std::string AbstractDownloader::GetAbsolutePath(const std::string& relativePath) const {
    std::string path = PathPart(baseUri.AbsoluteUri(), baseUri.Scheme());
    if (baseUri.Scheme() == "jar") ReplaceAll(path, "file://", "jar:file://");
    return JoinPath(std::move(path), relativePath);
}

template <class R>
std::shared_ptr<R> AbstractDownloader::Run(Routine routine, std::shared_ptr<R> result) {
    auto self = weak_from_this().lock();
    if (!self) throw engine::InvalidOperationException("A downloader must be owned by a std::shared_ptr.");
    framework::RoutineRunner::Instance().StartBound(Holding(std::move(self), std::move(routine)), result);
    return result;
}

std::shared_ptr<VersionResult> AbstractDownloader::DownloadVersion(const std::string& relativePath) {
    auto result = framework::MakeProgressResult<ProgressPtr, std::string>();
    return Run(DoDownloadVersion(relativePath, result), result);
}

std::shared_ptr<ManifestResult> AbstractDownloader::DownloadManifest(const std::string& relativePath) {
    auto result = framework::MakeProgressResult<ProgressPtr, ManifestPtr>();
    return Run(DoDownloadManifest(relativePath, result), result);
}

std::shared_ptr<DownloadListResult> AbstractDownloader::GetDownloadList(ManifestPtr newVersionManifest) {
    auto result = framework::MakeProgressResult<float, BundleList>();
    return Run(DoAnalyzeDownloadList(result, std::move(newVersionManifest)), result);
}

std::shared_ptr<DownloadBundlesResult> AbstractDownloader::DownloadBundles(BundleList bundles) {
    auto result = framework::MakeProgressResult<ProgressPtr, bool>();
    return Run(DoDownloadBundles(result, std::move(bundles)), result);
}

bool ProgressPace::Due() {
    const int64_t now = engine::Clock::Current().MonotonicNanos();
    if (started_ && now - last_ < kIntervalNanos) return false;
    started_ = true;
    last_ = now;
    return true;
}

namespace {

// Sizes from a running (or finished) text fetch; false while its size is unknown.
bool UpdateTextProgress(const engine::WebRequest& request, Progress& progress) {
    float fraction = request.DownloadProgress();
    if (fraction < 0) return false;
    auto received = static_cast<int64_t>(request.DownloadedBytes());
    if (progress.TotalSize() <= 0) {
        // A 0 fraction gives no finite estimate; it is tried again next frame.
        float estimate = static_cast<float>(received) / fraction;
        if (std::isfinite(estimate) && estimate < 9.2e18f) progress.SetTotalSize(static_cast<int64_t>(estimate));
    }
    progress.SetCompletedSize(received);
    return true;
}

}  // namespace

template <class R>
Routine AbstractDownloader::FetchText(std::string relativePath, std::shared_ptr<R> promise, TextFetch& fetch) {
    // One record for every attempt: watchers keep reading the same object.
    auto progress = std::make_shared<Progress>();
    if (promise) promise->UpdateProgress(progress);
    SourceAttempts attempts;
    attempts.pinned = fetch.pinned;
    std::optional<framework::Uri> source = NextSource(attempts);
    for (;;) {
        attempts.source = fetch.source = *source;
        progress->SetTotalSize(0);
        progress->SetCompletedSize(0);
        ProgressPace pace;
        (void)pace.Due();  // the attempt's first publication is the one before it
        // The digest is taken on the web I/O thread while the bytes arrive; each
        // attempt starts a fresh one.
        std::shared_ptr<framework::DigestingDownloadHandler> digesting;
        if (fetch.wantDigest) digesting = std::make_shared<framework::DigestingDownloadHandler>();
        // Released when this frame ends, also when the routine is abandoned:
        // destroying a running request aborts it.
        auto request = engine::WebRequest::Get(AbsoluteUriOn(*source, relativePath), digesting);
        request->SetStallTimeout(StallTimeout());
        request->SendWebRequest();
        while (!request->IsDone()) {
            if (UpdateTextProgress(*request, *progress) && pace.Due() && promise) promise->UpdateProgress(progress);
            co_await NextFrame{};
        }
        if (request->Error().empty()) {
            // The final sizes of a body of known size are always published,
            // whatever the pace held back.
            if (progress->TotalSize() > 0 && UpdateTextProgress(*request, *progress) && promise)
                promise->UpdateProgress(progress);
            fetch.body = request->Text();
            if (fetch.wantDigest) {
                auto taken = digesting->Digest();
                fetch.digest = taken ? *taken : framework::DigestOf(fetch.body);
            }
            co_return;
        }
        fetch.status = request->ResponseCode();
        const std::optional<double> wait = AfterFailure(attempts, *request, false, fmt::format("'{}'", relativePath));
        if (!wait) {
            std::string error = request->Error();
            request.reset();
            throw engine::Exception(error);
        }
        request.reset();
        const int64_t retryAt = engine::Clock::Current().MonotonicNanos() + static_cast<int64_t>(*wait * 1e9);
        while (engine::Clock::Current().MonotonicNanos() < retryAt) co_await NextFrame{};
        source = NextSource(attempts);  // AfterFailure saw one left
    }
}

namespace {

std::mutex g_keyMutex;
std::string g_defaultKey;

}  // namespace

std::string AbstractDownloader::DefaultManifestPublicKey() {
    std::lock_guard lock(g_keyMutex);
    return g_defaultKey;
}

void AbstractDownloader::SetDefaultManifestPublicKey(const std::string& key) {
    if (!key.empty()) framework::CheckPublicKey(key);
    std::lock_guard lock(g_keyMutex);
    g_defaultKey = key;
}

void AbstractDownloader::SetManifestPublicKey(const std::string& key) {
    if (!key.empty()) framework::CheckPublicKey(key);
    manifestPublicKey = key;
}

Routine AbstractDownloader::CheckSignature(framework::Uri source, std::string relativePath,
                                           framework::SignedDigest digest, bool required) {
    const std::string address = AbsoluteUriOn(source, relativePath);
    const std::string sigAddress = address + ".sig";
    // From the source the text came from: another mirror may hold another
    // version's signature.
    TextFetch signature;
    signature.pinned = source;
    std::string missing;
    try {
        // No progress of its own: watchers keep reading the text's record.
        // (co_await may not stand in a handler, so a failure is judged below.)
        Routine fetch = FetchText(relativePath + ".sig", std::shared_ptr<VersionResult>(), signature);
        co_await std::move(fetch);
    } catch (const std::exception& e) {
        missing = e.what();
    }
    if (!missing.empty()) {
        if (!required && signature.status == 404) co_return;  // not signed: accepted
        throw engine::CryptographicException(
            fmt::format("'{}' is refused: its signature '{}' could not be fetched ({})", address, sigAddress, missing));
    }
    if (!framework::VerifyDetached(ManifestPublicKey(), digest, signature.body))
        throw engine::CryptographicException(fmt::format(
            "'{}' is refused: its signature '{}' does not match it for the configured public key", address, sigAddress));
}

// The nested routines are named before co_await: no temporary with a
// destructor may sit in a co_await expression (some compilers destroy it twice).
Routine AbstractDownloader::DoDownloadVersion(std::string relativePath, std::shared_ptr<VersionResult> promise) {
    TextFetch text;
    text.wantDigest = !ManifestPublicKey().empty();
    Routine fetch = FetchText(relativePath, promise, text);
    co_await std::move(fetch);
    if (text.wantDigest) {
        Routine check = CheckSignature(text.source, relativePath, text.digest, false);
        co_await std::move(check);
    }
    // Handed over as the bytes arrived: scripts compare version texts themselves.
    promise->SetResult(std::move(text.body));
}

Routine AbstractDownloader::DoDownloadManifest(std::string relativePath, std::shared_ptr<ManifestResult> promise) {
    TextFetch text;
    text.wantDigest = !ManifestPublicKey().empty();
    Routine fetch = FetchText(relativePath, promise, text);
    co_await std::move(fetch);
    // Checked before the text is even parsed: a forged manifest never exists here.
    if (text.wantDigest) {
        Routine check = CheckSignature(text.source, relativePath, text.digest, true);
        co_await std::move(check);
    }
    promise->SetResult(std::make_shared<framework::BundleManifest>(
        framework::BundleManifest::Parse(text.body, AbsoluteUriOn(text.source, relativePath))));
}

Routine AbstractDownloader::DoAnalyzeDownloadList(std::shared_ptr<DownloadListResult> promise,
                                                  ManifestPtr newVersionManifest) {
    if (!newVersionManifest) throw engine::ArgumentNullException("newVersionManifest: no manifest to analyse.");
    // Copied: the scripts may change the manifest while this runs over frames.
    const std::vector<framework::BundleInfoPtr> infos = newVersionManifest->GetAll();
    const size_t n = infos.size();
    BundleList missing;
    double stepStart = engine::Time::realtimeSinceStartupAsDouble();
    for (size_t i = 0; i < n; ++i) {
        if (engine::Time::realtimeSinceStartupAsDouble() - stepStart > kSliceSeconds) {
            co_await NextFrame{};
            stepStart = engine::Time::realtimeSinceStartupAsDouble();
        }
        promise->UpdateProgress(static_cast<float>(i + 1) / static_cast<float>(n));
        const auto& info = infos[i];
        if (!info) throw engine::ArgumentNullException("newVersionManifest: the manifest holds a none bundle info.");
        if (!framework::IsBundlePresent(*info)) missing.push_back(info);
    }
    promise->SetResult(std::move(missing));
}

bool AbstractDownloader::SaveManifest(const std::string& relativePath, const ManifestPtr& manifest) {
    if (!manifest) throw engine::ArgumentNullException("manifest: no manifest to save.");
    const std::string storable = framework::BundleFolders::StorableFolder();
    const std::string target = storable + relativePath;
    const std::string backup = target + ".bak";
    // What this save replaces: its bundles go once the new manifest is in place.
    std::vector<framework::BundleManifest> replaced;
    for (const std::string& path : {target, backup})
        if (auto old = ReadManifestIfAny(path)) replaced.push_back(std::move(*old));
    std::error_code ec;
    if (fs::exists(target, ec)) {
        // The previous file becomes the ".bak" in one rename, as the manifest
        // itself does below.
        std::ifstream in(target, std::ios::binary);
        std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) throw engine::IOException(fmt::format("Cannot read '{}'.", target));
        ReplaceFileAtomically(backup, previous);
    }
    fs::path folder = fs::path(target).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) ThrowIo(fmt::format("Cannot create folder '{}'", folder.string()), ec);
    }
    // The switch: a crash leaves the old manifest or all of the new one, and
    // the new one names only bundles already downloaded beside the old ones.
    ReplaceFileAtomically(target, manifest->ToJson());
    RemoveReplacedBundles(storable, replaced, *manifest);
    return true;
}

}  // namespace Script::Downloader
