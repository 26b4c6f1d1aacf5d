#pragma once
// SQLite's memory on the thread that opens the first connection (the main
// thread for scripts) comes from free lists of small blocks. Each statement
// SQLite prepares allocates dozens of small blocks and frees them when it is
// finalised; the C library's allocator sorts its bins on many of those calls
// (a parser's few-kilobyte block merges the fast bins), which costs scripts
// that run statements in long runs more than parsing them. Other threads, and
// blocks above a few kilobytes, use the C library directly; a block may be
// freed on any thread.
namespace storage {

// Call once, before SQLite starts. False (nothing changed) when SQLite was
// started already or the build checks memory (sanitizers see every block).
bool InstallSqliteMemory() noexcept;

}  // namespace storage
