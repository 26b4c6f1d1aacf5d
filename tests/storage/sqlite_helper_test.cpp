// SQLiteHelper on real database files: the statement texts SQLite runs, the
// argument checks, and what each operation does to the data.
#include "storage/sqlite_helper.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/exceptions.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage_test_support.hpp"

namespace {

using Script::Utility::SQLiteHelper;
using storage::testing::ExpectSqliteError;
using storage::testing::LogCapture;
using storage::testing::RawDb;
using storage::testing::StatementTrace;
using ferlow_test::TempDir;
using Strings = SQLiteHelper::Strings;

// Each test gets a fresh database with four players, one helper on it and a trace of the
// statements SQLite runs for that helper. Rows and Players read through a connection of their own,
// so they see what has reached the file and leave no entry in the trace.
class SQLiteHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        RawDb setup(path);
        setup.Exec(
            "CREATE TABLE player(id INTEGER PRIMARY KEY, name TEXT, score INTEGER);"
            "INSERT INTO player VALUES (1, 'ann', 10), (2, 'bob', 60), (3, 'cid', 40), (4, 'dee', 90);");
        helper = std::make_unique<SQLiteHelper>("Data Source=" + path);
        // The constructor logs a failure to open instead of raising, so this has to be checked
        // before NativeHandle is asked of the connection.
        ASSERT_TRUE(helper->Connection() && helper->Connection()->IsOpen());
        trace = std::make_unique<StatementTrace>(helper->Connection()->NativeHandle());
    }
    // TearDown also runs after a failed ASSERT in SetUp, when trace is still null. The trace hangs
    // on the native handle of the helper's connection, so it is let go first, while that handle
    // exists.
    void TearDown() override {
        if (trace) trace->Forget();
        trace.reset();
        helper.reset();
    }
    // Rows as another connection sees them on disk.
    std::vector<std::string> Rows(const std::string& sql) { return RawDb(path).Rows(sql); }
    // Each row comes back as its columns joined by bars, for example 1|ann|10.
    std::vector<std::string> Players() { return Rows("SELECT id, name, score FROM player ORDER BY id"); }

    TempDir dir;
    std::string path = (dir / "game.db").string();
    std::unique_ptr<SQLiteHelper> helper;
    std::unique_ptr<StatementTrace> trace;
};

struct TextCase {
    const char* name;
    std::function<void(SQLiteHelper&)> run;
    std::vector<std::string> expected;  // every statement SQLite ran, in order
};

