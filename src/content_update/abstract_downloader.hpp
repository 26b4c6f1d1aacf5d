#pragma once
// The content-update engine minus the bundle transfer: base-address rules, the
// parallel-transfer limit, the version and manifest fetches, the download-list
// analysis and manifest saving. Every long operation returns a progress result
// at once and runs as a step routine on the main-thread routine runner; an
// error escaping the routine fails the result. Subclasses supply
// DoDownloadBundles.
//
// Downloaders must be owned by a std::shared_ptr: a running routine keeps its
// downloader alive until it ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>
#include <algorithm>
#include <string>

#include "content_update/i_downloader.hpp"
#include "content_update/retry_policy.hpp"
#include "engine/web/web_request.hpp"
#include "framework/log_factory.hpp"
#include "framework/routine.hpp"
#include "framework/signing/ed25519_signature.hpp"

namespace Script::Downloader {

// One file's way through a downloader's sources: where its attempts went and
// what they used up.
struct SourceAttempts {
    std::optional<framework::Uri> pinned;  // the only source to use (a signature follows its file)
    framework::Uri source;                 // where the running (or last) attempt went
    std::vector<std::string> tried;        // sources that failed it for good
    int retries = 0;                       // retries used after transient failures
};

class AbstractDownloader : public IDownloader, public std::enable_shared_from_this<AbstractDownloader> {
public:
    ~AbstractDownloader() override = default;

    const framework::Uri& BaseUri() const override { return baseUri; }
    void SetBaseUri(const std::optional<framework::Uri>& value) override;
    int MaxTaskCount() const override { return maxTaskCount; }
    // 0 or less: twice the processor count. Never below 1.
    void SetMaxTaskCount(int value) override;
    // Seconds a transfer may go without receiving a byte before it fails
    // ("Stall timeout: ..."); 0 or less: never. Starts from the web requests'
    // default (60 s, or app.json's "downloadStallTimeout"); read when each
    // request starts.
    double StallTimeout() const { return stallTimeout; }
    void SetStallTimeout(double seconds) { stallTimeout = seconds; }

    // Further base addresses holding the same files as BaseUri. A file (bundle,
    // version text or manifest) whose fetch fails is fetched from the next
    // source, and a source that failed with a transient error is tried last for
    // the rest of this downloader's life. Each address follows BaseUri's rules
    // (NotSupportedException).
    std::vector<std::string> Mirrors() const;
    void SetMirrors(const std::vector<std::optional<framework::Uri>>& mirrors);
    // The sources in the order the next fetch tries them.
    std::vector<framework::Uri> BundleSources() const;

    // Retries of a fetch after transient failures (RetryPolicy).
    int RetryCount() const { return retry.count; }
    void SetRetryCount(int count) { retry.count = std::max(0, count); }
    // Seconds before the first retry; each further one waits twice as long.
    double RetryDelay() const { return retry.baseDelaySeconds; }
    void SetRetryDelay(double seconds) { retry.baseDelaySeconds = std::max(0.0, seconds); }
    const RetryPolicy& Retry() const { return retry; }

    // Body bytes per second all bundle transfers of one operation may receive
    // together; 0 or less: no limit.
    int64_t MaxBytesPerSecond() const { return maxBytesPerSecond; }
    void SetMaxBytesPerSecond(int64_t bytes) { maxBytesPerSecond = std::max<int64_t>(0, bytes); }

    // The base64 Ed25519 public key the content is signed with; empty: none.
    // With a key, DownloadManifest refuses a manifest whose detached signature
    // ("<path>.sig") is missing or wrong, and DownloadVersion a version text
    // whose signature is wrong. Starts from DefaultManifestPublicKey; a text
    // that is no such key throws ArgumentException.
    const std::string& ManifestPublicKey() const { return manifestPublicKey; }
    void SetManifestPublicKey(const std::string& key);
    // The key new downloaders start with (app.json's "manifestPublicKey").
    static std::string DefaultManifestPublicKey();
    static void SetDefaultManifestPublicKey(const std::string& key);

    // Bytes DownloadBundles(bundles) would fetch now: the sizes of the bundles
    // not present, less what kept partial transfers already hold.
    int64_t GetDownloadSize(const BundleList& bundles) const;

    std::shared_ptr<DownloadListResult> GetDownloadList(ManifestPtr newVersionManifest) override;
    std::shared_ptr<ManifestResult> DownloadManifest(const std::string& relativePath) override;
    std::shared_ptr<DownloadBundlesResult> DownloadBundles(BundleList bundles) override;

