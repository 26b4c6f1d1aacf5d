-- A canvas holding the global window manager, as the sample's first scene has.
local canvas = Engine.GameObject("Canvas")
canvas:AddComponent("RectTransform")
canvas:AddComponent("Canvas")
canvas:AddComponent("GlobalWindowManager")
