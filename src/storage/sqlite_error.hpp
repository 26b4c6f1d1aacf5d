#pragma once
// Turns a failed SQLite call into engine::SqliteException with SQLite's own
// message and primary result code. Internal to the storage layer.
#include <sqlite3.h>

#include <string>

#include "engine/exceptions.hpp"

namespace storage {

// db may be null (a failed open without a handle); the message then is
// SQLite's description of rc.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc);

}  // namespace storage
