#pragma once
// The progress record of a content-update operation: sizes, counts, fraction
// done and a transfer rate over a sliding window of one to two seconds.
#include <cmath>
#include <cstdint>

namespace Script::Downloader {

enum class UNIT : int32_t { BYTE = 0, KB = 1, MB = 2, GB = 3 };

class Progress {
public:
    Progress() : Progress(0, 0) {}
    Progress(int64_t totalSize, int64_t completedSize);
    virtual ~Progress() = default;

    int64_t TotalSize() const { return totalSize; }
    void SetTotalSize(int64_t v) { totalSize = v; }
    int64_t CompletedSize() const { return completedSize; }
    // Stores the value, then updates the rate.
    void SetCompletedSize(int64_t v);
    int32_t TotalCount() const { return totalCount; }
    void SetTotalCount(int32_t v) { totalCount = v; }
    int32_t CompletedCount() const { return completedCount; }
    void SetCompletedCount(int32_t v) { completedCount = v; }
    // Bytes per second; 0 when the stored rate is not positive (or not a number).
    float Speed() const { return std::isfinite(speed) && speed > 0 ? speed : 0; }
    // Completed over total in 32-bit float; 0 when total is below 1.
    virtual float Value() const;

private:
    void OnUpdate();
    static int64_t NowMillis();

    int64_t totalSize;
    int64_t completedSize;
    int32_t totalCount = 0;
    int32_t completedCount = 0;
    float speed = 0;
    int64_t lastTime = -1;
    int64_t lastValue = -1;
    int64_t lastTime2 = -1;
    int64_t lastValue2 = -1;
};

}  // namespace Script::Downloader