TEST_F(SQLiteHelperTest, EachOperationRunsExactlyItsStatementText) {
    // Texts are compared whole, so blanks count: ReadTable ends in a blank with two conditions but
    // not with one. InsertValues runs a SELECT first because it takes the column count from a
    // query on the table. TableExist shows @tableName and not player, since a bound value is not
    // written into the text. The cases share one database and change its rows as they go, but the
    // expected texts follow from the arguments alone.
    const TextCase cases[] = {
        {"ReadFullTable", [](SQLiteHelper& h) { h.ReadFullTable("player"); }, {"SELECT * FROM player"}},
        {"InsertValues",
         [](SQLiteHelper& h) { h.InsertValues("player", {"5", "'eve'", "70"}); },
         {"SELECT * FROM player", "INSERT INTO player VALUES (5, 'eve', 70 )"}},
        {"UpdateValues",
         [](SQLiteHelper& h) { h.UpdateValues("player", {"name", "score"}, {"'zed'", "11"}, "id", "=", "1"); },
         {"UPDATE player SET name='zed', score=11 WHERE id=1"}},
        {"DeleteValuesAND one condition",
         [](SQLiteHelper& h) { h.DeleteValuesAND("player", {"id"}, {"="}, {"1"}); },
         {"DELETE FROM player WHERE id=1"}},
        {"DeleteValuesAND three conditions",
         [](SQLiteHelper& h) { h.DeleteValuesAND("player", {"id", "score", "name"}, {">", "<", "<>"}, {"1", "50", "'x'"}); },
         {"DELETE FROM player WHERE id>1 AND score<50 AND name<>'x'"}},
        {"DeleteValuesOR",
         [](SQLiteHelper& h) { h.DeleteValuesOR("player", {"id", "score"}, {"=", ">"}, {"1", "80"}); },
         {"DELETE FROM player WHERE id=1 OR score>80"}},
        {"CreateTable",
         [](SQLiteHelper& h) { h.CreateTable("item", {"id", "label"}, {"INTEGER", "TEXT"}); },
         {"CREATE TABLE item( id INTEGER, label TEXT  ) "}},
        {"ReadTable one condition",
         [](SQLiteHelper& h) { h.ReadTable("player", {"id", "name"}, {"score"}, {">"}, {"5"}); },
         {"SELECT id, name FROM player WHERE score > 5"}},
        {"ReadTable two conditions",
         [](SQLiteHelper& h) { h.ReadTable("player", {"id", "name"}, {"score", "name"}, {">", "="}, {"5", "'ann'"}); },
         {"SELECT id, name FROM player WHERE score > 5 AND name = 'ann' "}},
        {"ReadTableLastItem",
         [](SQLiteHelper& h) { h.ReadTableLastItem("player", {"id", "name"}, "score"); },
         {"SELECT id, name FROM player ORDER BY score desc limit 0,1"}},
        {"TableExist",
         [](SQLiteHelper& h) { h.TableExist("player"); },
         {"SELECT count(*) FROM sqlite_master WHERE type='table' AND name=@tableName"}},
        {"ExecuteQuery", [](SQLiteHelper& h) { h.ExecuteQuery("select  1 ;"); }, {"select  1 ;"}},
    };
    for (const auto& c : cases) {
        // Drops what earlier cases recorded, so that the list holds this call alone.
        trace->Clear();
        c.run(*helper);
        EXPECT_EQ(trace->Texts(), c.expected) << c.name;
    }
}

TEST_F(SQLiteHelperTest, InsertValuesWithWrongCountRaisesAndInsertsNothing) {
    // player has three columns: two values are too few, an empty list counts as 0, and four are
    // too many.
    for (const Strings& values : {Strings{"5", "'eve'"}, Strings{}, Strings{"5", "'eve'", "1", "2"}}) {
        trace->Clear();
        try {
            helper->InsertValues("player", values);
            ADD_FAILURE() << "no error for " << values.size() << " values";
        } catch (const engine::SqliteException& e) {
            EXPECT_STREQ(e.what(), "values.Length!=fieldCount");
        }
        EXPECT_EQ(trace->Texts(), Strings{"SELECT * FROM player"}) << "only the column count query runs";
    }
    EXPECT_EQ(Players().size(), 4u);
}

TEST_F(SQLiteHelperTest, InsertValuesTakesQuotedStringsAsTheScriptWroteThem) {
    // Values are pasted into the statement as SQL, so the caller writes the quotes. 'O''Brien' is
    // a literal with a doubled quote and is stored as O'Brien, while upper('low') and 3 * 4 are
    // worked out by SQLite to LOW and 12.
    helper->InsertValues("player", {"5", "'O''Brien'", "7"});
    helper->InsertValues("player", {"6", "upper('low')", "3 * 4"});
    EXPECT_EQ(Rows("SELECT name, score FROM player WHERE id >= 5 ORDER BY id"),
              (Strings{"O'Brien|7", "LOW|12"}));
}

