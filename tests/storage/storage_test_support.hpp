#pragma once
// Shared pieces of the storage tests: a capture of the statements SQLite
// actually runs, a capture of the engine log, and a plain SQLite connection
// that sets up and checks files independently of the code under test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "support/temp_dir.hpp"

namespace storage::testing {

// Runs `op`, which must raise a SqliteException with this code and message.
template <typename Op>
void ExpectSqliteError(Op&& op, int code, const std::string& message) {
    try {
        op();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const engine::SqliteException& e) {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Every statement text SQLite starts running on a connection, as SQLite saw it.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* db) : db_(db) {
        if (!db_) throw std::runtime_error("StatementTrace needs an open connection");
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementTrace::OnTrace, this);
    }
    ~StatementTrace() {
        if (db_) sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }
    // The connection may close under the trace (CloseConnection); the handle
    // is gone then, so the trace must not touch it.
    void Forget() { db_ = nullptr; }
    const std::vector<std::string>& Texts() const { return texts_; }
    void Clear() { texts_.clear(); }

private:
    static int OnTrace(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<StatementTrace*>(self)->texts_.emplace_back(sql ? sql : "");
        return 0;
    }
    sqlite3* db_;
    std::vector<std::string> texts_;
};

struct LogLine {
    engine::LogType Type;
    std::string Text;
};

class LogCapture {
public:
    LogCapture() {
        engine::MainThread::Bind();
        handle_ = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            lines_.push_back({type, text});
        });
    }
    ~LogCapture() { engine::Debug::RemoveListener(handle_); }
    const std::vector<LogLine>& Lines() const { return lines_; }

private:
    int handle_;
    std::vector<LogLine> lines_;
};

// A connection opened with SQLite's C API alone, to set up and inspect files.
class RawDb {
public:
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("RawDb: " + message);
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Returns SQLite's result code; throws on anything but OK when asked to.
    int Exec(const std::string& sql, bool mustSucceed = true) {
        char* message = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        std::string text = message ? message : "";
        sqlite3_free(message);
        if (mustSucceed && rc != SQLITE_OK) throw std::runtime_error("RawDb: " + sql + ": " + text);
        return rc;
    }
    // Every row of a query, its columns joined by '|' (NULL as "NULL").
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            throw std::runtime_error("RawDb: " + sql + ": " + sqlite3_errmsg(db_));
        }
        std::vector<std::string> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i) row += "|";
                auto* text = sqlite3_column_text(s, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        return rows;
    }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace storage::testing
