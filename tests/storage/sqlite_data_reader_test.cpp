// The command and its forward-only reader: values and their conversions,
// batches of statements, parameters, and a reader's life after its end.
#include "storage/sqlite_data_reader.hpp"

#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage_test_support.hpp"

namespace {

using storage::SqliteBlob;
using storage::SqliteConnection;
using storage::SqliteDataReader;
using storage::SqliteValue;
using storage::testing::ExpectSqliteError;
using storage::testing::RawDb;
using ferlow_test::TempDir;
using Strings = std::vector<std::string>;

class SqliteReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = SqliteConnection::Create("Data Source=" + path);
        connection->Open();
        // The first row has ordinary values. The second has an integer beyond 32 bits, and empty
        // text and an empty blob, which must stay distinct from the NULL in column n. The reader
        // is closed at once so that it holds nothing open when a test begins.
        Run("CREATE TABLE v(i INTEGER, r REAL, t TEXT, b BLOB, n);"
            "INSERT INTO v VALUES (42, 2.5, 'hi', x'00ff', NULL), (5000000000, -1.0, '', x'', NULL);")
            ->Close();
    }
    // Runs sql through a command of its own and returns the reader. The command variable goes out
    // of scope here while the reader lives on, so the caller has just the reader to look after.
    std::shared_ptr<SqliteDataReader> Run(const std::string& sql, std::vector<storage::SqliteParameter> parameters = {}) {
        auto command = connection->CreateCommand();
        command->SetCommandText(sql);
        for (auto& p : parameters) command->AddParameter(p.Name, p.Value);
        return command->ExecuteReader();
    }
    // Reads to the end of the current result set and stops there; moving on is left to NextResult.
    // NULL is asked for first because GetString raises on it.
    Strings Column0(const std::shared_ptr<SqliteDataReader>& reader) {
        Strings out;
        while (reader->Read()) out.push_back(reader->IsDBNull(0) ? "NULL" : reader->GetString(0));
        return out;
    }

    // The order of these members matters: path is built from dir, and destruction runs in reverse,
    // so the connection is let go before the folder.
    TempDir dir;
    std::string path = (dir / "r.db").string();
    std::shared_ptr<SqliteConnection> connection;
};

TEST_F(SqliteReaderTest, RowsComeWithTheirNamesTypesAndValues) {
    auto reader = Run("SELECT i, r, t, b, n AS Missing FROM v ORDER BY rowid");
    EXPECT_TRUE(reader->HasRows());
    ASSERT_EQ(reader->FieldCount(), 5);
    EXPECT_EQ(reader->GetName(4), "Missing");
    EXPECT_EQ(reader->GetOrdinal("Missing"), 4);
    EXPECT_EQ(reader->GetOrdinal("MISSING"), 4);
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetValue(0), SqliteValue(std::int64_t{42}));
    EXPECT_EQ(reader->GetValue(1), SqliteValue(2.5));
    EXPECT_EQ(reader->GetValue(2), SqliteValue(std::string("hi")));
    EXPECT_EQ(reader->GetValue(3), SqliteValue(SqliteBlob{0x00, 0xff}));
    EXPECT_EQ(reader->GetValue(4), SqliteValue(std::monostate{}));
    EXPECT_EQ(reader->GetInt32(0), 42);
    EXPECT_EQ(reader->GetDouble(0), 42.0);
    EXPECT_EQ(reader->GetString(0), "42");
    // A real can be read as an integer without an error: 2.5 gives 2. As a boolean it is true,
    // being other than zero.
    EXPECT_EQ(reader->GetInt32(1), 2);
    EXPECT_TRUE(reader->GetBoolean(1));
    EXPECT_TRUE(reader->IsDBNull(4));
    EXPECT_FALSE(reader->IsDBNull(2));
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt64(0), 5000000000);
    EXPECT_EQ(reader->GetString(2), "");
    EXPECT_EQ(reader->GetValue(3), SqliteValue(SqliteBlob{}));
    EXPECT_FALSE(reader->Read());
    // SQLite itself would start the statement over when stepped after its end, so the reader has
    // to remember that it has finished.
    EXPECT_FALSE(reader->Read()) << "a finished statement is not run again";
}

