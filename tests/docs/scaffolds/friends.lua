-- The "Friends" list of the page's template, made from Lua: a scroll rect
-- whose content panel holds the rows, and the list adapter on it.
local friends = Engine.GameObject("Friends")
friends:AddComponent("RectTransform").sizeDelta = Engine.Vector2(300, 400)
local content = Engine.GameObject("Content")
local panel = content:AddComponent("RectTransform")
panel:SetParent(friends.transform, false)
friends:AddComponent("ScrollRect").content = panel
friends:AddComponent("ListViewBindingAdapter")
