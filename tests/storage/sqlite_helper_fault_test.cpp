// SQLiteHelper against files it cannot use as asked: locked, read-only and
// corrupt databases. Each must give a clear error and leave the file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/exceptions.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage/sqlite_helper.hpp"
#include "storage_test_support.hpp"

namespace {

using Script::Utility::SQLiteHelper;
using storage::testing::ExpectSqliteError;
using storage::testing::RawDb;
using ferlow_test::TempDir;
using Strings = SQLiteHelper::Strings;

class SQLiteHelperFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary RawDb is destroyed at the end of the statement, before a test creates its
        // helper on the file.
        RawDb(path).Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'one');");
    }
    TempDir dir;
    std::string path = (dir / "save.db").string();
};

TEST_F(SQLiteHelperFaultTest, LockedDatabaseRaisesAndLosesNothing) {
    SQLiteHelper helper("Data Source=" + path);
    RawDb other(path);
    other.Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (2, 'two');");
    // A pending writer lets readers in but no second writer.
    auto reader = helper.ReadFullTable("t");
    ASSERT_TRUE(reader->Read());
    // Closed so that its read lock does not keep the other connection's COMMIT from going through.
    reader->Close();
    ExpectSqliteError([&] { helper.InsertValues("t", {"3", "'three'"}); }, SQLITE_BUSY, "database is locked");
    // EXCLUSIVE shuts readers out too, so this time even the SELECT fails.
    other.Exec("COMMIT; BEGIN EXCLUSIVE;");
    ExpectSqliteError([&] { helper.ReadFullTable("t"); }, SQLITE_BUSY, "database is locked");
    other.Exec("COMMIT;");
    // Once the lock is gone the same helper works and both earlier rows are there.
    helper.InsertValues("t", {"3", "'three'"});
    EXPECT_EQ(RawDb(path).Rows("SELECT v FROM t ORDER BY id"), (Strings{"one", "two", "three"}));
}

TEST_F(SQLiteHelperFaultTest, ReadOnlyConnectionRefusesWritesAndLeavesTheFileAlone) {
    const std::string before = ferlow_test::ReadFile(path);
    SQLiteHelper helper("Data Source=" + path + ";Read Only=True");
    auto reader = helper.ReadFullTable("t");
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(1), "one");
    reader->Close();
    // InsertValues first counts the columns with a SELECT, which is allowed here, so it is the
    // INSERT itself that is refused.
    ExpectSqliteError([&] { helper.InsertValues("t", {"2", "'two'"}); }, SQLITE_READONLY, "attempt to write a readonly database");
    ExpectSqliteError([&] { helper.CreateTable("u", {"a"}, {"TEXT"}); }, SQLITE_READONLY, "attempt to write a readonly database");
    helper.CloseConnection();
    EXPECT_EQ(ferlow_test::ReadFile(path), before);
}

TEST_F(SQLiteHelperFaultTest, ReadOnlyFileRefusesWrites) {
    // Root may write whatever the mode bits say, so the expected error would not come.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const std::string before = ferlow_test::ReadFile(path);
    // Creating the helper gives no error: SQLite falls back to read-only access when it may not
    // open a file for writing, and the refusal comes with the first write.
    SQLiteHelper helper("Data Source=" + path);
    ExpectSqliteError([&] { helper.InsertValues("t", {"2", "'two'"}); }, SQLITE_READONLY, "attempt to write a readonly database");
    helper.CloseConnection();
    EXPECT_EQ(ferlow_test::ReadFile(path), before);
}

TEST_F(SQLiteHelperFaultTest, CorruptFileRaisesAndIsNotWrittenTo) {
    std::string garbage(8192, '\0');
    // A fixed pattern, the same on each run and unlike a database header. It begins 7, 138, 18,
    // the third from (2 * 131 + 7) % 251 = 269 - 251.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
    std::ofstream(path, std::ios::binary) << garbage;
    // SQLite reads the header when a statement first needs it and not on opening, so the errors
    // come from the three calls below.
    SQLiteHelper helper("Data Source=" + path);
    ExpectSqliteError([&] { helper.ReadFullTable("t"); }, SQLITE_NOTADB, "file is not a database");
    ExpectSqliteError([&] { helper.CreateTable("u", {"a"}, {"TEXT"}); }, SQLITE_NOTADB, "file is not a database");
    ExpectSqliteError([&] { helper.TableExist("t"); }, SQLITE_NOTADB, "file is not a database");
    helper.CloseConnection();
    EXPECT_EQ(ferlow_test::ReadFile(path), garbage);
    // A journal left here would mean that a write transaction had begun.
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

}  // namespace
