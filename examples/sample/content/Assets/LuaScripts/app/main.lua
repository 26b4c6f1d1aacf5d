-- The main module: builds the game table whose functions receive the
-- lifecycle moments. The Launcher runs `return extends(target, cls)` on it;
-- the host's default `extends` serves (a game may define its own global
-- `extends` here instead; see docs/startup.md). Its own `extends` copies the
-- table, with the Launcher component as the field "target":
function extends(target, cls)
    local t = {}
    for k, v in pairs(cls) do t[k] = v end
    t.target = target
    return t
end

local hall = require("hall.lobby")
local config = require("app.config")

local Game = {}
local frames = 0

function Game.awake(component)
    Logger.LogWarn("awake")
    if config.quitInAwake then
        Engine.Application.Quit()
        return
    end
    Logger.LogWarn(hall.Greeting())
    hall.OpenWindow()
    if config.console then hall.OpenConsole() end
end

-- No `start` here: the Launcher's start moment and its first enable come
-- before the start-up ends (it waits for the module bundles), so they never
-- reach the script. What must run first goes in `awake`.

function Game.update(component)
    frames = frames + 1
    Logger.LogWarn("update " .. frames)
    if frames == config.demoClickFrame then
        -- A scripted press of the lobby's Play button, as a player would click it
        -- (screen pixels from the lower-left corner; the button sits 100 below centre).
        Engine.Input.InjectClick(Engine.Vector2(Engine.Screen.width / 2, Engine.Screen.height / 2 - 100))
    end
    -- Headless runs end by themselves; in a window the player closes it.
    if Engine.Application.isBatchMode and config.quitAfterFrames > 0 and frames >= config.quitAfterFrames then
        Engine.Application.Quit()
    end
end

function Game.pause(component) Logger.LogWarn("pause") end
function Game.resume(component) Logger.LogWarn("resume") end
function Game.quit(component) Logger.LogWarn("quit") end
function Game.destroy(component) Logger.LogWarn("destroy") end

return Game