TEST_F(SQLiteHelperTest, LengthChecksRaiseTheirMessagesBeforeAnyStatement) {
    const std::string deleteMessage =
        "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || operations.Length!=colValues.Length";
    using Delete = SQLiteHelper::Reader (SQLiteHelper::*)(const std::string&, const Strings&, const Strings&, const Strings&);
    struct Case {
        const char* name;
        std::function<void(SQLiteHelper&)> run;
        std::string message;
    };
    std::vector<Case> cases = {
        {"update names longer", [](SQLiteHelper& h) { h.UpdateValues("player", {"name", "score"}, {"'x'"}, "id", "=", "1"); },
         "colNames.Length!=colValues.Length"},
        {"update values longer", [](SQLiteHelper& h) { h.UpdateValues("player", {"name"}, {"'x'", "2"}, "id", "=", "1"); },
         "colNames.Length!=colValues.Length"},
    };
    // The two delete methods have the same signature, so a pointer to member lets each set of
    // cases be written once.
    for (auto [label, del] : {std::pair<const char*, Delete>{"AND", &SQLiteHelper::DeleteValuesAND},
                              std::pair<const char*, Delete>{"OR", &SQLiteHelper::DeleteValuesOR}}) {
        // In each of the three calls another array is the odd one out: names with 1 entry against
        // 2 and 2, then values, then operations. del is captured by value because the lambda runs
        // after the loop variable has gone.
        cases.push_back({label, [del](SQLiteHelper& h) { (h.*del)("player", {"id"}, {"=", "="}, {"1", "2"}); }, deleteMessage});
        cases.push_back({label, [del](SQLiteHelper& h) { (h.*del)("player", {"id", "score"}, {"=", "="}, {"1"}); }, deleteMessage});
        cases.push_back({label, [del](SQLiteHelper& h) { (h.*del)("player", {"id", "score"}, {"="}, {"1", "2"}); }, deleteMessage});
    }
    for (const auto& c : cases) {
        trace->Clear();
        try {
            c.run(*helper);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const engine::SqliteException& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        // Unlike the count check of InsertValues, which needs a query first, these checks compare
        // just the arguments.
        EXPECT_TRUE(trace->Texts().empty()) << c.name;
    }
    EXPECT_EQ(Players().size(), 4u);
}

TEST_F(SQLiteHelperTest, ShortOrEmptyArraysRaiseBeforeAnyStatement) {
    // Empty delete and update arrays have equal lengths, 0 and 0, and so get past the length
    // comparison with its SqliteException. They need a refusal of their own, because a statement
    // built from them would have no condition or no assignment.
    const std::pair<const char*, std::function<void(SQLiteHelper&)>> cases[] = {
        {"CreateTable colTypes short", [](SQLiteHelper& h) { h.CreateTable("item", {"id", "label"}, {"INTEGER"}); }},
        {"CreateTable colNames empty", [](SQLiteHelper& h) { h.CreateTable("item", {}, {}); }},
        {"ReadTable operations short", [](SQLiteHelper& h) { h.ReadTable("player", {"id"}, {"id", "score"}, {"="}, {"1", "2"}); }},
        {"ReadTable colValues short", [](SQLiteHelper& h) { h.ReadTable("player", {"id"}, {"id", "score"}, {"=", "="}, {"1"}); }},
        {"ReadTable items empty", [](SQLiteHelper& h) { h.ReadTable("player", {}, {"id"}, {"="}, {"1"}); }},
        {"ReadTable colNames empty", [](SQLiteHelper& h) { h.ReadTable("player", {"id"}, {}, {}, {}); }},
        {"ReadTableLastItem items empty", [](SQLiteHelper& h) { h.ReadTableLastItem("player", {}, "id"); }},
        {"DeleteValuesAND empty", [](SQLiteHelper& h) { h.DeleteValuesAND("player", {}, {}, {}); }},
        {"DeleteValuesOR empty", [](SQLiteHelper& h) { h.DeleteValuesOR("player", {}, {}, {}); }},
        {"UpdateValues empty", [](SQLiteHelper& h) { h.UpdateValues("player", {}, {}, "id", "=", "1"); }},
    };
    for (const auto& [name, run] : cases) {
        trace->Clear();
        EXPECT_THROW(run(*helper), engine::ArgumentOutOfRangeException) << name;
        EXPECT_TRUE(trace->Texts().empty()) << name;
    }
    // The two CreateTable cases were to make item; player standing alone shows that neither did.
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type='table'"), Strings{"player"});
}

TEST_F(SQLiteHelperTest, LongerArraysHaveTheirExtraElementsIgnored) {
    // The names set the count. The one name takes INTEGER, while TEXT and BLOB have no column to
    // go to, so table_info below lists a single row.
    helper->CreateTable("item", {"id"}, {"INTEGER", "TEXT", "BLOB"});
    // The one condition name likewise takes = and 2, which selects bob; > and 9 are left over.
    auto reader = helper->ReadTable("player", {"name"}, {"id"}, {"=", ">"}, {"2", "9"});
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(0), "bob");
    EXPECT_FALSE(reader->Read());
    EXPECT_EQ(Rows("PRAGMA table_info(item)").size(), 1u);
}

