-- Run by content_update_nginx.sh through `ferlow lua --app PACKAGE`.
--   update BASE_URL      the whole content update, as a game script drives it
--   restart FOLDER       the next start: the saved manifest is the latest and the
--                        new bundles sit in the storable FOLDER, intact
--   slow-update BASE_URL the update slowed down, so that a kill lands inside it
--   check-complete FOLDER the latest manifest is the shipped one (1) or the new
--                        one (2), and every bundle it names is there, whole (MD5
--                        and size), in FOLDER or the package ($FERLOW_PKG)
local mode, value = arg[1], arg[2]

local function check(cond, what)
    if not cond then error("check failed: " .. what, 2) end
end

local manifestName = Framework.BundleManifest.FileName("app")

if mode == "update" then
    local d = Script.Downloader.WebRequestDownloader(value, 4)
    check(host.await(d:DownloadVersion("version.txt")) == "2\n", "version text")

    local manifest = host.await(d:DownloadManifest(manifestName))
    check(manifest.Version == 2, "new manifest")

    local list = host.await(d:GetDownloadList(manifest))
    local names = {}
    for i, info in ipairs(list) do names[i] = info.FullName end
    check(table.concat(names, ",") == "news,extra.hd", "download list: " .. table.concat(names, ","))

    local transfer = d:DownloadBundles(list)
    local published, last = 0, nil
    transfer:Callbackable():OnProgressCallback(function(p)
        published = published + 1
        last = p.CompletedSize
    end)
    check(host.await(transfer) == true, "bundles downloaded")
    local p = transfer.Progress
    check(published > 0 and last == p.TotalSize, "progress reached the total size")
    check(p.CompletedCount == 2 and p.TotalCount == 2, "counts")

    check(Framework.BundleManifest.LoadLatest("app").Version == 1, "installed manifest untouched before saving")
    check(d:SaveManifest(manifestName, manifest) == true, "manifest saved")
    check(host.await(d:GetDownloadList(manifest))[1] == nil, "nothing left to fetch")
elseif mode == "restart" then
    local latest = Framework.BundleManifest.LoadLatest("app")
    check(latest.Version == 2, "the saved manifest is the latest")
    local fresh = 0
    for _, info in ipairs(latest:GetAll()) do
        if info.Name == "news" or info.Name == "extra" then
            check(Script.Utility.UtilMd5.md5file(value .. info.Filename) == info.Hash, info.Filename .. " intact")
            fresh = fresh + 1
        end
    end
    check(fresh == 2, "both new bundles named by the manifest")
elseif mode == "slow-update" then
    local d = Script.Downloader.WebRequestDownloader(value, 2)
    d.MaxBytesPerSecond = 6 * 1024 * 1024
    d.RetryDelay = 0.05
    local manifest = host.await(d:DownloadManifest(manifestName))
    local list = host.await(d:GetDownloadList(manifest))
    check(host.await(d:DownloadBundles(list)) == true, "bundles downloaded")
    check(d:SaveManifest(manifestName, manifest) == true, "manifest saved")
    print("updated")
elseif mode == "check-complete" then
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
    error("usage: update BASE_URL | restart FOLDER | slow-update BASE_URL | check-complete FOLDER")
end
