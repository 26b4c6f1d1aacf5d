#!/usr/bin/env bash
# A script run by `ferlow lua` writes a database through SQLiteHelper; the
# sqlite3 command-line tool then reads the same file and must see the same
# rows; then the tool writes and the script reads what it wrote.
# $1 = the ferlow binary, $2 = the source dir, $3 = the build dir.
set -euo pipefail
ferlow=$1
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/save.db"

cat >"$work/write.lua" <<'LUA'
local db = Script.Utility.SQLiteHelper("Data Source=" .. arg[1])
db:CreateTable("hero", {"id", "name", "level", "gold"}, {"INTEGER PRIMARY KEY", "TEXT", "INTEGER", "REAL"}):Close()
db:InsertValues("hero", {1, "'ann'", 3, 10.5}):Close()
db:InsertValues("hero", {2, "'o''neil'", 1, 0}):Close()
db:InsertValues("hero", {3, "'cid'", 7, "NULL"}):Close()
db:UpdateValues("hero", {"level", "gold"}, {"level + 1", "99.25"}, "id", "=", "2"):Close()
-- What the script reads through the reader is what it prints.
local r = db:ReadFullTable("hero")
while r:Read() do
    local gold = r:IsDBNull(3) and "" or string.format("%g", r:GetDouble(3))
    print(table.concat({r:GetInt64(0), r:GetString(1), r:GetInt32(2), gold}, "|"))
end
r:Close()
db:CloseConnection()
LUA

"$ferlow" lua "$work/write.lua" "$db" >"$work/from-lua.txt"
sqlite3 -batch -noheader "$db" "SELECT id, name, level, iif(gold IS NULL, '', printf('%g', gold)) FROM hero ORDER BY id" \
    >"$work/from-tool.txt"

expected='1|ann|3|10.5
2|o'"'"'neil|2|99.25
3|cid|7|'
diff <(printf '%s\n' "$expected") "$work/from-tool.txt"
diff "$work/from-lua.txt" "$work/from-tool.txt"
[ "$(sqlite3 -batch "$db" 'PRAGMA integrity_check')" = ok ]

# The other way round: the tool adds a row and removes one; the script sees both changes.
sqlite3 -batch "$db" "INSERT INTO hero VALUES (4, 'dee', 9, 1.5); DELETE FROM hero WHERE id = 1;"
cat >"$work/read.lua" <<'LUA'
local db = Script.Utility.SQLiteHelper("Data Source=" .. arg[1] .. ";Read Only=True")
local r = db:ReadTable("hero", {"id", "name"}, {"level"}, {">"}, {"1"})
local seen = {}
while r:Read() do seen[#seen + 1] = r:GetInt32(0) .. "=" .. r:GetString(1) end
r:Close()
local got = table.concat(seen, ",")
if got ~= "2=o'neil,3=cid,4=dee" then error("read " .. got) end
local ok, err = pcall(db.InsertValues, db, "hero", {5, "'eve'", 1, 1})
if ok or not tostring(err):find("attempt to write a readonly database", 1, true) then
    error("read-only write: " .. tostring(err))
end
LUA
"$ferlow" lua "$work/read.lua" "$db"
[ "$(sqlite3 -batch "$db" 'SELECT count(*) FROM hero')" = 3 ]
echo "storage_sqlite3: ok"
