-- The main module. The scene's Script.Launcher runs
--     local cls = require("app.main"); return extends(target, cls)
-- once the start-up has loaded the bundles, the localisation and the module
-- loaders, and from then on calls this table's functions with the Launcher
-- component: awake, enable, disable, update, pause, resume, quit, destroy.
-- `start` and the Launcher's first `enable` never arrive (they come before the
-- start-up ends): put what runs first in `awake`.
local clicker = require("app.clicker")

local Game = {}

function Game.awake(launcher)
    clicker.Open(Engine.Application.persistentDataPath .. "/save.db")
    clicker.ShowScreen()
    -- The labels follow the language (and, under `ferlow dev`, edited strings).
    Framework.Localization.Current():AddCultureChanged(function() clicker.Refresh() end)
    Logger.Log("{{NAME}} started with " .. clicker.count .. " clicks saved")
end

function Game.quit(launcher)
    Logger.Log("{{NAME}} quits")
end

function Game.destroy(launcher)
    clicker.Close()
end

return Game
