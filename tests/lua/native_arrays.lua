-- Native arrays of the value types, reached from the members that use them:
-- a mesh's vertices, colours, texture coordinates and triangles, and
-- RectTransform.GetWorldCorners filling a four-element array.
local check = require("support.check").check
local failure = require("support.check").failure
local V3, V2, C = Engine.Vector3, Engine.Vector2, Engine.Color

-- A mesh built by the vertex builder, read and changed element by element.
local vh = Engine.VertexHelper()
vh:AddVert(V3(0, 0, 0), C(1, 0, 0, 1), V2(0, 0))
vh:AddVert(V3(10, 0, 0), C(0, 1, 0, 1), V2(1, 0))
vh:AddVert(V3(10, 10, 0), C(0, 0, 1, 1), V2(1, 1))
vh:AddTriangle(0, 1, 2)
local mesh = Engine.Mesh()
vh:FillMesh(mesh)
local vertices = mesh.vertices
check(vertices.Length == 3 and #mesh.colors == 3 and mesh.uv.Length == 3 and mesh.vertexCount == 3, "three vertices")
check(vertices[1] == V3(10, 0, 0), "element read: " .. tostring(vertices[1]))
check(mesh.colors[2] == C(0, 0, 1, 1) and mesh.uv[2] == V2(1, 1), "colour and uv reads")
check(mesh.triangles[2] == 2, "triangle read")
local e = vertices[1]
e.y = 5
check(mesh.vertices[1] == V3(10, 0, 0), "an element read is a copy")
vertices[1] = e                     -- stored back into the mesh itself
mesh.colors[0] = C(1, 1, 1, 0.5)
mesh.uv[0] = V2(0.25, 0.75)
check(mesh.vertices[1] == V3(10, 5, 0), "element write reaches the mesh")
local back = Engine.VertexHelper(mesh)
check(back:GetPosition(1) == V3(10, 5, 0), "the builder starts from the changed mesh")
check(math.abs(back:GetColor(0).a - 128 / 255) < 1e-6, "colour written: " .. tostring(back:GetColor(0).a))
check(failure(function() return vertices[3] end):find("index 3 is outside the array (length 3)", 1, true), "bounds")
check(failure(function() vertices[0] = C() end):find("Engine.Vector3", 1, true), "element type")

-- Whole arrays are replaced by assignment (from a table or an array).
mesh.vertices = {V3(1, 2, 3)}
mesh.triangles = {}
check(mesh.vertexCount == 1 and mesh.vertices[0] == V3(1, 2, 3), "assigned from a table")
mesh.uv = Lua.NativeArray("Engine.Vector2", 2)
check(mesh.uv.Length == 2 and mesh.uv[1] == V2(0, 0), "assigned from an array")
mesh.triangles = {0, 0, 5}
check(failure(Engine.VertexHelper, mesh):find("a triangle names vertex 5 of 1", 1, true), "bad triangles refused")
mesh:Clear()
check(mesh.vertexCount == 0, "cleared")

-- GetWorldCorners fills an array the caller keeps.
local go = Engine.GameObject("corners")
local rt = go:AddComponent("RectTransform")
rt.sizeDelta = V2(100, 50)
local corners = Lua.NativeArray("Engine.Vector3", 4)
rt:GetWorldCorners(corners)
local asTable = rt:GetWorldCorners()
for i = 0, 3 do check(corners[i] == asTable[i + 1], "corner " .. i .. ": " .. tostring(corners[i])) end
check(corners[2] == V3(50, 25, 0), "top right corner: " .. tostring(corners[2]))
check(failure(function() rt:GetWorldCorners(Lua.NativeArray("Engine.Vector3", 3)) end)
    :find("at least four Engine.Vector3", 1, true), "too short an array")
check(failure(Lua.NativeArray, "Engine.Ray", 1):find("no native arrays of 'Engine.Ray'", 1, true), "unknown type")
