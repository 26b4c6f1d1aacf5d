-- Run by content_update_nginx.sh through `ferlow lua --app PACKAGE`.
--   update BASE_URL      the whole content update, as a game script drives it
--   restart FOLDER       the next start: the saved manifest is the latest and the
--                        new bundles sit in the storable FOLDER, intact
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
else
    error("usage: update BASE_URL | restart FOLDER")
end
