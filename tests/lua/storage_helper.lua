-- SQLiteHelper and its reader as a game script uses them: a save file made,
-- filled, read, changed and cleaned, with errors caught by pcall.
local path = os.tmpname()  -- an empty file is a new database to SQLite

local testing = require("support.check")
local check, failure = testing.check, testing.failure

local function rows(reader)
    local out = {}
    while reader:Read() do
        local cols = {}
        for i = 0, reader.FieldCount - 1 do cols[#cols + 1] = tostring(reader:GetValue(i)) end
        out[#out + 1] = table.concat(cols, "|")
    end
    reader:Close()
    return table.concat(out, ";")
end

local db = Script.Utility.SQLiteHelper("Data Source=" .. path .. ";Foreign Keys=True")
check(not db:TableExist("save"), "no table before CreateTable")
db:CreateTable("save", {"slot", "name", "gold", "hero"}, {"INTEGER PRIMARY KEY", "TEXT", "INTEGER", "TEXT"}):Close()
check(db:TableExist("save"), "table after CreateTable")

for slot, who in ipairs({"'ann'", "'bob'", "'cid'"}) do
    local r = db:InsertValues("save", {slot, who, slot * 100, "NULL"})
    check(r.RecordsAffected == 1, "one row per insert")
end
check(rows(db:ReadFullTable("save")) == "1|ann|100|nil;2|bob|200|nil;3|cid|300|nil", "rows after insert")

-- A name with a quote stays data only where the helper binds it.
check(db:TableExist("it's") == false, "quoted name is just absent")

db:UpdateValues("save", {"gold", "hero"}, {"gold + 5", "'knight'"}, "slot", ">=", "2"):Close()
check(rows(db:ReadTable("save", {"name", "gold", "hero"}, {"gold", "hero"}, {">", "="}, {"0", "'knight'"}))
      == "bob|205|knight;cid|305|knight", "two conditions")
check(rows(db:ReadTableLastItem("save", {"slot", "name"}, "gold")) == "3|cid", "last item by gold")

local msg = failure(db.InsertValues, db, "save", {"4", "'dee'"})
check(msg == "native exception: SqliteException: values.Length!=fieldCount", msg)
msg = failure(db.ExecuteQuery, db, "SELEC 1")
check(msg == 'native exception: SqliteException: near "SELEC": syntax error', msg)
msg = failure(db.ReadFullTable, db, "nowhere")
check(msg == "native exception: SqliteException: no such table: nowhere", msg)
check(rows(db:ReadFullTable("save")):find("dee") == nil, "nothing inserted by the failed insert")

db:DeleteValuesOR("save", {"slot", "gold"}, {"=", ">"}, {"1", "300"}):Close()
check(rows(db:ReadFullTable("save")) == "2|bob|205|knight", "delete with OR")

-- Several statements in one text: the reader sits on the query among them.
local r = db:ExecuteQuery("INSERT INTO save VALUES (7, 'eve', 1, NULL); SELECT count(*) FROM save; DELETE FROM save WHERE slot = 7")
check(r:Read() and r:GetInt32(0) == 2, "count inside a batch")
r:Close()  -- runs the DELETE
check(rows(db:ReadFullTable("save")) == "2|bob|205|knight", "batch finished on Close")

local held = db:ReadFullTable("save")
db:CloseConnection()
db:CloseConnection()
msg = failure(held.Read, held)
check(msg:find("InvalidOperationException: Invalid attempt to call Read when the reader is closed", 1, true), msg)
msg = failure(db.ReadFullTable, db, "save")
check(msg:find("There is no connection", 1, true), msg)

-- Logger reaches the engine log at its three levels.
Logger.Log("saved {0} slots", 1)
Logger.LogWarn("low gold")
Logger.LogError("{0}!", "oops")
local seen = {}
for _, entry in ipairs(host.logs()) do seen[entry.message] = entry.type end
check(seen["saved 1 slots"] == 3 and seen["low gold"] == 2 and seen["oops!"] == 0, "logger levels")
check(failure(Logger.Log) == "invalid arguments to Logger.Log!", "Logger.Log()")

os.remove(path)
