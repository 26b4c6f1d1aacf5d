-- The mesh effects, interaction components and utilities as scripts reach
-- them: fields, overloads, callbacks and error texts, in a running host.
local testing = require("support.check")
local check, failure, logged = testing.check, testing.failure, testing.logged

-- UIPolygon: both DrawPolygon forms, the empty list and a wrong argument.
local polyGo = Engine.GameObject("poly")
local poly = polyGo:AddComponent("UIPolygon")
check(poly.sides == 3 and poly.fill and poly.rotation == 0, "polygon defaults")
poly:DrawPolygon(5)
check(poly.sides == 5 and #poly.VerticesDistances == 6, "regular form")
poly:DrawPolygon({1, 0.5, 1, 0.5})
local d = poly.VerticesDistances
check(poly.sides == 4 and #d == 5 and d[2] == 0.5 and d[5] == 1, "list form repeats the first entry")
check(failure(poly.DrawPolygon, poly, {}):find("ArgumentException", 1, true), "empty list raises")
check(poly.sides == 4, "a failed DrawPolygon changes nothing")
check(failure(poly.DrawPolygon, poly, "x"):find("invalid arguments to UIPolygon.DrawPolygon!", 1, true),
      "no form takes a string")
check(poly.mainTexture ~= nil and poly.texture == nil, "white texture stands in")
poly.color = Engine.Color(1, 0, 0, 1)
check(poly.color == Engine.Color.red and poly.raycastTarget, "a graphic's members on the polygon")

-- UIGradient over a vertex helper: bottom red, top blue.
local g = Engine.Gradient()
g:SetKeys({Engine.GradientColorKey(Engine.Color.red, 0), Engine.GradientColorKey(Engine.Color.blue, 1)},
          {Engine.GradientAlphaKey(1, 0)})
local gradGo = Engine.GameObject("grad")
local grad = gradGo:AddComponent("UIGradient")
check(grad.GradientType == 0 and grad.Offset == 0 and grad.gradient == nil, "gradient defaults")
grad.gradient = g
host.frames(1)
local vh = Engine.VertexHelper()
vh:AddVert(Engine.Vector3(0, 0, 0), Engine.Color.white, Engine.Vector2(0, 0))
vh:AddVert(Engine.Vector3(0, 10, 0), Engine.Color.white, Engine.Vector2(0, 1))
vh:AddVert(Engine.Vector3(10, 10, 0), Engine.Color.white, Engine.Vector2(1, 1))
vh:AddTriangle(0, 1, 2)
grad:ModifyMesh(vh)
check(vh:GetColor(0) == Engine.Color.red and vh:GetColor(2) == Engine.Color.blue, "vertical gradient")
grad.GradientType = 1
grad:ModifyMesh(vh)
check(vh:GetColor(1) == Engine.Color.red and vh:GetColor(2) == Engine.Color.blue, "horizontal gradient")

-- TextSpacing without a label logs and leaves the mesh; its Line record.
local spacing = gradGo:AddComponent("TextSpacing")
check(spacing.Spacing == 1, "spacing default")
spacing.Spacing = 3
spacing:ModifyMesh(vh)
check(logged("Missing Text component"), "missing label logged")
check(vh:GetPosition(2) == Engine.Vector3(10, 10, 0), "mesh unchanged")
local line = TextSpacing.Line(6, 3)
check(line.StartVertexIndex == 6 and line.EndVertexIndex == 23 and line.VertexCount == 18, "line record")
check(not pcall(function() line.VertexCount = 1 end), "line fields are read-only")

-- EditToggle: both objects follow a script refresh only when both are set.
local onGo, offGo = Engine.GameObject("on"), Engine.GameObject("off")
local toggle = Engine.GameObject("toggle"):AddComponent("Script.Component.EditToggle")
toggle.onObj = onGo
toggle:RefreshUI()
check(onGo.activeSelf and offGo.activeSelf, "only onObj: nothing changes")
toggle.offObj = offGo
check(toggle.offObj == offGo, "offObj reads back")
toggle:RefreshUI()
check(not onGo.activeSelf and offGo.activeSelf, "off: offObj shown")
toggle.isOn = true  -- an engine toggle underneath: its value change refreshes
check(onGo.activeSelf and not offGo.activeSelf, "on: onObj shown")

-- CustomContentSizeFitter takes a Lua function.
local fitter = Engine.GameObject("fit"):AddComponent("Script.Component.CustomContentSizeFitter")
check(fitter.extraFunc == nil, "no callback by default")
local calls = 0
fitter.extraFunc = function() calls = calls + 1 end
fitter.extraFunc()
check(calls == 1, "callback stored")

-- ScrollRectAutoScroll and ButtonColorChange members.
local auto = Engine.GameObject("auto"):AddComponent("Script.Utility.ScrollRectAutoScroll")
check(auto.scrollSpeed == 10, "scroll speed default")
auto.scrollSpeed = 4
auto:OnPointerEnter(nil)
auto:OnPointerExit({})
check(auto.scrollSpeed == 4, "scroll speed set")
Engine.Object.DestroyImmediate(auto.gameObject)  -- it has no scroll view to drive
local colors = Engine.GameObject("colors"):AddComponent("ButtonColorChange")
host.frames(1)
colors:DownChangeColors()  -- no images recorded: nothing to tint, no error
colors:UpChangeColors()

-- Util and RaycastUtil.
local U = Script.Utility.Util
check(U.GetTime():match("^%d+$") and #U.GetTime() == 13, "time stamp digits")
U.TestStringArr({"first line", "second line"})
check(logged("first line") and logged("second line"), "string array logged")
check(failure(U.TestStringArr, nil):find("ArgumentNullException", 1, true), "nil array raises")
check(U.ReadFile("/nonexistent/ferlow/file.txt") == nil, "missing file reads none")
local src = os.tmpname()
local f = assert(io.open(src, "wb"))
f:write("copy\0me")
f:close()
check(U.ReadFile(src) == "copy\0me", "ReadFile text")
local dest = src .. ".copy"
local routine = U.Copy(src, dest)
-- Frames run unpaced here, so wait by the clock (bounded), not by a frame count.
local deadline = os.time() + 20
while routine.IsRunning and os.time() < deadline do host.frames(1) end
check(not routine.IsRunning and routine.Error == nil, "copy finished")
local copied = assert(io.open(dest, "rb"))
check(copied:read("a") == "copy\0me", "copied bytes")
copied:close()
os.remove(src)
os.remove(dest)
check(U.IsPointerOverUIObject() == false, "nothing under the pointer")
check(Script.Utility.Util() ~= nil and Script.Utility.RaycastUtil() ~= nil, "constructors")

local hit, record = Script.Utility.RaycastUtil.Raycast(Engine.Ray(Engine.Vector3(0, 0, -100), Engine.Vector3(0, 1, 0)))
check(hit == false and record ~= nil and record.collider == nil and record.distance == 0, "a miss")
local boxGo = Engine.GameObject("box")
boxGo.transform.localPosition = Engine.Vector3(0, 0, 5)
boxGo:AddComponent("BoxCollider")
host.frames(1)
hit, record = Script.Utility.RaycastUtil.Raycast(Engine.Ray(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1)))
check(hit == true and math.abs(record.distance - 4.5) < 1e-4, "a hit on the box")
check(record.collider ~= nil and record.collider.gameObject == boxGo, "the hit's collider")
Engine.Object.DestroyImmediate(boxGo)
check(record.collider == nil, "a kept record forgets a destroyed collider")
