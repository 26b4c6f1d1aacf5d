/*
 * Gives SQLite an allocator that keeps freed small blocks in per-size free lists for one owning
 * thread. Installing it hands SQLite the table of functions and marks the calling thread as owner.
 * That thread then pops and pushes list entries without a lock, while other threads go straight to
 * the C library. The size header in front of each block lets a free work out the block's class and
 * its C library pointer from the user pointer alone.
 */
#include "storage/sqlite_memory.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace storage {

namespace {

// Every block is a C library block that starts with a header holding its
// usable size, so any thread can hand it back to free().
constexpr size_t kHeader = 16;  // keeps the 16-byte alignment malloc gives
constexpr int kClasses = 7;     // blocks of 64, 128, ... 4096 bytes with their header
constexpr size_t kSmallest = 64;
constexpr size_t kLargest = kSmallest << (kClasses - 1);
constexpr size_t kCachedBytesPerClass = 256 * 1024;  // beyond this, freed blocks go back

// Overlays the user area of a freed block, so the header in front keeps its size while the block
// is cached.
struct FreeBlock {
    FreeBlock* next;
};

// Touched only by the owning thread.
struct Cache {
    FreeBlock* head[kClasses] = {};
    size_t count[kClasses] = {};
};
Cache gCache;
thread_local bool tOwner = false;

// Finds the smallest class that holds `total`, header included: 100 requested bytes make 116,
// which goes to class 1 (128). The caller must rule out totals above kLargest first.
int ClassOf(size_t total) {
    int c = 0;
    for (size_t size = kSmallest; size < total; size <<= 1) ++c;
    return c;
}

size_t& UsableOf(void* user) { return *reinterpret_cast<size_t*>(static_cast<char*>(user) - kHeader); }

void* Raw(size_t total) {
    void* raw = std::malloc(total);
    if (!raw) return nullptr;
    *static_cast<size_t*>(raw) = total - kHeader;
    return static_cast<char*>(raw) + kHeader;
}

void* Malloc(int n) {
    if (n <= 0) return nullptr;
    const size_t total = static_cast<size_t>(n) + kHeader;
    if (total > kLargest) return Raw(total);
    const int c = ClassOf(total);
    if (tOwner) {
        if (FreeBlock* block = gCache.head[c]) {
            gCache.head[c] = block->next;
            --gCache.count[c];
            return block;
        }
    }
    return Raw(kSmallest << c);
}

void Free(void* user) {
    if (!user) return;
    const size_t total = UsableOf(user) + kHeader;
    if (tOwner && total <= kLargest) {
        const int c = ClassOf(total);
        // The limit is in bytes, so a list holds up to 4096 blocks of 64 but only 64 blocks of
        // 4096.
        if (gCache.count[c] * total < kCachedBytesPerClass) {
            auto* block = static_cast<FreeBlock*>(user);
            block->next = gCache.head[c];
            gCache.head[c] = block;
            ++gCache.count[c];
            return;
        }
    }
    std::free(static_cast<char*>(user) - kHeader);
}

int Size(void* user) { return user ? static_cast<int>(UsableOf(user)) : 0; }

void* Realloc(void* user, int n) {
    if (!user) return Malloc(n);
    if (n <= Size(user)) return user;
    void* fresh = Malloc(n);
    // When growing fails the old block stays allocated and unchanged, as with the C library's
    // realloc.
    if (!fresh) return nullptr;
    std::memcpy(fresh, user, static_cast<size_t>(Size(user)));
    Free(user);
    return fresh;
}

// Must agree with what Malloc hands out: 100 gives 112, the 128-byte class less its header.
int Roundup(int n) {
    const size_t total = static_cast<size_t>(n) + kHeader;
    if (total <= kLargest) return static_cast<int>((kSmallest << ClassOf(total)) - kHeader);
    return (n + 7) & ~7;
}

int Init(void*) { return SQLITE_OK; }

void Shutdown(void*) {
    if (!tOwner) return;
    for (int c = 0; c < kClasses; ++c) {
        while (FreeBlock* block = gCache.head[c]) {
            gCache.head[c] = block->next;
            std::free(reinterpret_cast<char*>(block) - kHeader);
        }
        gCache.count[c] = 0;
    }
}

}  // namespace

bool InstallSqliteMemory() noexcept {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#endif
#endif
    static sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) return false;
    tOwner = true;
    return true;
#endif
}

}  // namespace storage
