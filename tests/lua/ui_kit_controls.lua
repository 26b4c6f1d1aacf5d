-- The UI kit from Lua: a column laid out by a vertical group, a slider and a
-- text field driven through injected pointer, keys and text, their events
-- reaching Lua listeners; a canvas group locking the slider; a dropdown with
-- option sprites closed by its blocker.
local testing = require("support.check")
local check, failure = testing.check, testing.failure

local V2 = Engine.Vector2
local Input = Engine.Input
Engine.Screen.SetResolution(320, 200)

local uiObject = require("support.ui").uiObject

local canvasGo = Engine.GameObject("Canvas")
local canvasRt = canvasGo:AddComponent("RectTransform")
canvasGo:AddComponent("Canvas")
canvasGo:AddComponent("GraphicRaycaster")
Engine.GameObject("EventSystem"):AddComponent("EventSystem")

-- A column of three rows: 10 padding, 4 between, each 20 high.
local columnGo, columnRt = uiObject("Column", canvasRt, 200, 0, 100, 200)
local column = columnGo:AddComponent("VerticalLayoutGroup")
column.padding = Engine.RectOffset(10, 10, 10, 10)
column.spacing = 4
column.childForceExpandHeight = false
check(failure(function() column.childAlignment = 9 end):find("ArgumentOutOfRangeException", 1, true),
      "an alignment out of range is refused")
local rows = {}
for i = 1, 3 do
    local go, rt = uiObject("Row" .. i, columnRt, 0, 0, 10, 10)
    local e = go:AddComponent("LayoutElement")
    e.preferredHeight = 20
    rows[i] = rt
end
host.frames(1)
local corners = rows[3]:GetWorldCorners()
check(corners[1].x == 210 and corners[3].x == 290, "rows fill the padded width")
check(corners[3].y == 200 - 10 - 2 * 24 and corners[1].y == 200 - 10 - 2 * 24 - 20, "the third row's place")

-- A slider: a press on the track and the arrow keys.
local sliderGo = uiObject("Slider", canvasRt, 20, 150, 100, 20)
sliderGo:AddComponent("Image")
local slider = sliderGo:AddComponent("Slider")
slider.maxValue = 10
slider.wholeNumbers = true
local values = {}
slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
host.frames(1)
Input.InjectClick(V2(50, 160))
host.frames(1)
check(slider.value == 3 and values[1] == 3, "a press at 30% sets 3 (" .. tostring(slider.value) .. ")")
Input.InjectKeyTap(Engine.KeyCode.RightArrow)
host.frames(1)
check(slider.value == 4 and #values == 2, "the right arrow steps up by one")

-- A text field: typed text, committed CJK text, the submit event.
local fieldGo = uiObject("Field", canvasRt, 20, 60, 160, 30)
fieldGo:AddComponent("Image")
local labelGo = uiObject("Label", fieldGo.transform, 0, 0, 160, 30)
local label = labelGo:AddComponent("Text")
local field = fieldGo:AddComponent("InputField")
field.textComponent = label
field.characterLimit = 8
local submitted, changes = nil, 0
field.onSubmit:AddListener(function(text) submitted = text end)
field.onValueChanged:AddListener(function() changes = changes + 1 end)
Input.InjectClick(V2(40, 70))
host.frames(1)
check(field.isFocused, "a click focuses the field")
Input.InjectText("id:")
Input.InjectText("用户名")
host.frames(1)
check(field.text == "id:用户名" and label.text == field.text, "typed and committed text arrive in order")
check(field.caretPosition == 6, "the caret counts characters")
Input.InjectText("abcdef")
host.frames(1)
check(field.text == "id:用户名ab", "the limit cuts what is typed")
Input.InjectKeyTap(Engine.KeyCode.Return)
host.frames(1)
check(submitted == "id:用户名ab" and not field.isFocused, "Return submits and leaves the field")
check(changes == 2, "each change announced once")
field.contentType = Engine.InputField.Password
check(field.displayText == "********", "a password shows masked")

-- A canvas group over the slider: locked, then let through to the canvas.
local group = sliderGo:AddComponent("CanvasGroup")
group.interactable = false
check(not slider:IsInteractable() and slider.interactable, "the group locks the slider, whose own flag stays on")
check(slider.currentSelectionState == 4, "a locked slider shows its disabled state")
Input.InjectClick(V2(110, 160))
host.frames(1)
check(slider.value == 4, "a locked slider ignores the pointer")
group.interactable = true
group.blocksRaycasts = false
Input.InjectClick(V2(110, 160))
host.frames(1)
check(slider.value == 4, "a group that does not block raycasts lets the pointer through")
group.ignoreParentGroups = true
group.blocksRaycasts = true
Input.InjectClick(V2(110, 160))
host.frames(1)
check(slider.value == 9 and group.ignoreParentGroups, "an unlocked, blocking group lets the slider take the press")

-- A dropdown whose second option has a sprite, and its blocker.
local dropGo = uiObject("Dropdown", canvasRt, 200, 20, 100, 20)
dropGo:AddComponent("Image")
local captionIcon = uiObject("CaptionIcon", dropGo.transform, 80, 0, 20, 20):AddComponent("Image")
local templateGo = uiObject("Template", dropGo.transform, 0, -40, 100, 40)
local itemGo = uiObject("Item", templateGo.transform, 0, 20, 100, 20)
itemGo:AddComponent("Image")
itemGo:AddComponent("Toggle")
uiObject("Label", itemGo.transform, 0, 0, 80, 20):AddComponent("Text")
local drop = dropGo:AddComponent("Dropdown")
drop.template = templateGo:GetComponent("RectTransform")
drop.captionImage = captionIcon
local picture = Engine.Png.Load("../data/ui_visual_sprite_modes.png")
local star = Engine.Sprite.Create(picture, Engine.Rect(0, 0, 8, 8))
drop:AddOption("Plain")
drop:AddOption("Star", star)
check(drop:GetOptionImage(1) == star and drop:GetOptionImage(0) == nil, "option sprites by index")
check(not captionIcon.enabled, "the caption image hides for an option without a sprite")
drop.value = 1
check(captionIcon.sprite == star and captionIcon.enabled, "the caption shows the chosen option's sprite")
check(failure(function() drop:SetOptionImage(5, star) end):find("ArgumentOutOfRangeException", 1, true),
      "an option index out of range is refused")
drop:Show()
host.frames(1)
check(drop.isExpanded and drop.blocker ~= nil, "the open list has a blocker")
Input.InjectClick(V2(10, 190))
host.frames(1)
check(not drop.isExpanded and drop.blocker == nil and drop.value == 1, "a click outside closes the list unchanged")
