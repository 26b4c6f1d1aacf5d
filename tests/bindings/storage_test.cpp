// The storage classes as Lua reaches them: SQLiteHelper with its arrays
// taken from Lua tables, the reader's members, commands with bound
// parameters, native failures as Lua errors, and Logger's overloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lua/lua_fixture.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_helper.hpp"
#include "storage/storage_test_support.hpp"
#include "support/temp_dir.hpp"

namespace {

using Script::Utility::SQLiteHelper;
using storage::testing::LogCapture;
using storage::testing::RawDb;
using storage::testing::StatementTrace;
using ferlow_test::TempDir;
using Strings = std::vector<std::string>;

// Each test starts from a new temporary folder whose game.db holds three players, with the Lua
// global `path` naming the file. A test acts by running Lua code, then checks up to three things:
// the values Lua gives back, the SQL that `trace` recorded on the helper's connection, and the
// file itself, reread through a separate RawDb connection. gtest builds a new fixture object for
// each test, so rows changed by one test never reach the next.
class StorageBindingTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        RawDb(path).Exec(
            "CREATE TABLE player(id INTEGER PRIMARY KEY, name TEXT, score INTEGER);"
            "INSERT INTO player VALUES (1, 'ann', 10), (2, 'bob', 60), (3, 'cid', 40);");
        Env().Globals().Set("path", path);
    }
    void TearDown() override {
        // The trace goes before LuaTest::TearDown, because it watches a connection owned by a
        // helper that Lua holds. It is null in tests that made no helper or dropped the trace
        // themselves. A test that closed the connection has already called Forget(), so a second
        // call has to be harmless.
        if (trace) trace->Forget();
        trace.reset();
        LuaTest::TearDown();
    }
    // Makes the global `db`, a helper on the test file, and traces what
    // SQLite runs on its connection.
    void OpenHelper(const std::string& extraKeys = "") {
        // The path comes from the Lua global rather than being pasted into the code, so it needs
        // no escaping. `db` is a global so that later chunks can use it, and it is also returned
        // so that C++ can reach the connection behind it.
        auto results = Env().DoString("db = Script.Utility.SQLiteHelper('Data Source=' .. path .. '" + extraKeys +
                                          "') return db",
                                      "open");
        // This pointer and `results` are both locals. Once OpenHelper returns, the fixture owns no
        // share of the helper, which is what lets a test free it with `db = nil` and a collection.
        auto helper = results.at(0).As<std::shared_ptr<SQLiteHelper>>();
        // The conditions stop at the first that fails, so the native handle is only taken from a
        // connection that is open.
        ASSERT_TRUE(helper && helper->Connection() && helper->Connection()->IsOpen());
        trace = std::make_unique<StatementTrace>(helper->Connection()->NativeHandle());
    }
    // Reads through a connection of its own, so it shows what has reached the file rather than
    // what the helper's connection believes. A row is one string with its columns joined by '|',
    // such as "1|ann|10", and a null column reads NULL.
    Strings Players() { return RawDb(path).Rows("SELECT id, name, score FROM player ORDER BY id"); }

    // `dir` has to stay declared before `path`: members are initialised in declaration order, and
    // the path is built from the folder. Destruction runs the other way, so the folder is the last
    // of the three to go.
    TempDir dir;
    std::string path = (dir / "game.db").string();
    std::unique_ptr<StatementTrace> trace;
};

