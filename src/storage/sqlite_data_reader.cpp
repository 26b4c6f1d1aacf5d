/*
 * Runs a command's SQL text one statement at a time and hands out the rows of those that return
 * columns. Execute builds or recycles a reader and makes the first run; Advance, which NextResult
 * and Close also use, drops the current statement and lets RunUntilColumns prepare, bind and step
 * onward from offset_. That run has already stepped to the first row, so Read hands over the
 * waiting row before it steps again. Getters pass through a chain of Require checks before they
 * touch a column. A whole-text query goes back to the connection under text_, so text_ must stay
 * intact until the statement is dropped.
 */
#include "storage/sqlite_data_reader.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/exceptions.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_error.hpp"

namespace storage {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char, which a byte of a
               // UTF-8 name can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "@id", ":id" and "$id" in the text all match a parameter named "id".
bool ParameterMatches(std::string_view given, std::string_view inText) {
    // A name given with its prefix has to match in full, so ":id" does not match "@id" in the
    // text; a bare "id" is compared with what follows the first character.
    if (given == inText) return true;
    return !inText.empty() && given == inText.substr(1);
}

void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const SqliteValue& value) {
    struct Binder {
        sqlite3_stmt* s;
        int i;
        int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
        int operator()(double v) const { return sqlite3_bind_double(s, i, v); }
        int operator()(const std::string& v) const {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on
            // how long the value lives. The explicit length keeps embedded NUL bytes.
            return sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const SqliteBlob& v) const {
            // An empty vector may have a null data(), and binding a null pointer would store NULL;
            // a zero-length zeroblob keeps the value an empty blob.
            return v.empty() ? sqlite3_bind_zeroblob(s, i, 0) : sqlite3_bind_blob64(s, i, v.data(), v.size(), SQLITE_TRANSIENT);
        }
    };
    int rc = std::visit(Binder{statement, index}, value);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc);
}

}  // namespace

void SqliteDataReader::Finalizer::operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }

SqliteDataReader::SqliteDataReader(std::shared_ptr<SqliteConnection> connection, std::string text,
                                   std::vector<SqliteParameter> parameters)
    : connection_(std::move(connection)), text_(std::move(text)), parameters_(std::move(parameters)) {}

// Also runs for a reader whose first run threw before Track, so Untrack has to accept a reader
// that was never listed.
SqliteDataReader::~SqliteDataReader() {
    DropStatement();
    connection_->Untrack(*this);
}

void SqliteDataReader::DropStatement() noexcept {
    // release() passes ownership to the connection, after which the reset below has nothing to
    // finalise. A statement that is not reusable, or whose connection is no longer open, is
    // finalised by that reset instead.
    if (statement_ && reusable_ && connection_->IsOpen()) {
        connection_->KeepStatement(text_, statement_.release());
    }
    statement_.reset();
    reusable_ = false;
}

std::shared_ptr<SqliteDataReader> SqliteDataReader::Execute(const std::shared_ptr<SqliteConnection>& connection,
                                                            const std::string& text,
                                                            const std::vector<SqliteParameter>& parameters,
                                                            std::shared_ptr<SqliteDataReader> spare,
                                                            bool singleStatement) {
    connection->RequireOpen();
    // The parameter itself is one owner, so a count of 1 means nobody else can see this reader
    // change its rows. An open reader, or one of another connection, is never recycled.
    if (spare && spare.use_count() == 1 && spare->closed_ && spare->connection_ == connection) {
        // As good as new: Release left no statement, text or values behind.
        SqliteDataReader& r = *spare;
        r.parameters_ = parameters;
        r.offset_ = 0;
        r.onRow_ = r.firstRowPending_ = r.hasRows_ = r.exhausted_ = false;
        r.recordsAffected_ = -1;
        r.closed_ = false;
        r.single_ = singleStatement;
        try {
            r.FirstRun(text);
        } catch (...) {
            // Puts the reader back in its closed, empty state; it has not been tracked for this
            // run yet.
            r.Release();
            throw;
        }
        connection->Track(r);
        return spare;
    }
    // One allocation for the reader and its count (the constructor is private).
    struct Made : SqliteDataReader {
        Made(std::shared_ptr<SqliteConnection> c, std::string t, std::vector<SqliteParameter> p)
            : SqliteDataReader(std::move(c), std::move(t), std::move(p)) {}
    };
    // The text starts empty because FirstRun reads the caller's string in place and copies it only
    // if it is still needed.
    std::shared_ptr<SqliteDataReader> reader = std::make_shared<Made>(connection, std::string(), parameters);
    reader->single_ = singleStatement;
    reader->FirstRun(text);
    connection->Track(*reader);
    return reader;
}

