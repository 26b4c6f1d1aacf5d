-- `ferlow test` runs this file against the packed game: the package's start-up
-- has run (bundles, localisation, main module), and the data folder is a
-- fresh one. Change the game, run `ferlow pack` (see the README), then test.
local clicker = require("app.clicker")

local function label(path)
    return Engine.GameObject.Find("Main").transform:Find(path):GetComponent("Text").text
end

host.frames(1)
assert(clicker.count == 0, "a fresh data folder starts at 0, got " .. clicker.count)
assert(label("Count") == "Clicks: 0", label("Count"))

-- Press the button as a player would: a click at its place on the screen
-- (pixels from the lower-left corner; the button sits 100 above the centre).
Engine.Input.InjectClick(Engine.Vector2(Engine.Screen.width / 2, Engine.Screen.height / 2 + 100))
host.frames(2)
assert(clicker.count == 1, "one click counted, got " .. clicker.count)
assert(clicker.history.Count == 1 and clicker.history:Get(0).text == "Click number 1")

-- The second language.
host.await(Framework.Localization.Current():SetCulture("zh-CN"))
assert(label("Click/Label") == "点我", label("Click/Label"))
assert(label("Count") == "点击次数：1", label("Count"))

-- The clicks are saved: a new connection to the same file reads them back.
clicker.Close()
clicker.Open(Engine.Application.persistentDataPath .. "/save.db")
assert(clicker.count == 1, "the saved count, got " .. clicker.count)
assert(clicker.history.Count == 1 and clicker.history:Get(0).text == "第 1 次点击")
