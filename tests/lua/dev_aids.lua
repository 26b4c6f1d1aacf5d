-- The Test component and the Readme asset.
local logged = require("support.check").logged

local go = Engine.GameObject("aids")
local test = go:AddComponent("Test")
assert(test ~= nil)
host.frames(1)
assert(logged("Test: weak cache filled with 16 entries"))
collectgarbage()
assert(test.CacheCount == 0, "nothing else holds the cached tables")

-- The sample routines log before their wait at once and after it a second later.
assert(logged("Test routine 1: before wait") and logged("Test routine 2: before wait"))
assert(not logged("Test routine 1: after wait"))
local t0 = Engine.Time.realtimeSinceStartup
while not test.RoutinesDone do
    host.frames(1)
    assert(Engine.Time.realtimeSinceStartup - t0 < 10, "routines did not finish")
end
assert(logged("Test routine 1: after wait") and logged("Test routine 2: after wait (1)"))

local readme = Readme()
readme.title = "About"
local s = Readme.Section()
s.heading, s.text, s.linkText, s.url = "Intro", "Hello", "site", "https://example.invalid/"
readme.sections = { s }
readme.loadedLayout = true
assert(readme.title == "About" and readme.loadedLayout)
assert(#readme.sections == 1 and readme.sections[1].url == "https://example.invalid/")
assert(readme.icon == nil)
