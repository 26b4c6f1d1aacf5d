-- Update sessions FIRST .. FIRST + COUNT - 1 of update_sessions.sh at once, each
-- a downloader of its own stepping through its manifest, download list and
-- bundles as each result ends. Frames run as host.waitUntil steps them (at most
-- 1 ms apart while nothing is due), as a host waiting on the network would.
-- Prints "<session>\t<bundles fetched>\t<result>" per session.
-- Usage: ferlow lua sessions.lua BASE PARALLEL FIRST COUNT
local base, parallel, first, count = arg[1], tonumber(arg[2]), tonumber(arg[3]), tonumber(arg[4])
local sessions = {}
for k = first, first + count - 1 do
  local d = Script.Downloader.WebRequestDownloader(base, parallel)
  sessions[#sessions + 1] = {k = k, d = d, step = d:DownloadManifest(("manifest_s%d.dat"):format(k)), stage = 1}
end
local left = #sessions
local function advance()
  for _, s in ipairs(sessions) do
    if s.stage <= 3 and s.step.IsDone then
      if s.step.Exception then
        print(s.k, 0, tostring(s.step.Exception))
        s.stage, left = 4, left - 1
      elseif s.stage == 1 then
        s.step, s.stage = s.d:GetDownloadList(s.step.Result), 2
      elseif s.stage == 2 then
        s.count = #s.step.Result
        s.step, s.stage = s.d:DownloadBundles(s.step.Result), 3
      else
        print(s.k, s.count, tostring(s.step.Result))
        s.stage, left = 4, left - 1
      end
    end
  end
  return left == 0
end
host.waitUntil(advance, 170)
