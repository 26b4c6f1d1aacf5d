-- Building blocks shared by the Lua UI tests.
local M = {}

-- A UI object under `parent`, placed by its lower-left corner in canvas
-- pixels; returns the object and its rectangle.
function M.uiObject(name, parent, x, y, w, h)
    local V2 = Engine.Vector2
    local go = Engine.GameObject(name)
    local rt = go:AddComponent("RectTransform")
    rt:SetParent(parent, false)
    rt.anchorMin, rt.anchorMax, rt.pivot = V2(0, 0), V2(0, 0), V2(0, 0)
    rt.sizeDelta = V2(w, h)
    rt.anchoredPosition = V2(x, y)
    return go, rt
end

return M
