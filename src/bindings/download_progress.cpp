// Script.Downloader.Progress.
#include "content_update/progress.hpp"
#include "lua/class_builder.hpp"

using Script::Downloader::Progress;

FERLOW_LUA_CLASS(Progress, "Script.Downloader.Progress") {
    // A script can start from an empty object or pass two integers, which stay 64-bit on the
    // native side.
    c.Constructor<>().Constructor<int64_t, int64_t>();
    c.Property<&Progress::TotalSize, &Progress::SetTotalSize>("TotalSize");
    c.Property<&Progress::CompletedSize, &Progress::SetCompletedSize>("CompletedSize");
    c.Property<&Progress::TotalCount, &Progress::SetTotalCount>("TotalCount");
    c.Property<&Progress::CompletedCount, &Progress::SetCompletedCount>("CompletedCount");
    // Speed and Value have no setter, unlike the sizes and counts above.
    c.Property<&Progress::Speed>("Speed");
    c.Property<&Progress::Value>("Value");
}