    // The body of the text at relativePath, as it arrived.
    std::shared_ptr<VersionResult> DownloadVersion(const std::string& relativePath);
    // Writes the manifest to the storable folder + relativePath, keeping the
    // previous file as "<path>.bak". File-system failures throw IOException.
    bool SaveManifest(const std::string& relativePath, const ManifestPtr& manifest);

    // Twice the processor count (at least 1): the default transfer limit.
    static int DefaultMaxTaskCount();

protected:
    AbstractDownloader(const std::optional<framework::Uri>& baseUri, int maxTaskCount);

    virtual bool IsAllowedAbsoluteUri(const framework::Uri& uri) const;
    // The address of a file on the content server: the normalised base text
    // joined with relativePath by one "/". The path is not escaped.
    virtual std::string GetAbsoluteUri(const std::string& relativePath) const;
    // The same on the base address's path part alone.
    virtual std::string GetAbsolutePath(const std::string& relativePath) const;
    // GetAbsoluteUri's rules on another base address (a mirror).
    static std::string AbsoluteUriOn(const framework::Uri& base, const std::string& relativePath);
    // The first source that has not failed the file for good, demoted ones
    // last; none when every source has.
    std::optional<framework::Uri> NextSource(const SourceAttempts& attempts) const;
    // After the failed attempt `failed` (from attempts.source): the seconds to
    // wait before the next attempt, which goes to NextSource (0: at once), or
    // none when the failure is final. A transient failure demotes its source
    // and uses a retry; another answer (404, say) sends the file to the next
    // source at once. `what` names the file in the warning logged.
    std::optional<double> AfterFailure(SourceAttempts& attempts, const engine::WebRequest& failed, bool resumed,
                                       const std::string& what);
    // The logger retries and source changes are reported to.
    virtual const std::shared_ptr<framework::ILog>& Log() const;

    framework::Routine DoDownloadVersion(std::string relativePath, std::shared_ptr<VersionResult> promise);
    virtual framework::Routine DoDownloadManifest(std::string relativePath, std::shared_ptr<ManifestResult> promise);
    virtual framework::Routine DoAnalyzeDownloadList(std::shared_ptr<DownloadListResult> promise,
                                                     ManifestPtr newVersionManifest);
    virtual framework::Routine DoDownloadBundles(std::shared_ptr<DownloadBundlesResult> promise,
                                                 BundleList bundles) = 0;

private:
    // Runs `routine` bound to `result`, holding this downloader until it ends.
    template <class R>
    std::shared_ptr<R> Run(framework::Routine routine, std::shared_ptr<R> result);
    struct TextFetch {
        std::optional<framework::Uri> pinned;  // in: the only source; none: BaseUri, then the mirrors
        std::string body;                      // out: the body as it arrived
        framework::Uri source;                 // out: where the body (or the last failure) came from
        long status = 0;                       // out: the HTTP status of the last failed attempt
        bool wantDigest = false;               // in: take the body's SHA-256 as it arrives
        framework::SignedDigest digest;        // out: that digest, when asked
    };
    // GETs `relativePath` into memory under the retry and mirror rules,
    // publishing one Progress on `promise` at once and then each frame (a null
    // `promise` publishes nothing). Ends with `fetch` filled in, or throws the
    // last attempt's error text.
    template <class R>
    framework::Routine FetchText(std::string relativePath, std::shared_ptr<R> promise, TextFetch& fetch);
    // Ends when the text fetched as relativePath from `source` (its `digest`)
    // carries a good signature "<relativePath>.sig" on the same source for
    // ManifestPublicKey, or throws. `required`: a missing signature is refused
    // too; otherwise only a wrong one.
    framework::Routine CheckSignature(framework::Uri source, std::string relativePath, framework::SignedDigest digest,
                                      bool required);
    // A source that failed transiently goes to the end of BundleSources.
    void Demote(const framework::Uri& source);
    // A uniform number in [0, 1) for spreading retries.
    double Jitter();

    framework::Uri baseUri;
    int maxTaskCount = 1;
    double stallTimeout;
    std::vector<framework::Uri> mirrors;
    std::vector<std::string> demoted;  // address texts, in the order they failed
    RetryPolicy retry;
    int64_t maxBytesPerSecond = 0;
    std::string manifestPublicKey;
    std::minstd_rand random;
};

// Paces progress publishing to real time: a flood of callbacks under unpaced
// frames would cost the scripts more than the transfer itself.
class ProgressPace {
public:
    static constexpr int64_t kIntervalNanos = 50'000'000;
    // True at the first call and then once at least kIntervalNanos of real
    // time (the engine's clock) has passed since the last true.
    bool Due();

private:
    int64_t last_ = 0;
    bool started_ = false;
};

}  // namespace Script::Downloader
