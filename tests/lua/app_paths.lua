-- Script.AppConst, Script.Utility.UtilPath and Script.Downloader.Progress from Lua.
local AppConst = Script.AppConst
assert(AppConst.GameFrameRate == 60 and AppConst.DebugMode == true)
assert(AppConst.LuaBundlePathRoot == "luascripts")
AppConst.LuaPath = "MoreScripts"
assert(AppConst.LuaBundlePathRoot == "morescripts", "the root follows LuaPath at once")
AppConst.LuaPath = "LuaScripts"
assert(AppConst.IsSimulatorMode == false and AppConst.IsWechatMiniGame == false)
local ok, err = pcall(function() AppConst.IsLocalVersion = true end)
assert(not ok and err:find("read-only", 1, true))
assert(AppConst() ~= nil)

local UtilPath = Script.Utility.UtilPath
assert(UtilPath.StreamingAssetsPath():sub(-1) == "/")
local rel = UtilPath.GetRelativeDataPath()
if rel ~= nil and UtilPath.DataPath ~= nil then
    assert(rel == "file://" .. UtilPath.DataPath)
    assert(UtilPath.ReadFilePath("a/b.txt") == rel .. "a/b.txt/")
end
assert(UtilPath.FullPathToAssetPath("x/y") == "x/y")

local Progress = Script.Downloader.Progress
local p = Progress(100, 150)
assert(p.TotalSize == 100 and p.CompletedSize == 150)
assert(math.abs(p.Value - 1.5) < 1e-6)
assert(Progress().Value == 0 and Progress().Speed == 0)
p.TotalSize = -5
assert(p.Value == 0)
local ok2, err2 = pcall(Progress, 1)
assert(not ok2 and err2 == "invalid arguments to Script.Downloader.Progress constructor!", err2)
