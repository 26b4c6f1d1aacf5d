-- The content-update classes as a script sees them, against local files
-- (file:// base address): construction rules, the text and manifest fetches,
-- the download list and the MD5 helpers. The bundle transfer itself runs in
-- tests/integration/content_update_nginx.sh.
local testing = require("support.check")
local check, failure = testing.check, testing.failure

local D = Script.Downloader

-- Construction and settings.
local msg = failure(D.AbstractDownloader)
check(msg:find("Script.Downloader.AbstractDownloader does not have a constructor!", 1, true), msg)
msg = failure(D.WebRequestDownloader, "ws://game.example.com/socket")
check(msg == "native exception: NotSupportedException: Invalid uri:ws://game.example.com/socket", msg)
msg = failure(D.WebRequestDownloader, nil)
check(msg == "native exception: NotSupportedException: Invalid uri:null", msg)
msg = failure(D.WebRequestDownloader, "bundles/", 2)
check(msg == "native exception: NotSupportedException: Invalid uri:bundles/", msg)

local d = D.WebRequestDownloader("https://cdn.example.com/game", 3)
check(d.BaseUri == "https://cdn.example.com/game", "BaseUri text")
check(d.MaxTaskCount == 3, "limit from the constructor")
d.MaxTaskCount = 1
check(d.MaxTaskCount == 1, "limit 1")
d.MaxTaskCount = -3
check(d.MaxTaskCount >= 2 and d.MaxTaskCount % 2 == 0, "twice the processors: " .. d.MaxTaskCount)
msg = failure(function() d.BaseUri = "file:///x/jar:file:/y" end)
check(msg:find("Invalid uri:file:///x/jar:file:/y", 1, true), msg)
check(d.BaseUri == "https://cdn.example.com/game", "a refused address keeps the old one")
msg = failure(function() d.BaseUri = "http://" end)
check(msg:find("Invalid uri:http://", 1, true), "an address without a host: " .. msg)
check(d.StallTimeout == 60, "stall time-out default: " .. tostring(d.StallTimeout))
d.StallTimeout = 2.5
check(d.StallTimeout == 2.5, "stall time-out set")

-- Resilience settings.
d.Mirrors = {"https://mirror-a.example.com/game/", "http://mirror-b.example.com/"}
check(#d.Mirrors == 2 and d.Mirrors[2] == "http://mirror-b.example.com/", "mirrors")
msg = failure(function() d.Mirrors = {"https://ok.example.com/", "ws://no.example.com/"} end)
check(msg:find("Invalid uri:ws://no.example.com/", 1, true) and #d.Mirrors == 2, "a refused mirror list: " .. msg)
check(d.RetryCount == 3 and d.RetryDelay == 0.5 and d.MaxBytesPerSecond == 0, "retry and budget defaults")
d.RetryCount, d.RetryDelay, d.MaxBytesPerSecond = 5, 2, 65536
check(d.RetryCount == 5 and d.RetryDelay == 2 and d.MaxBytesPerSecond == 65536, "retry and budget set")

-- nil is no list: the result fails, as GetDownloadList(nil) does.
for _, op in ipairs({"DownloadBundles", "GetDownloadList"}) do
    local r = d[op](d, nil)
    host.frames(1)
    check(r.IsDone and r.IsFailed, op .. "(nil) fails its result")
    msg = failure(host.await, r)
    check(msg:find("ArgumentNullException", 1, true), op .. ": " .. msg)
end

-- Local files as the content server.
local function write(path, text)
    local f = assert(io.open(path, "wb"))
    f:write(text)
    f:close()
end
local versionPath = os.tmpname()
local manifestPath = os.tmpname()
local folder, versionName = versionPath:match("^(.*/)([^/]+)$")
local manifestName = manifestPath:match("([^/]+)$")
write(versionPath, "2.0.1\n")
write(manifestPath, [[{"version":5,"defaultVariant":"","bundleInfos":[
  {"name":"ui","variant":"hd","filename":"ferlow-test-absent/ui.hd.bundle","fileSize":10,"hash":"abc"}]}]])

local local_ = D.WebRequestDownloader("file://" .. folder, 2)
local version = local_:DownloadVersion(versionName)
check(host.await(version) == "2.0.1\n", "version text")
check(version.Progress ~= nil, "a Progress record")

local manifest = host.await(local_:DownloadManifest(manifestName))
check(manifest.Version == 5, "manifest version")
local info = manifest:GetAll()[1]
check(info.FullName == "ui.hd" and info.FileSize == 10 and info.Hash == "abc", "bundle info fields")

local list = host.await(local_:GetDownloadList(manifest))
check(#list == 1 and list[1].Filename == "ferlow-test-absent/ui.hd.bundle", "the missing bundle is listed")
check(local_:GetDownloadSize(list) == 10, "bytes to fetch: " .. local_:GetDownloadSize(list))

write(manifestPath, "not json")
local bad = local_:DownloadManifest(manifestName)
msg = failure(host.await, bad)
check(bad.IsFailed and msg:find("FormatException", 1, true), msg)
local missing = local_:DownloadVersion("no-such-file.txt")
msg = failure(host.await, missing)
check(missing.IsFailed, "a missing file fails the result: " .. msg)

-- Digests.
local M = Script.Utility.UtilMd5
check(M.md5("") == "d41d8cd98f00b204e9800998ecf8427e", "md5 of nothing")
check(M.md5("中文 café") == "ab350ab81350e5d510a612316c34fdec", "md5 of UTF-8 bytes")
check(M.md5file(versionPath) == M.md5("2.0.1\n"), "md5file equals md5 of the same bytes")
msg = failure(M.md5file, folder .. "ferlow-no-such-file")
check(msg:find("md5file() fail, error:", 1, true), msg)
failure(M.md5, nil)

os.remove(versionPath)
os.remove(manifestPath)
