-- The objects the tweening page animates: a UI panel with a canvas group, a
-- text label and a ship with a plain transform.
panel = Engine.GameObject("Panel")
panel:AddComponent("RectTransform")
panel:AddComponent("CanvasGroup")
panel = panel:GetComponent("RectTransform")
label = Engine.GameObject("Label")
label:AddComponent("RectTransform")
label = label:AddComponent("Text")
ship = Engine.GameObject("Ship").transform
