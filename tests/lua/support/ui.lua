-- Building blocks shared by the Lua UI tests.
local M = {}

local V2 = Engine.Vector2

-- A UI object under `parent`, placed by its lower-left corner in canvas pixels.
function M.uiObject(name, parent, x, y, w, h)
    local go = Engine.GameObject(name)
    local rt = go:AddComponent("RectTransform")
    rt:SetParent(parent, false)
    rt.anchorMin, rt.anchorMax, rt.pivot = V2(0, 0), V2(0, 0), V2(0, 0)
    rt.sizeDelta = V2(w, h)
    rt.anchoredPosition = V2(x, y)
    return go, rt
end

return M