TEST_F(StorageBindingTest, LuaTablesBecomeTheStatementsSqliteRuns) {
    struct Case {
        const char* lua;
        Strings expected;
    };
    // The cases share one database and run in order, so a change made by one is there for the
    // next: DeleteValuesOR removes the last players, and the reads after it find an empty table.
    // That does no harm, since only the statement text is compared, down to its spaces.
    // InsertValues shows two statements because it first selects from the table to learn its
    // column count. TableExist binds its argument, so the quotes in it never appear in the SQL.
    const Case cases[] = {
        // Numbers in a table arrive as their text; strings as the script quoted them.
        {"db:InsertValues('player', {4, \"'dee'\", 90})",
         {"SELECT * FROM player", "INSERT INTO player VALUES (4, 'dee', 90 )"}},
        // Each kind of number as Lua writes it.
        {"db:InsertValues('player', {math.mininteger, 2.5, 1e100})",
         {"SELECT * FROM player", "INSERT INTO player VALUES (-9223372036854775808, 2.5, 1e+100 )"}},
        {"db:UpdateValues('player', {'name', 'score'}, {\"'zed'\", 'score + 1'}, 'id', '=', '1')",
         {"UPDATE player SET name='zed', score=score + 1 WHERE id=1"}},
        {"db:DeleteValuesAND('player', {'id'}, {'='}, {'3'})", {"DELETE FROM player WHERE id=3"}},
        {"db:DeleteValuesAND('player', {'id', 'score', 'name'}, {'>', '<', ' like '}, {'1', '50', \"'c%'\"})",
         {"DELETE FROM player WHERE id>1 AND score<50 AND name like 'c%'"}},
        {"db:DeleteValuesOR('player', {'id', 'score'}, {'=', '>'}, {'1', '50'})",
         {"DELETE FROM player WHERE id=1 OR score>50"}},
        {"db:CreateTable('item', {'id', 'label'}, {'INTEGER', 'TEXT', 'ignored'})",
         {"CREATE TABLE item( id INTEGER, label TEXT  ) "}},
        {"db:ReadTable('player', {'id', 'name'}, {'score', 'id'}, {'>', '<'}, {'5', '3'})",
         {"SELECT id, name FROM player WHERE score > 5 AND id < 3 "}},
        {"db:ReadTableLastItem('player', {'name'}, 'score')",
         {"SELECT name FROM player ORDER BY score desc limit 0,1"}},
        {"db:TableExist(\"x' OR '1'='1\")",
         {"SELECT count(*) FROM sqlite_master WHERE type='table' AND name=@tableName"}},
    };
    OpenHelper();
    for (const auto& c : cases) {
        // Dropping what was recorded so far leaves each case with only its own statements.
        trace->Clear();
        Run(c.lua);
        EXPECT_EQ(trace->Texts(), c.expected) << c.lua;
    }
}

