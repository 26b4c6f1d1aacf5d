/*
 * Sorts failed requests into those worth another attempt and final ones, and works out the wait
 * before that attempt from the policy, the retry number and the server's Retry-After.
 */
#include "content_update/retry_policy.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Script::Downloader {

bool IsTransient(const engine::WebRequest& request, bool resumed) {
    const std::string& url = request.Url();
    const bool network = url.starts_with("http://") || url.starts_with("https://");
    switch (request.Result()) {
        case engine::WebRequestResult::ConnectionError: return network;
        case engine::WebRequestResult::ProtocolError: {
            long status = request.ResponseCode();
            return status >= 500 || status == 408 || status == 429 || (status == 416 && resumed);
        }
        default: return false;
    }
}

double BackoffSeconds(const RetryPolicy& policy, int retry, const std::string& retryAfter, double jitter) {
    // With the defaults, retry 3 gives 0.5 * 8 = 4 s, and retry 6 gives 32 s, cut to 30. Jitter 0
    // then halves the delay.
    double delay = std::min(policy.maxDelaySeconds, policy.baseDelaySeconds * std::ldexp(1.0, std::min(retry, 30)));
    delay *= 0.5 + 0.5 * std::clamp(jitter, 0.0, 1.0);
    long seconds = 0;
    const char* end = retryAfter.data() + retryAfter.size();
    // A date or trailing text fails this test and leaves the delay as it is.
    if (auto [at, ec] = std::from_chars(retryAfter.data(), end, seconds); ec == std::errc() && at == end && seconds > 0)
        delay = std::max(delay, static_cast<double>(seconds));
    return std::min(delay, policy.maxDelaySeconds);
}

}  // namespace Script::Downloader