void SqliteDataReader::FirstRun(const std::string& text) {
    // Most texts are one statement that returns no rows (an insert, say): it
    // has run when this returns, and the text is not needed again.
    if (Advance(&text)) text_ = text;
}

bool SqliteDataReader::Advance(const std::string* source) {
    // Must come before anything clears text_, which is the key the statement is kept under.
    DropStatement();
    onRow_ = firstRowPending_ = hasRows_ = false;
    // Set before running, so that if a statement throws or none returns columns, Read reports no
    // rows.
    exhausted_ = true;
    sqlite3* db = connection_->NativeHandle();
    try {
        if (RunUntilColumns(db, source ? *source : text_)) return true;
    } catch (...) {
        ForgetText();  // a failed statement ends the batch, as sqlite3_exec does
        throw;
    }
    ForgetText();
    return false;
}

void SqliteDataReader::ForgetText() noexcept {
    // Every statement has run: the text and the values are no longer needed.
    // Scripts often keep many spent readers until Lua collects them.
    std::string().swap(text_);
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<SqliteParameter>().swap(parameters_);
    offset_ = 0;
}

bool SqliteDataReader::RunUntilColumns(sqlite3* db, const std::string& text) {
    while (db && offset_ < text.size()) {
        const char* start = text.data() + offset_;
        const char* const end = text.data() + text.size();
        const char* tail = end;
        // A query this connection ran before with the same whole text comes
        // back prepared.
        sqlite3_stmt* raw = offset_ == 0 ? connection_->TakeStatement(text) : nullptr;
        // A kept statement leaves tail at end, so the offset moves past the whole text and
        // wholeText is true for it again.
        if (!raw) {
            int rc = sqlite3_prepare_v2(db, start, static_cast<int>(text.size() - offset_), &raw, &tail);
            if (rc != SQLITE_OK) ThrowSqliteError(db, rc);  // no statement was made
        }
        StatementPtr statement(raw);
        // True for "SELECT 1;", where nothing is left over. For "SELECT 1; SELECT 2" the first
        // statement stops at the semicolon and the second starts at a non-zero offset, so neither
        // is kept.
        const bool wholeText = offset_ == 0 && tail == end;
        offset_ += static_cast<size_t>(tail - start);
        if (!statement) continue;  // only spaces or a comment
        // Checked after preparing but before the first step, so a rejected text has changed
        // nothing.
        if (single_ && tail != end) RequireNothingAfter(db, tail, end);
        Bind(statement.get());
        // The total is a running count for the connection, so the difference around the step is
        // this statement's share, including rows changed by its triggers.
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
        int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqliteError(db, rc);
        if (!sqlite3_stmt_readonly(statement.get())) {
            // The max turns the initial -1 into 0 at the first writing statement: inserts of 2 and
            // then 3 rows give 0 + 2 = 2, then 2 + 3 = 5. A CREATE TABLE gives 0, and a batch of
            // queries stays at -1.
            recordsAffected_ = std::max(recordsAffected_, 0) + static_cast<int>(sqlite3_total_changes64(db) - changesBefore);
        }
        if (sqlite3_column_count(statement.get()) > 0) {
            // The step above already reached the first row, so it is marked as pending for Read; a
            // query with no rows is exhausted at once but still counts as a result.
            hasRows_ = firstRowPending_ = rc == SQLITE_ROW;
            exhausted_ = rc == SQLITE_DONE;
            statement_ = std::move(statement);
            reusable_ = wholeText;
            return true;
        }
    }
    return false;
}