TEST_F(StorageBindingTest, ReaderMembersWalkTheRowsFromLua) {
    OpenHelper();
    // The five columns give one value of each SQLite storage class: integer, real, text, blob and
    // null. Column `n` has no declared type.
    Run(R"lua(
        db:ExecuteQuery("CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB, n)"):Close()
        db:ExecuteQuery("INSERT INTO kinds VALUES (7, 2.5, 'seven', x'00ff41', NULL)"):Close()
    )lua");
    // The filter score > 20 drops ann with 10 and keeps bob with 60 and cid with 40. Ordinals
    // count from 0, so GetName(1) is the second column, and GetOrdinal finds `score` although it
    // is asked for in capitals. The parts are joined with spaces, so one comparison covers the
    // metadata, the rows and the closed state.
    EXPECT_EQ(Eval<std::string>(R"lua(
        local r = db:ReadTable('player', {'id', 'name', 'score'}, {'score'}, {'>'}, {'20'})
        local out = {r.FieldCount, r:GetName(1), r:GetOrdinal('SCORE'), tostring(r.HasRows)}
        while r:Read() do
            out[#out + 1] = r:GetInt32(0) .. '=' .. r:GetString(1) .. '/' .. r:GetInt64(2)
        end
        r:Close()
        out[#out + 1] = tostring(r.IsClosed)
        return table.concat(out, ' ')
    )lua"),
              "3 name 2 true 2=bob/60 3=cid/40 true");
    // GetValue keeps SQLite's storage class; a blob is a string of its bytes.
    EXPECT_EQ(Eval<std::string>(R"lua(
        local r = db:ReadFullTable('kinds')
        assert(r:Read())
        local v = {}
        for i = 0, r.FieldCount - 1 do v[#v + 1] = math.type(r:GetValue(i)) or type(r:GetValue(i)) end
        assert(r:GetValue(3) == '\0\255A' and r:GetValue(4) == nil and r:IsDBNull(4) and not r:IsDBNull(0))
        assert(r:GetDouble(1) == 2.5 and r:GetBoolean(0) == true)
        return table.concat(v, ',')
    )lua"),
              "integer,float,string,string,nil");
    // The last item is the one with the highest value in the given column, not the newest row: bob
    // has the top score of 60, although cid has the larger id.
    EXPECT_EQ(Eval<std::string>(R"lua(
        local r = db:ReadTableLastItem('player', {'id', 'name'}, 'score')
        local rows = {}
        while r:Read() do rows[#rows + 1] = r:GetString(1) end
        return table.concat(rows, ',')
    )lua"),
              "bob");
    // The condition id < 3 matches players 1 and 2, hence two affected rows.
    EXPECT_EQ(Eval<int>("return db:UpdateValues('player', {'score'}, {'0'}, 'id', '<', '3').RecordsAffected"), 2);
    // The third name contains a quote that would break the statement if it were pasted into the
    // SQL. As a bound value it is just a name that no table has.
    EXPECT_EQ(Eval<std::string>(
                  "return tostring(db:TableExist('player')) .. tostring(db:TableExist('nope')) .. "
                  "tostring(db:TableExist(\"it's\"))"),
              "truefalsefalse");
}

TEST_F(StorageBindingTest, NativeFailuresBecomeLuaErrorsWithTheirMessages) {
    struct Case {
        const char* lua;
        const char* error;
        Strings ran;  // what SQLite ran before the failure
    };
    // `ran` shows how far each call got. InsertValues can compare lengths only after its SELECT
    // has told it the column count, while the other length checks stop before any SQL. A missing
    // table or a syntax error fails while SQLite prepares the statement, so nothing is recorded. A
    // broken UNIQUE constraint shows up only while the INSERT is running, so that statement is in
    // the trace.
    const Case cases[] = {
        {"db:InsertValues('player', {'4', \"'dee'\"})", "native exception: SqliteException: values.Length!=fieldCount",
         {"SELECT * FROM player"}},
        {"db:InsertValues('player', {})", "native exception: SqliteException: values.Length!=fieldCount",
         {"SELECT * FROM player"}},
        {"db:UpdateValues('player', {'name', 'score'}, {\"'x'\"}, 'id', '=', '1')",
         "native exception: SqliteException: colNames.Length!=colValues.Length",
         {}},
        {"db:DeleteValuesOR('player', {'id', 'score'}, {'='}, {'1', '2'})",
         "native exception: SqliteException: colNames.Length!=colValues.Length || operations.Length!=colNames.Length "
         "|| operations.Length!=colValues.Length",
         {}},
        {"db:CreateTable('item', {'id', 'label'}, {'INTEGER'})", "native exception: ArgumentOutOfRangeException: ", {}},
        {"db:ReadTable('player', {'id'}, {'id', 'score'}, {'=', '>'}, {'1'})",
         "native exception: ArgumentOutOfRangeException: ",
         {}},
        {"db:ReadTable('player', {}, {'id'}, {'='}, {'1'})", "native exception: ArgumentOutOfRangeException: ", {}},
        {"db:DeleteValuesAND('player', {}, {}, {})", "native exception: ArgumentOutOfRangeException: ", {}},
        // SQL errors in the script's own pieces carry SQLite's message.
        {"db:ReadFullTable('nope')", "native exception: SqliteException: no such table: nope", {}},
        {"db:InsertValues('player', {'1', \"'again'\", '0'})",
         "native exception: SqliteException: UNIQUE constraint failed: player.id",
         {"SELECT * FROM player", "INSERT INTO player VALUES (1, 'again', 0 )"}},
        {"db:ReadTable('player', {'id'}, {'id'}, {'=='}, {'1 1'})",
         "native exception: SqliteException: near \"1\": syntax error",
         {}},
    };
    OpenHelper();
    // One snapshot serves all the cases: each of them must fail without changing a row, including
    // the insert that SQLite had already started.
    const Strings before = Players();
    for (const auto& c : cases) {
        trace->Clear();
        const std::string error = ErrorOf(c.lua);
        // The message is searched for rather than compared whole, because Lua puts the chunk
        // position in front and some expected texts are only the beginning of a longer message.
        EXPECT_EQ(error.find(c.error) != std::string::npos, true) << c.lua << " raised: " << error;
        EXPECT_EQ(trace->Texts(), c.ran) << c.lua;
    }
    EXPECT_EQ(Players(), before);
}

TEST_F(StorageBindingTest, CloseConnectionTwiceThenEveryUseRaises) {
    OpenHelper();
    trace->Forget();  // the handle goes with the connection
    // `held` still stands on a row when the connection closes, so the close has to deal with an
    // open reader. The second close must do nothing and raise nothing.
    Run(R"lua(
        held = db:ReadFullTable('player')
        assert(held:Read())
        db:CloseConnection()
        db:CloseConnection()
    )lua");
    EXPECT_EQ(ErrorOf("db:ReadFullTable('player')"),
              "[string \"test\"]:1: native exception: SqliteException: There is no connection: it was closed or its connection string was "
              "rejected");
    // Closing the connection also closed the reader. Getting a value from it now raises, while
    // IsClosed still answers, so a script can ask before it reads.
    EXPECT_EQ(ErrorOf("held:GetString(1)"),
              "[string \"test\"]:1: native exception: InvalidOperationException: Invalid attempt to call GetString when the reader is closed");
    EXPECT_EQ(Eval<bool>("return held.IsClosed"), true);
    // The file is free again: another connection can take a write lock at once.
    EXPECT_EQ(RawDb(path).Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_OK);
}

TEST_F(StorageBindingTest, AReaderOutlivesItsCollectedHelper) {
    OpenHelper();
    // The trace uses the raw connection handle, so it is dropped while the helper is still alive
    // and the handle is still valid.
    trace.reset();
    // Lua collects twice because an object with a finalizer survives the cycle that finalizes it;
    // its memory is freed by a later one.
    Run("held = db:ReadFullTable('player') db = nil collectgarbage() collectgarbage()");
    Env().Tick();  // frees what Lua collected
    // The reader can still fetch rows although nothing in Lua refers to the helper any more, so it
    // must itself keep alive what it reads from.
    EXPECT_EQ(Eval<std::string>("assert(held:Read()) return held:GetString(1)"), "ann");
    Run("held:Close() held = nil collectgarbage() collectgarbage()");
    Env().Tick();
    // An exclusive transaction can start only when no other connection holds a lock on the file,
    // so SQLITE_OK shows that the last read lock went with the reader.
    EXPECT_EQ(RawDb(path).Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_OK);
}

TEST_F(StorageBindingTest, AReaderTheScriptDropsLetsGoOfTheFileWhenCollected) {
    OpenHelper();
    trace.reset();
    // Left on its first row, the reader holds the file's read lock.
    Run("held = db:ReadFullTable('player') assert(held:Read()) db:ExecuteQuery('SELECT 1'):Close()");
    // The other connection is refused because of the reader's lock. Running and closing a second
    // query on the same helper did not end the first one.
    EXPECT_EQ(RawDb(path).Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_BUSY);
    // Collected, it is gone at once: no tick is needed to end the lock.
    Run("held = nil collectgarbage() collectgarbage()");
    // `db` is still alive and its connection open, so the lock ended with the reader's own
    // statement and not because the connection closed.
    EXPECT_EQ(RawDb(path).Exec("BEGIN EXCLUSIVE; COMMIT;", false), SQLITE_OK);
}

TEST_F(StorageBindingTest, UnusableFilesGiveClearErrorsAndStayAsTheyWere) {
    // A run of 'x' lacks the header that a SQLite file starts with. SQLite reads the header on
    // first use and not on opening, so this error comes from the query.
    const std::string corrupt = dir.Write("corrupt.db", std::string(4096, 'x'));
    // SQLite can create a missing file but not the folders above it, so opening this path fails.
    const std::string missingFolder = (dir / "no/such/folder/game.db").string();
    struct Case {
        std::string connection;
        const char* lua;
        const char* error;
    };
    // The four cases fail at different stages: a write on a read-only connection, the first read
    // of a file that is no database, the opening itself, and a connection string that yields no
    // connection. In each case the constructor returns normally and the error waits for the first
    // use.
    const Case cases[] = {
        {"Data Source=" + path + ";Read Only=True", "db:InsertValues('player', {'9', \"'x'\", '0'})",
         "native exception: SqliteException: attempt to write a readonly database"},
        {"Data Source=" + corrupt, "db:ReadFullTable('player')",
         "native exception: SqliteException: file is not a database"},
        {"Data Source=" + missingFolder, "db:ReadFullTable('player')",
         "native exception: SqliteException: The connection is not open: unable to open database file"},
        {"Data Source=" + path + ";Pooling=True", "db:ReadFullTable('player')",
         "native exception: SqliteException: There is no connection"},
    };
    // The whole file is compared byte by byte, which also catches changes that a query for the
    // players would not show.
    const std::string playersFile = ferlow_test::ReadFile(path);
    for (const auto& c : cases) {
        // Making a helper can write to the log, as the missing-folder test below shows, so each
        // case has its own capture.
        LogCapture log;
        Env().Globals().Set("cs", c.connection);
        Run("db = Script.Utility.SQLiteHelper(cs)");
        const std::string error = ErrorOf(c.lua);
        EXPECT_EQ(error.find(c.error) != std::string::npos, true) << c.connection << " raised: " << error;
        // CloseConnection must also work on a helper whose connection never opened.
        Run("db:CloseConnection() db = nil");
        EXPECT_EQ(ferlow_test::ReadFile(path), playersFile) << c.connection;
    }
    EXPECT_EQ(ferlow_test::ReadFile(corrupt), std::string(4096, 'x'));
    // `no` is the topmost missing folder, so its absence shows that no part of the path was
    // created.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(StorageBindingTest, AFileInAMissingFolderIsLoggedWhenTheHelperIsMade) {
    LogCapture log;
    Env().Globals().Set("cs", "Data Source=" + (dir / "missing/game.db").string());
    // The constructor does not raise here. It logs SQLite's message as a single ordinary line, and
    // the exception comes when the helper is first used.
    Run("db = Script.Utility.SQLiteHelper(cs)");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].Type, engine::LogType::Log);
    EXPECT_EQ(log.Lines()[0].Text, "unable to open database file");
}

TEST_F(StorageBindingTest, LockedDatabaseRaisesUntilTheLockGoes) {
    OpenHelper();
    RawDb other(path);
    // The exclusive lock belongs to a second connection and lasts until its COMMIT, so the helper
    // cannot read in between.
    other.Exec("BEGIN EXCLUSIVE;");
    EXPECT_EQ(ErrorOf("db:ReadFullTable('player')"), "[string \"test\"]:1: native exception: SqliteException: database is locked");
    other.Exec("COMMIT;");
    // The same helper reads all three players once the lock is gone, so a busy error does not
    // spoil its connection.
    EXPECT_EQ(Eval<int>("local r = db:ReadFullTable('player') local n = 0 while r:Read() do n = n + 1 end return n"), 3);
}

TEST_F(StorageBindingTest, ConstructorArgumentsAreMatchedExactly) {
    // Both too few and too many arguments are refused. The message lacks the "native exception:"
    // prefix that errors thrown by the storage classes carry.
    EXPECT_EQ(ErrorOf("Script.Utility.SQLiteHelper()"), "invalid arguments to Script.Utility.SQLiteHelper constructor!");
    EXPECT_EQ(ErrorOf("Script.Utility.SQLiteHelper('a', 'b')"),
              "invalid arguments to Script.Utility.SQLiteHelper constructor!");
    EXPECT_EQ(ErrorOf("Storage.SqliteDataReader()"), "Storage.SqliteDataReader does not have a constructor!");
}

TEST_F(StorageBindingTest, CommandParametersKeepTheirLuaKindsAndStayData) {
    // A parameter's name may be given with its prefix or without it: 'name' fills @name. In the
    // second command the values fill the four question marks in the order they were added, so 2.5
    // reports real, true reports integer and 'x' reports text, while false comes back as 0. `conn`
    // and `kinds` are globals because later chunks use them.
    Run(R"lua(
        conn = Storage.SqliteConnection('Data Source=' .. path)
        conn:Open()
        local cmd = conn:CreateCommand()
        cmd.CommandText = 'INSERT INTO player VALUES (@id, @name, $score)'
        cmd:AddParameter('@id', 9)
        cmd:AddParameter('name', "bob'); DROP TABLE player; --")
        cmd:AddParameter('$score', nil)
        assert(cmd:ExecuteNonQuery() == 1)
        cmd = conn:CreateCommand()
        cmd.CommandText = 'SELECT typeof(?), typeof(?), typeof(?), ?'
        cmd:AddParameter('', 2.5)
        cmd:AddParameter('', true)
        cmd:AddParameter('', 'x')
        cmd:AddParameter('', false)
        kinds = cmd:ExecuteReader()
    )lua");
    EXPECT_EQ(Eval<std::string>(
                  "assert(kinds:Read()) return kinds:GetString(0) .. kinds:GetString(1) .. kinds:GetString(2) .. "
                  "kinds:GetInt32(3)"),
              "realintegertext0");
    // Players are sorted by id, so the new row 9 is last. The SQL inside the name was stored as
    // plain text, and the nil score became NULL.
    EXPECT_EQ(Players().back(), "9|bob'); DROP TABLE player; --|NULL");
    // A table is refused as soon as it is added, before the command has any text to run.
    EXPECT_EQ(ErrorOf("conn:CreateCommand():AddParameter('@x', {})"),
              "[string \"test\"]:1: native exception: ArgumentException: a parameter value must be nil, a boolean, a number or a string, "
              "not a table");
    // A placeholder without a value is an error when the command runs; it is not quietly taken as
    // NULL.
    EXPECT_EQ(ErrorOf("local c = conn:CreateCommand() c.CommandText = 'SELECT @missing' c:ExecuteReader()"),
              "[string \"test\"]:1: native exception: SqliteException: No value given for parameter @missing");
    // Closing the connection also closes `kinds`, a reader that one of its commands opened.
    Run("conn:Close()");
    EXPECT_EQ(Eval<bool>("return conn.IsOpen"), false);
    EXPECT_EQ(ErrorOf("kinds:Read()"),
              "[string \"test\"]:1: native exception: InvalidOperationException: Invalid attempt to call Read when the reader is closed");
}

TEST_F(StorageBindingTest, LoggerPicksItsFormByArgumentCountAndKinds) {
    struct Case {
        const char* lua;
        engine::LogType type;
        const char* text;  // the logged line, or the error when `type` is Exception
    };
    // One argument is logged as it is: braces stay, and other values are turned into text by Lua,
    // so false reads "false". With more arguments the first must be a string or nil and is a
    // format, where true reads "True", nil reads as nothing and 9.26 under F1 becomes 9.3. '{1}'
    // with a single value fails because indexes start at 0.
    const Case cases[] = {
        {"Logger.Log('score {0}')", engine::LogType::Log, "score {0}"},
        {"Logger.Log('score {0} of {1:F1}', 7, 9.26)", engine::LogType::Log, "score 7 of 9.3"},
        {"Logger.Log('{0}|{1}|{2}', nil, true, 'x')", engine::LogType::Log, "|True|x"},
        {"Logger.Log(42)", engine::LogType::Log, "42"},
        {"Logger.Log(nil)", engine::LogType::Log, "nil"},
        {"Logger.Log(setmetatable({}, {__tostring = function() return 'T!' end}))", engine::LogType::Log, "T!"},
        {"Logger:Log('through the class')", engine::LogType::Log, "through the class"},
        {"Logger.Log(nil, 1)", engine::LogType::Log, ""},
        {"Logger.LogWarn('w {0}', 1)", engine::LogType::Warning, "w 1"},
        {"Logger.LogWarn(false)", engine::LogType::Warning, "false"},
        {"Logger.LogError('e {0}', 'x')", engine::LogType::Error, "e x"},
        {"Logger.LogError('e')", engine::LogType::Error, "e"},
        {"Logger.Log()", engine::LogType::Exception, "invalid arguments to Logger.Log!"},
        {"Logger.Log(1, 2)", engine::LogType::Exception, "invalid arguments to Logger.Log!"},
        {"Logger.LogWarn({}, 'x')", engine::LogType::Exception, "invalid arguments to Logger.LogWarn!"},
        {"Logger.LogError()", engine::LogType::Exception, "invalid arguments to Logger.LogError!"},
        {"Logger.Log('{1}', 'only one')", engine::LogType::Exception, "native exception: FormatException: "},
        {"Logger.Log(setmetatable({}, {__tostring = function() error('no text') end}))", engine::LogType::Exception,
         "[string \"test\"]:1: no text"},
    };
    for (const auto& c : cases) {
        // A new capture for each case makes the count of one line below belong to that case alone.
        LogCapture log;
        const std::string error = ErrorOf(c.lua);
        // No case logs with the type Exception, so it is free to mark the calls that must raise.
        // Those must also leave the log empty.
        if (c.type == engine::LogType::Exception) {
            EXPECT_EQ(error.find(c.text) != std::string::npos, true) << c.lua << " raised: " << error;
            EXPECT_TRUE(log.Lines().empty()) << c.lua;
            continue;
        }
        EXPECT_EQ(error, "") << c.lua;
        // The assertion stops the test before the next lines index into an empty list.
        ASSERT_EQ(log.Lines().size(), 1u) << c.lua;
        EXPECT_EQ(log.Lines()[0].Type, c.type) << c.lua;
        EXPECT_EQ(log.Lines()[0].Text, c.text) << c.lua;
    }
}

}  // namespace
