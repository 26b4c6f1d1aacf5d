-- Engine.WebRequest against loopback servers (run by web_requests_test.cpp):
-- arg[1] the in-process HTTP server, arg[2] a refused address, arg[3] the
-- TLS peer's port, arg[4] the test CA file, arg[5] a scratch folder,
-- arg[6] a plain HTTP peer in another process (for the large download).
local base, refused, tlsPort, caFile, dir, other = table.unpack(arg)
local W = Engine.WebRequest

local function check(ok, what) if not ok then error(what, 2) end end
local function send(req) return host.await(req:Send()) end

-- Each method, headers and body forms: /echo answers
-- "METHOD|Content-Type|X-Test|body".
do
    local withHeader = W.Get(base .. "/echo")
    withHeader:SetRequestHeader("X-Test", "a")
    local cases = {
        {"GET with a header", withHeader, "GET||a|"},
        {"form fields", W.Post(base .. "/echo", {b = "x y", a = "1&2"}),
            "POST|application/x-www-form-urlencoded||a=1%262&b=x+y"},
        {"raw body", W.Post(base .. "/echo", "raw\0bytes", "text/plain"), "POST|text/plain||raw\0bytes"},
        {"json", W.PostJson(base .. "/echo", '{"k":1}'), 'POST|application/json||{"k":1}'},
        {"put", W.Put(base .. "/echo", "data"), "PUT|application/octet-stream||data"},
        {"delete", W.Delete(base .. "/echo"), "DELETE|||"},
        {"any method", W(base .. "/echo", "PATCH"), "PATCH|||"},
    }
    for _, c in ipairs(cases) do
        local r = send(c[2])
        check(r.IsSuccess and r.ResponseCode == 200 and r.Result == "Success", c[1] .. ": " .. r.Error)
        check(r.Text == c[3], c[1] .. ": " .. r.Text)
        check(r:GetHeader("x-reply") == "yes" and r.Headers["x-reply"] == "yes", c[1] .. ": response header")
    end
    local head = send(W.Head(base .. "/echo"))
    check(head.IsSuccess and head.ResponseCode == 200 and head.Data == "", "head: " .. head.Error)
    local ok, err = pcall(W, base, "GE T")
    check(not ok and err:find("Invalid request method", 1, true), tostring(err))
end

-- The body as bytes and as text; a status of 400 or more is a response too.
do
    local r = send(W.Get(base .. "/bom"))
    check(r.Data == "\239\187\191\0\1\255" and r.Text == "\0\1\255", "bytes and text")
    r = send(W.Get(base .. "/missing"))
    check(not r.IsSuccess and r.Result == "ProtocolError" and r.ResponseCode == 404, r.Result)
    check(r.Error == "HTTP/1.1 404 Not Found" and r.Text == "Not Found", r.Error)
end

-- Redirects: followed up to the limit, never to a local file.
do
    local function follow(path, limit)
        local req = W.Get(base .. path)
        if limit then req.RedirectLimit = limit end
        return send(req)
    end
    local r = follow("/r2", 2)
    check(r.IsSuccess and r.Text == "GET|||", "two redirects within a limit of two: " .. r.Error)
    r = follow("/r2", 1)
    check(not r.IsSuccess and r.Error:find("redirects", 1, true), "past the limit: " .. r.Error)
    r = follow("/r2", 0)
    check(not r.IsSuccess and r.Result == "ConnectionError", "no redirects at all: " .. r.Error)
    r = follow("/tofile")
    check(not r.IsSuccess and r.Result == "ConnectionError" and r.Error ~= "" and r.Data == "", "file: " .. r.Error)
end

-- Every failure is a response with an error text, never a raised error.
do
    local stalled = W.Get(base .. "/stall")
    stalled.Timeout = 0.2
    local cases = {
        {"refused", W.Get(refused), "onnect"},
        {"DNS", W.Get("http://" .. string.rep("a", 64) .. ".invalid/"), "resolve"},
        {"certificate", W.Get("https://localhost:" .. tlsPort .. "/http"), "certificate"},
        {"time-out", stalled, "timed out"},
    }
    for _, c in ipairs(cases) do
        local r = send(c[2])
        check(not r.IsSuccess and r.Result == "ConnectionError",
            c[1] .. ": " .. r.Result)
        check(r.Error:find(c[3], 1, true), c[1] .. ": " .. r.Error)
    end
end

-- HTTPS: the setting adds the test CA; the host name is still checked.
do
    W.CaFile = caFile
    local r = send(W.Get("https://localhost:" .. tlsPort .. "/http"))
    check(r.IsSuccess and r.Text == "tls ok", "with the CA: " .. r.Error)
    r = send(W.Get("https://127.0.0.1:" .. tlsPort .. "/http"))
    check(not r.IsSuccess and r.Error:find("127.0.0.1", 1, true), "host name: " .. r.Error)
    W.CaFile = nil
end

-- Abort in the middle of a body; callbacks; upload progress.
do
    local req = W.Get(base .. "/stall")
    local seen
    local result = req:Send(function(r) seen = r end)
    for _ = 1, 100000 do
        if req.DownloadedBytes >= 2 then break end
        host.frames(1)
    end
    check(req.DownloadedBytes == 2 and not req.IsDone, "stalled after two bytes")
    req:Abort()
    local r = host.await(result)
    check(rawequal(r, seen) and r.Error == "Request aborted" and r.Result == "ConnectionError", r.Error)
    local ok = pcall(req.Send, req)
    check(not ok, "a request is sent once")

    local body = string.rep("u", 1 << 20)
    local up = W.Post(base .. "/count", body, "text/plain")
    r = send(up)
    check(r.Text == tostring(#body) and r.UploadedBytes == #body and up.UploadProgress == 1, "upload " .. r.Text)
end

-- A large body straight to a file (the test checks the process's memory).
do
    local n = 64 * 1024 * 1024
    local req = W.Get(other .. "/large?n=" .. n)
    local path = dir .. "/sub/large.bin"
    req:DownloadToFile(path)
    local steps = 0
    local result = req:Send()
    result:OnProgressCallback(function(p) steps = steps + 1 end)
    local r = host.await(result)
    check(r.IsSuccess and r.File == path and r.Data == "" and r.DownloadedBytes == n, "large: " .. r.Error)
    local f = assert(io.open(path, "rb"))
    check(f:seek("end") == n, "file size")
    f:close()
    check(steps > 0 and result.Progress == 1, "progress was reported")
end
