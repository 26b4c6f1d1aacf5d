#include "storage/sqlite_error.hpp"

namespace storage {

void ThrowSqliteError(sqlite3* db, int rc) {
    const int code = rc & 0xff;
    // The handle's message belongs to rc only while its code still says so.
    const bool handleMatches = db != nullptr && (sqlite3_errcode(db) & 0xff) == code;
    throw engine::SqliteException(handleMatches ? sqlite3_errmsg(db) : sqlite3_errstr(rc), code);
}

}  // namespace storage
