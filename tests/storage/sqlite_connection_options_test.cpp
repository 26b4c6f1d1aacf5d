// Connection strings: which keys are read, how values are written, and what
// each honoured key does to a real connection.
#include "storage/sqlite_connection_options.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/exceptions.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage_test_support.hpp"

namespace {

using storage::SqliteConnection;
using storage::SqliteConnectionOptions;
using storage::SqliteJournalMode;
using storage::testing::ExpectSqliteError;
using storage::testing::RawDb;
using ferlow_test::TempDir;

TEST(SqliteConnectionOptions, ParsesKeysCaseAndSpaceInsensitively) {
    // Keys may differ in case and inner spaces (ReadOnly, BUSY TIMEOUT), and yes and 1 both count
    // as true. Blanks around a key or value are dropped, while the one inside /tmp/a b.db stays.
    // The closing semicolon does not start another entry.
    auto o = SqliteConnectionOptions::Parse(
        "  data source = /tmp/a b.db ; ReadOnly=yes;BUSY TIMEOUT=250;Foreign Keys=False;journal mode=wal;FailIfMissing=1;");
    EXPECT_EQ(o.DataSource, "/tmp/a b.db");
    EXPECT_TRUE(o.ReadOnly);
    EXPECT_TRUE(o.FailIfMissing);
    EXPECT_EQ(o.BusyTimeout, 250);
    EXPECT_EQ(o.ForeignKeys, false);
    EXPECT_EQ(o.JournalMode, SqliteJournalMode::Wal);

    auto defaults = SqliteConnectionOptions::Parse("Data Source=:memory:");
    EXPECT_FALSE(defaults.ReadOnly);
    EXPECT_FALSE(defaults.FailIfMissing);
    EXPECT_EQ(defaults.BusyTimeout, 0);
    // Kept apart from False: when the key is not given, the option holds no value at all.
    EXPECT_FALSE(defaults.ForeignKeys.has_value());
    EXPECT_EQ(defaults.JournalMode, SqliteJournalMode::Default);
}

TEST(SqliteConnectionOptions, QuotedValuesMayHoldSemicolonsAndQuotes) {
    EXPECT_EQ(SqliteConnectionOptions::Parse("Data Source=\"a;b.db\"").DataSource, "a;b.db");
    // A doubled quote inside quotes of the same kind stands for one, so 'it''s.db' gives it's.db.
    EXPECT_EQ(SqliteConnectionOptions::Parse("Data Source='it''s.db' ;Read Only=False").DataSource, "it's.db");
    // A repeated key is no error; the later value wins.
    EXPECT_EQ(SqliteConnectionOptions::Parse("Data Source=x.db;Data Source=y.db").DataSource, "y.db");
}

TEST(SqliteConnectionOptions, MalformedStringsAreRejectedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "'Data Source' is missing or empty"},
        {"Read Only=True", "'Data Source' is missing or empty"},
        {"Data Source=", "'Data Source' is missing or empty"},
        {"Data Source=a.db;Pooling=True", "keyword not supported: 'Pooling'"},
        {"Data Source=a.db;Read Only=maybe", "'Read Only' must be True or False, not 'maybe'"},
        {"Data Source=a.db;Busy Timeout=-5", "'Busy Timeout' must be a whole number of milliseconds, not '-5'"},
        {"Data Source=a.db;Busy Timeout=1s", "not '1s'"},
        {"Data Source=a.db;Journal Mode=fast", "must be one of Delete, Truncate, Persist, Memory, WAL, Off, not 'fast'"},
        {"Data Source='a.db", "has no closing quote"},
        {"Data Source='a.db' x", "text after the quoted value"},
        {"Data Source=a.db;Read Only", "'Read Only' has no '='"},
        {"=a.db", "has no key"},
    };
    // The reason is searched for inside the message, since several entries give just its telling
    // part.
    for (const auto& [text, reason] : cases) {
        try {
            SqliteConnectionOptions::Parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const engine::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << text << " -> " << e.what();
        }
    }
}

// The first column of the first row of a query on an open connection.
std::string Scalar(const std::shared_ptr<SqliteConnection>& c, const std::string& sql) {
    auto command = c->CreateCommand();
    command->SetCommandText(sql);
    auto reader = command->ExecuteReader();
    return reader->Read() ? reader->GetString(0) : "";
}

TEST(SqliteConnectionKeys, ForeignKeysAndJournalModeAreApplied) {
    TempDir dir;
    auto c = SqliteConnection::Create("Data Source=" + (dir / "k.db").string() + ";Foreign Keys=True;Journal Mode=WAL");
    c->Open();
    EXPECT_EQ(Scalar(c, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(Scalar(c, "PRAGMA journal_mode"), "wal");
    auto command = c->CreateCommand();
    // The failing insert shows that the key took effect on the connection: q.p = 7 refers to an id
    // that table p, just created and still empty, does not have. With enforcement off, SQLite
    // would accept the row.
    command->SetCommandText("CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE q(p INTEGER REFERENCES p(id)); INSERT INTO q VALUES (7)");
    ExpectSqliteError([&] { command->ExecuteNonQuery(); }, SQLITE_CONSTRAINT, "FOREIGN KEY constraint failed");
}

TEST(SqliteConnectionKeys, FailIfMissingAndReadOnlyDoNotCreateTheFile) {
    TempDir dir;
    // Opening a path that does not exist normally creates the database, as other tests here rely
    // on. Either key alone must turn that into an error.
    for (const char* key : {";FailIfMissing=True", ";Read Only=True"}) {
        auto c = SqliteConnection::Create("Data Source=" + (dir / "absent.db").string() + key);
        SCOPED_TRACE(key);
        ExpectSqliteError([&] { c->Open(); }, SQLITE_CANTOPEN, "unable to open database file");
        EXPECT_FALSE(c->IsOpen());
        EXPECT_FALSE(std::filesystem::exists((dir / "absent.db").string())) << key;
    }
}

TEST(SqliteConnectionKeys, BusyTimeoutWaitsForALockToGo) {
    TempDir dir;
    const auto path = (dir / "busy.db").string();
    RawDb holder(path);
    // The exclusive transaction keeps the other connection from writing until COMMIT.
    holder.Exec("CREATE TABLE t(x); BEGIN EXCLUSIVE;");
    auto waiting = SqliteConnection::Create("Data Source=" + path + ";Busy Timeout=20000");
    // Opening must not need the lock, since the thread that frees it has not started yet.
    waiting->Open();
    auto command = waiting->CreateCommand();
    command->SetCommandText("INSERT INTO t VALUES (1)");
    // The holder lets go shortly; the waiting connection must get in then
    // rather than fail at once as it does without the key.
    std::thread release([&] {
        // 50 ms against a limit of 20000 ms leaves ample room on a slow machine, and a test that
        // passes does not wait the limit out.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.Exec("COMMIT");
    });
    EXPECT_EQ(command->ExecuteNonQuery(), 1);
    // Joined before the thread object goes out of scope, because destroying a joinable std::thread
    // ends the program. The thread also uses holder by reference, so holder must still be alive.
    release.join();
    EXPECT_EQ(RawDb(path).Rows("SELECT x FROM t"), std::vector<std::string>{"1"});
}

}  // namespace
