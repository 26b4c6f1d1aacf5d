-- Run by content_update_kills.sh through `ferlow lua --app PACKAGE`.
--   update BASE_URL   the whole content update, slowed down so a kill lands inside it
--   check FOLDER      what the next start sees: the latest manifest is the shipped
--                     one (1) or the new one (2), and every bundle it names is
--                     there, whole (MD5 and size), in FOLDER or the package
local mode, value = arg[1], arg[2]

local function check(cond, what)
    if not cond then error("check failed: " .. what, 2) end
end

local manifestName = Framework.BundleManifest.FileName("app")

if mode == "update" then
    local d = Script.Downloader.WebRequestDownloader(value, 2)
    d.MaxBytesPerSecond = 6 * 1024 * 1024
    d.RetryDelay = 0.05
    local manifest = host.await(d:DownloadManifest(manifestName))
    local list = host.await(d:GetDownloadList(manifest))
    check(host.await(d:DownloadBundles(list)) == true, "bundles downloaded")
    check(d:SaveManifest(manifestName, manifest) == true, "manifest saved")
    print("updated")
elseif mode == "check" then
    local latest = Framework.BundleManifest.LoadLatest("app")
    check(latest.Version == 1 or latest.Version == 2, "latest version " .. latest.Version)
    for _, info in ipairs(latest:GetAll()) do
        local path = value .. info.Filename
        local f = io.open(path, "rb")
        if not f then  -- shipped with the package
            path = os.getenv("FERLOW_PKG") .. "/StreamingAssets/bundles/" .. info.Filename
            f = io.open(path, "rb")
        end
        check(f ~= nil, info.Filename .. " missing for version " .. latest.Version)
        local size = f:seek("end")
        f:close()
        check(size == info.FileSize, info.Filename .. " size " .. size)
        check(Script.Utility.UtilMd5.md5file(path) == info.Hash, info.Filename .. " intact")
    end
    print("version " .. latest.Version)
else
    error("usage: update BASE_URL | check FOLDER")
end