TEST_F(SqliteReaderTest, MisuseRaisesTheMatchingErrorKind) {
    auto reader = Run("SELECT i, n FROM v ORDER BY rowid");
    EXPECT_THROW(reader->GetValue(0), engine::InvalidOperationException) << "before the first Read";
    ASSERT_TRUE(reader->Read());
    EXPECT_THROW(reader->GetValue(2), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(reader->GetName(-1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(reader->GetOrdinal("missing"), engine::ArgumentOutOfRangeException);
    // The unary plus turns each lambda into a plain function pointer. Without it the five lambdas
    // would have five different types and the type of the braced list could not be deduced.
    for (auto get : {+[](SqliteDataReader& r) { r.GetString(1); }, +[](SqliteDataReader& r) { r.GetInt32(1); },
                     +[](SqliteDataReader& r) { r.GetInt64(1); }, +[](SqliteDataReader& r) { r.GetDouble(1); },
                     +[](SqliteDataReader& r) { r.GetBoolean(1); }}) {
        EXPECT_THROW(get(*reader), engine::InvalidCastException) << "a typed getter on NULL";
    }
    ASSERT_TRUE(reader->Read());
    // The largest 32-bit integer is 2147483647; a value beyond it raises instead of being cut to
    // its low bits.
    EXPECT_THROW(reader->GetInt32(0), engine::InvalidCastException) << "5000000000 does not fit";
    ASSERT_FALSE(reader->Read());
    EXPECT_THROW(reader->GetValue(0), engine::InvalidOperationException) << "after the last row";
}

TEST_F(SqliteReaderTest, StatementsRunWhenExecutedAndCountTheirChanges) {
    auto insert = Run("INSERT INTO v(i) VALUES (1), (2), (3)");
    // Another connection already counts 2 + 3 = 5 rows, so the insert ran and was committed inside
    // ExecuteReader.
    EXPECT_EQ(RawDb(path).Rows("SELECT count(*) FROM v"), Strings{"5"}) << "on disk before any Read";
    EXPECT_EQ(insert->RecordsAffected(), 3);
    EXPECT_EQ(insert->FieldCount(), 0);
    EXPECT_FALSE(insert->HasRows());
    EXPECT_FALSE(insert->Read());
    // The rows just inserted with i of 1, 2 and 3 match; 42 and 5000000000 do not.
    EXPECT_EQ(Run("UPDATE v SET t = 'x' WHERE i < 10")->RecordsAffected(), 3);
    EXPECT_EQ(Run("SELECT * FROM v")->RecordsAffected(), -1);
    auto empty = Run("SELECT i FROM v WHERE 0");
    EXPECT_FALSE(empty->HasRows());
    // Columns come from the statement and not from its rows, so a query without rows still has
    // them.
    EXPECT_EQ(empty->FieldCount(), 1);
    EXPECT_EQ(empty->GetName(0), "i");
}

TEST_F(SqliteReaderTest, ABatchRunsInOrderAroundItsResultSets) {
    auto reader = Run(
        "CREATE TABLE a(x); INSERT INTO a VALUES (1), (2);\n"
        "SELECT x FROM a ORDER BY x; -- first result\n"
        "INSERT INTO a VALUES (3); SELECT count(*) FROM a; DELETE FROM a WHERE x = 1;  ");
    // ExecuteReader has run the CREATE and the two-row INSERT and halted at the first SELECT.
    // NextResult then runs the INSERT of 3 and halts at the count.
    EXPECT_EQ(reader->RecordsAffected(), 2);
    EXPECT_EQ(Column0(reader), (Strings{"1", "2"}));
    ASSERT_TRUE(reader->NextResult());
    EXPECT_EQ(Column0(reader), Strings{"3"}) << "the insert between ran first";
    reader->Close();
    // 2 from the first INSERT, 1 from the second and 1 from the DELETE; the CREATE and the SELECTs
    // add nothing.
    EXPECT_EQ(reader->RecordsAffected(), 4);
    EXPECT_EQ(RawDb(path).Rows("SELECT x FROM a ORDER BY x"), (Strings{"2", "3"})) << "Close ran the trailing delete";
}

TEST_F(SqliteReaderTest, AFailingStatementStopsTheBatch) {
    // The INSERT cannot be compiled until the CREATE has run, so statements are compiled one at a
    // time and the unknown table comes to light when its turn is reached. Nothing is rolled back:
    // row 1 stays, and the INSERT of 2 is not reached.
    ExpectSqliteError(
        [&] { Run("CREATE TABLE a(x); INSERT INTO a VALUES (1); SELECT * FROM nowhere; INSERT INTO a VALUES (2)"); },
        SQLITE_ERROR, "no such table: nowhere");
    EXPECT_EQ(RawDb(path).Rows("SELECT x FROM a"), Strings{"1"});
}

TEST_F(SqliteReaderTest, ParametersBindByNameOrPositionAndStayData) {
    const std::string hostile = "x'); DROP TABLE v; --";
    // A name fits with or without its marker: @a is given in full, b finds :b and d finds @d.
    // Unnamed entries fill the question marks in their own order, whatever named ones stand
    // between them: p1 goes to the first and NULL to the second.
    auto reader = Run("SELECT @a, :b, $c, ?, ?, d FROM (SELECT @d AS d)",
                      {{"@a", std::int64_t{1}}, {"b", 2.5}, {"", std::string("p1")}, {"$c", hostile}, {"", SqliteValue{}},
                       {"d", SqliteBlob{1, 2}}});
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt64(0), 1);
    EXPECT_EQ(reader->GetDouble(1), 2.5);
    EXPECT_EQ(reader->GetString(2), hostile);
    EXPECT_EQ(reader->GetString(3), "p1");
    EXPECT_TRUE(reader->IsDBNull(4));
    EXPECT_EQ(reader->GetValue(5), SqliteValue(SqliteBlob{1, 2}));
    try {
        // SQLite would read an unbound parameter as NULL; here it raises, so a misspelt name
        // cannot pass unnoticed.
        Run("SELECT @missing");
        ADD_FAILURE() << "an unbound parameter was accepted";
    } catch (const engine::SqliteException& e) {
        EXPECT_STREQ(e.what(), "No value given for parameter @missing");
    }
}

TEST_F(SqliteReaderTest, AClosedReaderRefusesEveryMemberButCloseAndItsCounts) {
    auto reader = Run("SELECT i FROM v");
    ASSERT_TRUE(reader->Read());
    reader->Close();
    EXPECT_TRUE(reader->IsClosed());
    EXPECT_NO_THROW(reader->Close());
    EXPECT_EQ(reader->RecordsAffected(), -1);
    // Each name stands beside its call because the message must name the very member used, as in
    // "call Read when the reader is closed".
    const std::pair<const char*, void (*)(SqliteDataReader&)> members[] = {
        {"Read", [](SqliteDataReader& r) { r.Read(); }},
        {"NextResult", [](SqliteDataReader& r) { r.NextResult(); }},
        {"FieldCount", [](SqliteDataReader& r) { r.FieldCount(); }},
        {"GetName", [](SqliteDataReader& r) { r.GetName(0); }},
        {"GetOrdinal", [](SqliteDataReader& r) { r.GetOrdinal("i"); }},
        {"GetValue", [](SqliteDataReader& r) { r.GetValue(0); }},
        {"GetString", [](SqliteDataReader& r) { r.GetString(0); }},
        {"IsDBNull", [](SqliteDataReader& r) { r.IsDBNull(0); }},
        {"HasRows", [](SqliteDataReader& r) { r.HasRows(); }},
    };
    for (const auto& [name, call] : members) {
        try {
            call(*reader);
            ADD_FAILURE() << name << " worked on a closed reader";
        } catch (const engine::InvalidOperationException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("call ") + name + " when the reader is closed"), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(SqliteReaderTest, ClosingTheConnectionClosesItsReadersAndFreesTheFile) {
    auto first = Run("SELECT i FROM v");
    // second still has its DELETE waiting. Its own Close would run that, as the batch test shows,
    // but closing the connection must drop it.
    auto second = Run("SELECT t FROM v; DELETE FROM v");
    ASSERT_TRUE(first->Read());
    ASSERT_TRUE(second->Read());
    connection->Close();
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(first->IsClosed());
    EXPECT_TRUE(second->IsClosed());
    EXPECT_THROW(first->GetValue(0), engine::InvalidOperationException);
    EXPECT_NO_THROW(second->Close());
    RawDb after(path);
    EXPECT_EQ(after.Rows("SELECT count(*) FROM v"), Strings{"2"}) << "statements not yet run stay unrun";
    // An exclusive lock is granted when no other connection holds a lock on the file, so a
    // leftover statement would show up as another result code.
    EXPECT_EQ(after.Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_OK);
    ExpectSqliteError([&] { Run("SELECT 1"); }, SQLITE_MISUSE, "The connection is not open");
    connection->Open();
    EXPECT_EQ(Column0(Run("SELECT count(*) FROM v")), Strings{"2"});
}

// A query run again with the same text reuses its prepared statement: each
// run still sees the data and the schema as they are then, a reader that was
// let go holds no lock, and two open readers of one text stay apart.
TEST_F(SqliteReaderTest, AQueryRunAgainSeesTheDatabaseAsItIsThen) {
    const std::string query = "SELECT * FROM v";
    // Both passes leave rows unread: the first ends with Close, the second with the last shared
    // pointer going away.
    for (bool closeFirst : {true, false}) {
        auto reader = Run(query);
        ASSERT_TRUE(reader->Read());
        if (closeFirst) reader->Close();
        // Let go without Close, mid-rows: the statement still goes back reset.
    }
    // No read lock is left behind: another connection may write at once.
    RawDb other(path);
    EXPECT_EQ(other.Exec("INSERT INTO v VALUES (7, 0, 'new', NULL, NULL)", false), SQLITE_OK);
    EXPECT_EQ(Column0(Run(query)), (Strings{"42", "5000000000", "7"}));

    other.Exec("ALTER TABLE v ADD COLUMN extra INTEGER DEFAULT 9");
    // The star has to be worked out anew, since the column list from before the ALTER had five
    // entries. Rows older than the column read its default, 9.
    auto widened = Run(query);
    EXPECT_EQ(widened->FieldCount(), 6);
    ASSERT_TRUE(widened->Read());
    EXPECT_EQ(widened->GetInt32(5), 9);

    auto second = Run(query);  // the first is still open on its row
    ASSERT_TRUE(second->Read());
    ASSERT_TRUE(second->Read());
    // second has moved on two rows while widened stays on its first, so the two cannot be sharing
    // one statement.
    EXPECT_EQ(widened->GetInt64(0), 42);
    EXPECT_EQ(second->GetInt64(0), 5000000000);
    widened->Close();
    second->Close();
    EXPECT_EQ(Column0(Run(query)), (Strings{"42", "5000000000", "7"}));
}

TEST_F(SqliteReaderTest, CancelDropsTheStatementsNotYetRun) {
    auto command = connection->CreateCommand();
    command->SetCommandText("SELECT i FROM v; DELETE FROM v");
    auto reader = command->ExecuteReader();
    ASSERT_TRUE(reader->Read());
    // Cancel differs from Close here: the reader's Close would have run the waiting DELETE and
    // left no rows.
    command->Cancel();
    EXPECT_TRUE(reader->IsClosed());
    EXPECT_EQ(RawDb(path).Rows("SELECT count(*) FROM v"), Strings{"2"});
}

}  // namespace
