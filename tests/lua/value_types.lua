-- Value types and enumerations as scripts use them.
local V3 = Engine.Vector3
local go = Engine.GameObject("mover")
local t = go.transform

-- A property read is a copy until it is stored back.
t.position = V3(1, 2, 3)
local p = t.position
p.x = 10
assert(t.position.x == 1, "changing a copy leaves the transform alone")
t.position = p
assert(t.position.x == 10)

-- Tables stand in for values, missing fields 0.
t.localScale = { y = 2 }
assert(t.localScale == V3(0, 2, 0))

-- Operators and helpers.
assert(V3(1, 0, 0) + V3(0, 1, 0) == V3(1, 1, 0))
assert((V3(3, 4, 0)).magnitude == 5)
assert(V3.Dot(V3.up, V3.right) == 0)
assert(tostring(Engine.Vector2(1, 2)) == "(1.00, 2.00)")
local q = Engine.Quaternion.Euler(0, 90, 0)
local r = q * V3.forward
assert(math.abs(r.x - 1) < 1e-5 and math.abs(r.z) < 1e-5, tostring(r))

-- A block of another type is refused.
local ok, err = pcall(function() t.position = Engine.Color(1, 1, 1) end)
assert(not ok and err:find("invalid userdata for Engine.Vector3", 1, true), err)

-- Enumerations: one Lua value per value.
assert(rawequal(Tweening.Ease.OutQuad, Tweening.Ease.FromInt(Tweening.Ease.OutQuad.value)))
assert(tostring(Tweening.LoopType.Yoyo) == "Yoyo")