void SqliteDataReader::RequireNothingAfter(sqlite3* db, const char* tail, const char* const end) {
    // Prepares the rest piece by piece without stepping any of it. For " ; -- done" the first pass
    // yields no statement and stops after the semicolon, the second consumes the comment and the
    // loop ends. A pass that consumes nothing is rejected, as it would otherwise repeat forever.
    while (tail < end) {
        const char* next = end;
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &raw, &next);
        StatementPtr statement(raw);
        // A second statement, or text that is not even one: either way the
        // pieces did not make the one statement they were meant to.
        if (rc != SQLITE_OK || statement || next == tail) {
            throw engine::SqliteException(
                "Only one SQL statement may run here, but the text goes on after the first: '" + std::string(tail, end) +
                    "'; nothing was run",
                SQLITE_ERROR);
        }
        tail = next;
    }
}

// Gives every parameter of the statement a value, so none is left over from an earlier run of a
// kept statement. Nameless values go to nameless parameters in order, skipping named ones, and the
// count restarts for each statement of a batch. Supplied values that the statement does not
// mention are ignored.
void SqliteDataReader::Bind(sqlite3_stmt* statement) const {
    sqlite3* db = sqlite3_db_handle(statement);
    const int count = sqlite3_bind_parameter_count(statement);
    size_t nextNameless = 0;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        const SqliteParameter* found = nullptr;
        if (name == nullptr) {
            while (nextNameless < parameters_.size() && !parameters_[nextNameless].Name.empty()) ++nextNameless;
            if (nextNameless < parameters_.size()) found = &parameters_[nextNameless++];
        } else {
            for (const auto& p : parameters_) {
                // There is no break, so when two supplied names match, the later one wins.
                if (!p.Name.empty() && ParameterMatches(p.Name, name)) found = &p;
            }
        }
        if (!found) {
            throw engine::SqliteException(std::string("No value given for parameter ") + (name ? name : "?" + std::to_string(i)),
                                          SQLITE_RANGE);
        }
        BindValue(db, statement, i, found->Value);
    }
}

bool SqliteDataReader::Read() {
    RequireOpen("Read");
    if (!statement_ || exhausted_) {
        onRow_ = false;
        return false;
    }
    // Stepping here would lose the first row, which running the statement already fetched.
    if (firstRowPending_) {
        firstRowPending_ = false;
        onRow_ = true;
        return true;
    }
    int rc = sqlite3_step(statement_.get());
    onRow_ = rc == SQLITE_ROW;
    if (onRow_) return true;
    // Stepping a finished statement again would rerun it, so stop here for good.
    exhausted_ = true;
    if (rc != SQLITE_DONE) ThrowSqliteError(connection_->NativeHandle(), rc);
    return false;
}

bool SqliteDataReader::NextResult() {
    RequireOpen("NextResult");
    return Advance();
}

int SqliteDataReader::FieldCount() const {
    RequireOpen("FieldCount");
    return statement_ ? sqlite3_column_count(statement_.get()) : 0;
}

std::string SqliteDataReader::GetName(int ordinal) const {
    const char* name = sqlite3_column_name(RequireColumn("GetName", ordinal), ordinal);
    return name ? name : "";
}

// An exact match anywhere beats an earlier one that differs in case: with columns "ID" and "id",
// "id" gives 1 while "Id" gives 0. Among equal names the leftmost is returned.
int SqliteDataReader::GetOrdinal(std::string_view name) const {
    RequireOpen("GetOrdinal");
    const int count = FieldCount();
    for (int i = 0; i < count; ++i) {
        if (const char* n = sqlite3_column_name(statement_.get(), i); n && name == n) return i;
    }
    for (int i = 0; i < count; ++i) {
        if (const char* n = sqlite3_column_name(statement_.get(), i); n && EqualsIgnoreCase(name, n)) return i;
    }
    throw engine::ArgumentOutOfRangeException("No column named '" + std::string(name) + "'");
}

SqliteValue SqliteDataReader::GetValue(int ordinal) const {
    sqlite3_stmt* s = RequireRow("GetValue", ordinal);
    switch (sqlite3_column_type(s, ordinal)) {
        case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(s, ordinal));
        case SQLITE_FLOAT: return sqlite3_column_double(s, ordinal);
        case SQLITE_TEXT: {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, ordinal));
            // The byte count is asked for after the text, since fetching the text may convert the
            // value and change its length.
            return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, ordinal)));
        }
        case SQLITE_BLOB: {
            auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, ordinal));
            // SQLite returns a null pointer for a zero-length blob; the range is then empty and so
            // is the result.
            return SqliteBlob(bytes, bytes + sqlite3_column_bytes(s, ordinal));
        }
        default: return std::monostate{};
    }
}