TEST_F(SQLiteHelperTest, DeleteValuesRemovesTheRowsItsConditionsSelect) {
    helper->DeleteValuesAND("player", {"id"}, {"="}, {"1"});
    EXPECT_EQ(Players(), (Strings{"2|bob|60", "3|cid|40", "4|dee|90"}));
    // All three must hold: only cid has id>2, score<50 and a name other than 'x'.
    helper->DeleteValuesAND("player", {"id", "score", "name"}, {">", "<", "<>"}, {"2", "50", "'x'"});
    EXPECT_EQ(Players(), (Strings{"2|bob|60", "4|dee|90"}));
    // Either may hold, each with its own operator: id=2, or score>80.
    helper->InsertValues("player", {"5", "'eve'", "10"});
    // bob goes by id 2 and dee by score 90 > 80; eve, with id 5 and score 10, fits neither and
    // stays.
    helper->DeleteValuesOR("player", {"id", "score"}, {"=", ">"}, {"2", "80"});
    EXPECT_EQ(Players(), Strings{"5|eve|10"});
}

TEST_F(SQLiteHelperTest, UpdateValuesChangesTheMatchingRows) {
    // Name, operator and value of the condition are joined without blanks, so a word operator has
    // to bring its own: name like '%e%'. dee is the one name with an e. SQLite evaluates score + 1
    // from the old value, 90 + 1 = 91.
    auto reader = helper->UpdateValues("player", {"name", "score"}, {"'zed'", "score + 1"}, "name", " like ", "'%e%'");
    EXPECT_EQ(reader->RecordsAffected(), 1);
    EXPECT_EQ(Players(), (Strings{"1|ann|10", "2|bob|60", "3|cid|40", "4|zed|91"}));
}

TEST_F(SQLiteHelperTest, ReadTableAppliesEachConditionWithItsOwnValue) {
    // score > 30 drops ann (10) and id < 4 drops dee, leaving bob and cid. With the two values
    // swapped, score > 4 and id < 30 would hold for all four rows, so a mix-up cannot pass.
    auto reader = helper->ReadTable("player", {"id", "name"}, {"score", "id"}, {">", "<"}, {"30", "4"});
    std::vector<std::string> got;
    while (reader->Read()) got.push_back(std::to_string(reader->GetInt32(0)) + reader->GetString(reader->GetOrdinal("name")));
    EXPECT_EQ(got, (Strings{"2bob", "3cid"}));
}

TEST_F(SQLiteHelperTest, ReadTableLastItemReturnsOnlyTheRowWithTheGreatestKey) {
    auto reader = helper->ReadTableLastItem("player", {"name", "score"}, "score");
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(0), "dee");
    EXPECT_EQ(reader->GetInt64(1), 90);
    EXPECT_FALSE(reader->Read());
}

TEST_F(SQLiteHelperTest, TableExistBindsTheNameAndNeverFailsOnQuotes) {
    EXPECT_TRUE(helper->TableExist("player"));
    EXPECT_FALSE(helper->TableExist("item"));
    // The whole string is compared with the table names as one value. Pasted into the text, its
    // quote would close the literal and OR '1'='1' would make the count positive.
    EXPECT_FALSE(helper->TableExist("player' OR '1'='1"));
    EXPECT_FALSE(helper->TableExist("x'); DROP TABLE player; --"));
    EXPECT_TRUE(helper->TableExist("player"));
}

