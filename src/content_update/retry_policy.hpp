#pragma once
// Which failed bundle transfers are tried again, and after how long.
#include <string>

#include "engine/web/web_request.hpp"

namespace Script::Downloader {

struct RetryPolicy {
    int count = 3;                   // retries after the first attempt; 0: none
    double baseDelaySeconds = 0.5;   // before the first retry
    double maxDelaySeconds = 30.0;   // no wait is longer (Retry-After included)
};

// A failure another attempt may cure: a network connection refused, cut or
// stalled, a 5xx, 408 or 429 answer, or a refused range (416) on a resumed
// transfer, whose kept bytes are gone so the next attempt starts from zero.
// Other 4xx answers, local files and bodies that fail their check are final.
bool IsTransient(const engine::WebRequest& request, bool resumed);

// Seconds before retry number `retry` (0 for the first): base * 2^retry, at
// most the maximum, spread by `jitter` (0..1) over its upper half, so clients
// that failed together do not come back together. A Retry-After of whole
// seconds (429, 503) lengthens it, never past the maximum.
double BackoffSeconds(const RetryPolicy& policy, int retry, const std::string& retryAfter, double jitter);

}  // namespace Script::Downloader