std::string SqliteDataReader::GetString(int ordinal) const {
    sqlite3_stmt* s = RequireValue("GetString", ordinal);
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, ordinal));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, ordinal)));
}

std::int32_t SqliteDataReader::GetInt32(int ordinal) const {
    const std::int64_t v = GetInt64(ordinal);
    // The check is made on the 64-bit value, before narrowing: 3000000000 throws instead of
    // wrapping to a negative number.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        throw engine::InvalidCastException("The value " + std::to_string(v) + " at ordinal " + std::to_string(ordinal) +
                                           " does not fit in a 32-bit integer");
    }
    return static_cast<std::int32_t>(v);
}

std::int64_t SqliteDataReader::GetInt64(int ordinal) const {
    sqlite3_stmt* s = RequireValue("GetInt64", ordinal);
    // SQLite converts other types instead of failing: a real 3.7 reads as 3, and text without a
    // leading number as 0.
    return sqlite3_column_int64(s, ordinal);
}

double SqliteDataReader::GetDouble(int ordinal) const {
    sqlite3_stmt* s = RequireValue("GetDouble", ordinal);
    return sqlite3_column_double(s, ordinal);
}

bool SqliteDataReader::GetBoolean(int ordinal) const {
    sqlite3_stmt* s = RequireValue("GetBoolean", ordinal);
    // A real is tested as a real because reading it as an integer would truncate 0.5 to 0 and give
    // false.
    return sqlite3_column_type(s, ordinal) == SQLITE_FLOAT ? sqlite3_column_double(s, ordinal) != 0.0
                                                            : sqlite3_column_int64(s, ordinal) != 0;
}

bool SqliteDataReader::IsDBNull(int ordinal) const {
    return sqlite3_column_type(RequireRow("IsDBNull", ordinal), ordinal) == SQLITE_NULL;
}

bool SqliteDataReader::HasRows() const {
    RequireOpen("HasRows");
    return hasRows_;
}

void SqliteDataReader::Close() {
    if (closed_) return;
    // Set before the remaining statements run, so a second Close does nothing even if this one
    // throws.
    closed_ = true;
    try {
        // Skips unread rows and runs what is left: closing after the first query of "SELECT 1;
        // DELETE FROM t" still performs the delete.
        while (Advance()) {
        }
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

void SqliteDataReader::Release() noexcept {
    closed_ = true;
    onRow_ = firstRowPending_ = false;
    exhausted_ = true;
    // Before ForgetText, because the statement is handed back under text_.
    DropStatement();
    ForgetText();
}

void SqliteDataReader::RequireOpen(const char* member) const {
    if (closed_) throw engine::InvalidOperationException(std::string("Invalid attempt to call ") + member + " when the reader is closed");
}

sqlite3_stmt* SqliteDataReader::RequireColumn(const char* member, int ordinal) const {
    RequireOpen(member);
    // Without a current statement the count is 0, so every ordinal is rejected.
    const int count = statement_ ? sqlite3_column_count(statement_.get()) : 0;
    if (ordinal < 0 || ordinal >= count) {
        throw engine::ArgumentOutOfRangeException(std::string(member) + ": ordinal " + std::to_string(ordinal) +
                                                  " is out of range (the reader has " + std::to_string(count) + " columns)");
    }
    return statement_.get();
}

sqlite3_stmt* SqliteDataReader::RequireRow(const char* member, int ordinal) const {
    RequireOpen(member);
    // Tested before the ordinal, so a getter called too early reports the missing row and not a
    // bad column.
    if (!onRow_) throw engine::InvalidOperationException(std::string(member) + ": there is no current row (call Read first)");
    return RequireColumn(member, ordinal);
}

sqlite3_stmt* SqliteDataReader::RequireValue(const char* member, int ordinal) const {
    sqlite3_stmt* s = RequireRow(member, ordinal);
    // The type is read before any getter converts the value, as SQLite leaves it undefined after a
    // conversion.
    if (sqlite3_column_type(s, ordinal) == SQLITE_NULL) {
        throw engine::InvalidCastException(std::string(member) + ": the value at ordinal " + std::to_string(ordinal) +
                                           " is NULL (check IsDBNull first)");
    }
    return s;
}

}  // namespace storage