TEST_F(SQLiteHelperTest, SqlErrorsCarrySqlitesMessageAndCode) {
    // The unknown table in InsertValues is met by its column count query, so the message is the
    // same as for ReadFullTable. The duplicate id comes with three values, passes the count check
    // and fails in the INSERT itself.
    const struct {
        std::function<void(SQLiteHelper&)> run;
        std::string message;
        int code;
    } cases[] = {
        {[](SQLiteHelper& h) { h.ExecuteQuery("SELEC 1"); }, "near \"SELEC\": syntax error", SQLITE_ERROR},
        {[](SQLiteHelper& h) { h.ReadFullTable("missing"); }, "no such table: missing", SQLITE_ERROR},
        {[](SQLiteHelper& h) { h.InsertValues("missing", {"1"}); }, "no such table: missing", SQLITE_ERROR},
        {[](SQLiteHelper& h) { h.InsertValues("player", {"1", "'dup'", "0"}); }, "UNIQUE constraint failed: player.id",
         SQLITE_CONSTRAINT},
        {[](SQLiteHelper& h) { h.CreateTable("player", {"id"}, {"INTEGER"}); }, "table player already exists", SQLITE_ERROR},
    };
    for (const auto& c : cases) ExpectSqliteError([&] { c.run(*helper); }, c.code, c.message);
    EXPECT_EQ(Players().size(), 4u);
}

TEST_F(SQLiteHelperTest, CloseConnectionIsIdempotentAndLaterStatementsRaise) {
    auto older = helper->ReadFullTable("player");
    // Cancelling the current command first drops the batch's unrun DELETE.
    auto current = helper->ExecuteQuery("SELECT id FROM player; DELETE FROM player");
    // Leaves the batch halted at its first result, with the DELETE still waiting.
    ASSERT_TRUE(current->Read());
    // The trace has to let go of the native handle before CloseConnection gives it up.
    trace->Forget();
    helper->CloseConnection();
    EXPECT_EQ(helper->Connection(), nullptr);
    EXPECT_NO_THROW(helper->CloseConnection());
    // The closed helper raises SqliteException, whereas the readers it handed out earlier raise
    // InvalidOperationException.
    EXPECT_THROW(helper->ReadFullTable("player"), engine::SqliteException);
    EXPECT_THROW(helper->TableExist("player"), engine::SqliteException);
    // Readers handed out before are closed with the connection, not left dangling.
    for (const auto& reader : {older, current}) {
        EXPECT_TRUE(reader->IsClosed());
        EXPECT_THROW(reader->Read(), engine::InvalidOperationException);
        EXPECT_THROW(reader->GetInt32(0), engine::InvalidOperationException);
    }
    // No lock is left behind and the data is whole.
    RawDb after(path);
    EXPECT_EQ(after.Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_OK);
    EXPECT_EQ(after.Rows("PRAGMA integrity_check"), Strings{"ok"});
    // Four rows show that the waiting DELETE did not run on closing.
    EXPECT_EQ(Players().size(), 4u);
}

TEST(SQLiteHelperOpen, FileInAMissingFolderIsLoggedAndTheFirstStatementRaises) {
    LogCapture log;
    TempDir dir;
    const auto path = (dir / "no/such/folder/game.db").string();
    SQLiteHelper helper("Data Source=" + path);
    ASSERT_FALSE(log.Lines().empty());
    // Logged as an ordinary entry and not as an error; the constructor returns normally.
    EXPECT_EQ(log.Lines().back().Type, engine::LogType::Log);
    EXPECT_EQ(log.Lines().back().Text, "unable to open database file");
    // The reason for the failed open is kept and repeated in the error of the later statement,
    // together with SQLite's own code.
    ExpectSqliteError([&] { helper.ReadFullTable("player"); }, SQLITE_CANTOPEN,
                      "The connection is not open: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists((dir / "no").string()));
    EXPECT_NO_THROW(helper.CloseConnection());
}

TEST(SQLiteHelperOpen, RejectedConnectionStringIsLoggedAndStatementsRaise) {
    LogCapture log;
    // The key is misspelt on purpose. The string is refused as a whole, so the helper is left
    // without a connection, and game.db must not appear in the working directory.
    SQLiteHelper helper("Dta Source=game.db");
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().Text, "Connection string keyword not supported: 'Dta Source'");
    EXPECT_EQ(helper.Connection(), nullptr);
    EXPECT_THROW(helper.ExecuteQuery("SELECT 1"), engine::SqliteException);
    EXPECT_FALSE(std::filesystem::exists("game.db"));
}

}  // namespace

TEST_F(SQLiteHelperTest, BuiltStatementsThatStackASecondStatementFailAndRunNothing) {
    // victim shows by its presence and its one row whether a stacked DROP has run.
    RawDb(path).Exec("CREATE TABLE victim(x); INSERT INTO victim VALUES (1);");
    // In the first case the three values match the three columns and give INSERT INTO player
    // VALUES (5, 'x', 7); DROP TABLE victim; --, ' ). That INSERT is complete by itself, so the
    // text has to be judged as a whole before any of it runs. In the table name case the column
    // count query already has the DROP attached.
    const std::pair<const char*, std::function<void(SQLiteHelper&)>> cases[] = {
        {"InsertValues value", [](SQLiteHelper& h) { h.InsertValues("player", {"5", "'x', 7); DROP TABLE victim; --", "'"}); }},
        {"InsertValues last value", [](SQLiteHelper& h) { h.InsertValues("player", {"5", "'e'", "7); DROP TABLE victim; --"}); }},
        {"InsertValues table", [](SQLiteHelper& h) { h.InsertValues("player; DROP TABLE victim", {"5", "'e'", "7"}); }},
        {"ReadFullTable", [](SQLiteHelper& h) { h.ReadFullTable("player; DROP TABLE victim"); }},
        {"UpdateValues value", [](SQLiteHelper& h) { h.UpdateValues("player", {"name"}, {"'x'"}, "id", "=", "1; DROP TABLE victim"); }},
        {"UpdateValues column value", [](SQLiteHelper& h) { h.UpdateValues("player", {"name"}, {"'x'; DROP TABLE victim; --"}, "id", "=", "1"); }},
        {"DeleteValuesAND", [](SQLiteHelper& h) { h.DeleteValuesAND("player", {"id"}, {"="}, {"1; DROP TABLE victim"}); }},
        {"DeleteValuesOR", [](SQLiteHelper& h) { h.DeleteValuesOR("player", {"id"}, {"="}, {"1;DROP TABLE victim/*"}); }},
        {"CreateTable", [](SQLiteHelper& h) { h.CreateTable("item", {"id"}, {"INTEGER); DROP TABLE victim; --"}); }},
        {"ReadTable", [](SQLiteHelper& h) { h.ReadTable("player", {"id"}, {"id"}, {"="}, {"1; DROP TABLE victim"}); }},
        {"ReadTableLastItem", [](SQLiteHelper& h) { h.ReadTableLastItem("player", {"id"}, "id; DROP TABLE victim"); }},
        {"a second statement that does not parse", [](SQLiteHelper& h) { h.DeleteValuesAND("player", {"id"}, {"="}, {"1; oops"}); }},
        {"a quoted value that closes the statement",
         [](SQLiteHelper& h) { h.UpdateValues("player", {"name"}, {"'1'"}, "name", "=", "'1'); DROP TABLE victim; --'"); }},
    };
    for (const auto& [name, run] : cases) {
        try {
            run(*helper);
            ADD_FAILURE() << name << ": no error";
        } catch (const engine::SqliteException& e) {
            // SQLite's own error when the first statement does not compile.
            const std::string what = e.what();
            // Which error comes depends on the first statement. In the last case name='1') ends in
            // a stray bracket and does not compile, whereas 1; DROP TABLE victim leaves a valid
            // statement in front of the second one.
            EXPECT_TRUE(what.find("Only one SQL statement may run here") != std::string::npos ||
                        what.find("syntax error") != std::string::npos)
                << name << ": " << what;
        }
    }
    EXPECT_EQ(Rows("SELECT x FROM victim"), Strings{"1"});
    EXPECT_EQ(Players().size(), 4u) << "the first statement did not run either";
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"), (Strings{"player", "victim"}));
    // Spaces, comments and a closing semicolon are not a second statement, and
    // ExecuteQuery still runs every statement of the caller's text.
    helper->DeleteValuesAND("player", {"id"}, {"="}, {"1 -- the first player"});
    helper->ReadFullTable("player ;  /* done */ ")->Close();
    helper->ExecuteQuery("DELETE FROM player WHERE id = 2; DROP TABLE victim;");
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type='table'"), Strings{"player"});
    // ann went by the DELETE with the comment in it, bob by the first statement given to
    // ExecuteQuery.
    EXPECT_EQ(Players(), (Strings{"3|cid|40", "4|dee|90"}));
}
