-- A screen built and driven from Lua, headless: a canvas with a button, a
-- toggle, a label and a scroll view, clicked and navigated through injected
-- input, then photographed through a camera.
local testing = require("support.check")
local check, failure = testing.check, testing.failure

local function near(a, b, eps) return math.abs(a - b) <= (eps or 1e-4) end

local V2 = Engine.Vector2
local Input = Engine.Input

Engine.Screen.SetResolution(320, 200)

local uiObject = require("support.ui").uiObject

local canvasGo = Engine.GameObject("Canvas")
local canvasRt = canvasGo:AddComponent("RectTransform")
local canvas = canvasGo:AddComponent("Canvas")
canvasGo:AddComponent("GraphicRaycaster")
local events = Engine.GameObject("EventSystem"):AddComponent("EventSystem")
check(canvasGo.transform == canvasRt, "the rectangle replaced the plain transform")
check(canvas.renderMode == Engine.RenderMode.ScreenSpaceOverlay and canvas.isRootCanvas, "canvas defaults")
check(canvasRt.rect.width == 320 and canvasRt.rect.height == 200, "an overlay canvas takes the screen's size")

-- Layout: anchors, pivot and size give the rectangle.
local panelGo, panelRt = uiObject("Panel", canvasRt, 0, 120, 320, 80)
local panel = panelGo:AddComponent("Image")
panel.color = Engine.Color(0, 0.5, 0, 1)
panel.raycastTarget = false
check(panelRt.rect.width == 320 and panelRt.rect.height == 80, "panel size")
panelRt.pivot = V2(0.5, 0.5)
check(panelRt.rect.x == -160 and panelRt.rect.y == -40, "the rect's origin is the pivot")
panelRt.pivot = V2(0, 0)
panelRt.anchoredPosition = V2(0, 120)
check(Engine.EventSystem.current == events, "current event system")

-- A button: a click by injection runs the Lua listener.
local buttonGo = uiObject("Button", canvasRt, 20, 20, 80, 30)
local buttonImage = buttonGo:AddComponent("Image")
local button = buttonGo:AddComponent("Button")
local clicks, other = 0, 0
local function onClick() clicks = clicks + 1 end
button.onClick:AddListener(onClick)
button.onClick:AddListener(function() other = other + 1 end)
check(button.onClick.listenerCount == 2, "two listeners")
check(button.targetGraphic == buttonImage, "the button's own image is its target")

host.frames(1)
Input.InjectClick(V2(40, 30))
host.frames(1)
check(clicks == 1 and other == 1, "an injected click over the button runs its listeners (" .. clicks .. ")")
check(events.currentSelectedGameObject == buttonGo, "the pressed button is selected")

Input.InjectClick(V2(200, 30))  -- empty screen
host.frames(1)
check(clicks == 1, "a click elsewhere does nothing")
check(events.currentSelectedGameObject == nil, "and drops the selection")

-- Pressed while held, with the pressed colour over the image.
Input.InjectPointerDown(V2(30, 25))
host.frames(1)
check(button.currentSelectionState == 2 and button:IsPressed(), "held down: pressed")
check(Input.GetMouseButton(0) and Input.mousePosition == Engine.Vector3(30, 25, 0), "pointer state")
Input.InjectPointerUp(V2(30, 25))
host.frames(1)
check(clicks == 2, "down then up over the button is a click")

button.onClick:RemoveListener(onClick)
check(button.onClick.listenerCount == 1, "RemoveListener takes the function it was given")
button.onClick:Invoke()
check(clicks == 2 and other == 3, "Invoke runs the remaining listener")
check(failure(button.onClick.AddListener, button.onClick, nil):find("ArgumentNullException", 1, true),
      "a nil listener is refused")
-- A listener that raises is reported in the log; the frame goes on.
local function broken() error("listener broke") end
button.onClick:AddListener(broken)
Input.InjectClick(V2(40, 30))
host.frames(1)
local reported = false
for _, e in ipairs(host.logs()) do
    if e.type == 4 and e.message:find("listener broke", 1, true) then reported = true end
end
check(reported and other == 4, "a failing listener is logged as an exception")
button.onClick:RemoveListener(broken)
button.interactable = false
Input.InjectClick(V2(40, 30))
host.frames(1)
check(other == 4, "a button that is not interactable does not click")
button.interactable = true

-- A toggle to the right of the button.
local toggleGo = uiObject("Toggle", canvasRt, 140, 20, 30, 30)
toggleGo:AddComponent("Image")
local toggle = toggleGo:AddComponent("Toggle")
local seen = {}
toggle.onValueChanged:AddListener(function(on) seen[#seen + 1] = on end)
host.frames(1)
Input.InjectClick(V2(150, 30))
host.frames(1)
check(toggle.isOn and seen[1] == true, "a click switches the toggle on and announces it")
toggle.isOn = false
check(seen[2] == false, "setting isOn announces too")
toggle:SetIsOnWithoutNotify(true)
check(toggle.isOn and #seen == 2, "without notify: no announcement")

-- Navigation with the "Horizontal" button: from the button to the toggle.
events:SetSelectedGameObject(buttonGo)
Input.InjectButton("Horizontal", 1)
host.frames(1)
check(Input.GetButtonDown("Horizontal") and Input.GetAxisRaw("Horizontal") == 1, "Horizontal went down")
check(events.currentSelectedGameObject == toggleGo, "moving right selects the toggle")
host.frames(1)
check(Input.GetButton("Horizontal") and not Input.GetButtonDown("Horizontal"), "held, not down again")
Input.InjectButton("Horizontal", 0)
Input.InjectButton("Vertical", -1)
host.frames(1)
check(Input.GetButtonUp("Horizontal") and Input.GetAxisRaw("Vertical") == -1, "released, and Vertical down")
Input.InjectButton("Vertical", 0)
Input.InjectKeyTap(Engine.KeyCode.Return)  -- Submit on the selected toggle
host.frames(1)
check(not toggle.isOn, "Submit flips the selected toggle")
check(failure(Input.InjectButton, "Sideways", 1):find("Input Button Sideways is not setup.", 1, true),
      "an unknown button name")

-- A label: one quad per character, line feeds included; the fitter sizes it.
local labelGo, labelRt = uiObject("Label", canvasRt, 20, 70, 10, 10)
local label = labelGo:AddComponent("Text")
label.text = "Hi\nthere"
label.fontSize = 16
label.alignment = Engine.TextAnchor.MiddleCenter
label.color = Engine.Color(1, 1, 1, 1)
local fitter = labelGo:AddComponent("ContentSizeFitter")
fitter.horizontalFit = Engine.ContentSizeFitter.PreferredSize
fitter.verticalFit = Engine.ContentSizeFitter.PreferredSize
host.frames(1)
check(label.vertexCount == 8 * 4, "eight quads for eight characters")
check(label.preferredWidth > 0 and near(labelRt.rect.width, label.preferredWidth), "the fitter took the text's width")
check(labelRt.rect.height > 16, "two lines tall")
label.text = "a\255b"  -- invalid UTF-8: one replacement character
host.frames(1)
check(label.vertexCount == 3 * 4, "a malformed byte is one character")
check(failure(function() label.alignment = 9 end):find("ArgumentOutOfRangeException", 1, true), "bad alignment")
check(failure(Engine.Font, "/nonexistent/ferlow.ttf"):find("FileNotFoundException", 1, true), "missing font file")
label.fontSize = 0
host.frames(1)
check(label.vertexCount == 3 * 4, "size 0 keeps one quad per character")
label.fontSize = 16

-- A scroll view: content taller than its viewport, moved by normalised position.
local scrollGo = uiObject("Scroll", canvasRt, 200, 20, 100, 100)
scrollGo:AddComponent("Image")
local scroll = scrollGo:AddComponent("ScrollRect")
local contentGo, contentRt = uiObject("Content", scrollGo.transform, 0, 0, 100, 300)
scroll.content = contentRt
scroll.horizontal = false
scroll.movementType = 2  -- clamped
local moved
scroll.onValueChanged:AddListener(function(p) moved = p end)
scroll.normalizedPosition = V2(0, 0.5)
check(near(scroll.verticalNormalizedPosition, 0.5), "normalised position reads back")
check(moved ~= nil and near(moved.y, 0.5), "value-changed handler gets the position")
scroll.verticalNormalizedPosition = 1
check(near(scroll.normalizedPosition.y, 1) and scroll.content == contentRt and scroll.viewport == scrollGo.transform, "top")

-- A rectangular mask: a button reaching out of it takes clicks only inside.
local clipGo, clipRt = uiObject("Clip", canvasRt, 220, 140, 50, 40)
local mask = clipGo:AddComponent("RectMask2D")
local wideGo = uiObject("Wide", clipRt, -20, 0, 90, 40)
local wideImage = wideGo:AddComponent("Image")
local wideClicks = 0
wideGo:AddComponent("Button").onClick:AddListener(function() wideClicks = wideClicks + 1 end)
local r = mask.worldRect
check(r.x == 220 and r.y == 140 and r.width == 50 and r.height == 40, "the mask's rectangle on screen")
check(wideImage.maskable, "images are maskable by default")
host.frames(1)
Input.InjectClick(V2(210, 160))  -- over the button, left of the mask
host.frames(1)
check(wideClicks == 0, "a click on the part the mask hides does nothing")
Input.InjectClick(V2(240, 160))
host.frames(1)
check(wideClicks == 1, "a click inside the mask reaches the button")
wideImage.maskable = false
Input.InjectClick(V2(210, 160))
host.frames(1)
check(wideClicks == 2, "an unmaskable image is hit outside the mask too")
clipGo:SetActive(false)

-- The frame through a camera: undrawn pixels transparent, the panel drawn.
local camGo = Engine.GameObject("Camera")
local cam = camGo:AddComponent("Camera")
cam.clearFlags = 3
canvas.renderMode = Engine.RenderMode.ScreenSpaceCamera
canvas.worldCamera = cam
check(canvas.worldCamera == cam, "canvas camera")
local dir = os.getenv("TMPDIR") or "/tmp"
local shot = dir .. "/ferlow_ui_flow_" .. tostring(os.time()) .. ".png"
Script.Utility.Util.CaptureScreenshot(cam, 320, 200, shot)
check(cam.targetTexture == nil and cam.clearFlags == 3, "the camera is restored")
local png = Engine.Png.Load(shot)
os.remove(shot)
check(png.width == 320 and png.height == 200, "the requested size")
local c = Engine.Png.GetPixel(png, 10, 190)
check(near(c.g, 128 / 255, 0.01) and c.a == 1 and c.r == 0, "the panel's colour at the top")
local blank = Engine.Png.GetPixel(png, 130, 5)
check(blank.a == 0, "an undrawn pixel stays transparent")
check(failure(Script.Utility.Util.CaptureScreenshot, cam, 32, 32, dir .. "/no/such/dir/x.png")
      :find("DirectoryNotFoundException", 1, true), "a missing folder is a clear error")
check(cam.targetTexture == nil and cam.clearFlags == 3, "restored after a failed write too")
check(failure(Engine.Png.Load, dir .. "/no/such/file.png"):find("FileNotFoundException", 1, true), "missing PNG")

-- A render texture as the camera's own target.
local target = Engine.RenderTexture(64, 40)
cam.targetTexture = target
cam.clearFlags = 2
cam.backgroundColor = Engine.Color(0, 0, 1, 1)
cam:Render()
check(target:GetPixel(0, 0).b == 1, "the clear colour")
local px = target:GetPixel(25, 25)
check(px.r == 1 and px.g == 1 and px.b == 1, "the button's white image at its place in pixels")
check(failure(Engine.RenderTexture, 0, 10):find("ArgumentException", 1, true), "a zero size is refused")
check(failure(target.GetPixel, target, 64, 0):find("ArgumentOutOfRangeException", 1, true), "outside the target")
cam.targetTexture = nil
canvas.renderMode = Engine.RenderMode.ScreenSpaceOverlay

-- The pointer test of the utilities follows the raycast targets.
Input.InjectPointerPosition(V2(40, 30))
host.frames(1)
check(Script.Utility.Util.IsPointerOverUIObject(), "over the button")
local hits = events:RaycastAll(V2(40, 30))
check(#hits == 1 and hits[1] == buttonGo, "only the button takes raycasts there")
Input.InjectPointerPosition(V2(10, 150))  -- over the panel, which takes no raycasts
host.frames(1)
check(not Script.Utility.Util.IsPointerOverUIObject(), "the panel is excluded from raycasts")

-- A destroyed button's event is refused, not dangling.
local ev = button.onClick
Engine.Object.DestroyImmediate(buttonGo)
check(failure(ev.Invoke, ev):find("destroyed", 1, true), "event of a destroyed button")

-- `ferlow run --screenshot` writes the last frame; `--window` without a
-- display stays headless; a missing folder fails the run with status 1.
local bin = os.getenv("FERLOW_BINARY_DIR")
local sample = bin and (bin .. "/sample")
if sample and io.open(sample .. "/app.json") then
    local ferlow = bin .. "/src/host/ferlow"
    local out = dir .. "/ferlow_run_shot_" .. tostring(os.time()) .. ".png"
    local run = string.format("env -u DISPLAY -u WAYLAND_DISPLAY '%s' run '%s' --frames 3 --uncapped --window --screenshot '%s' >/dev/null 2>&1",
                              ferlow, sample, out)
    local ok, how, code = os.execute(run)
    check(ok and how == "exit" and code == 0, "the run with a screenshot succeeds (" .. tostring(code) .. ")")
    local frame = Engine.Png.Load(out)
    os.remove(out)
    check(frame.width > 0 and frame.height > 0, "the last frame was written")
    ok, how, code = os.execute(string.format("'%s' run '%s' --frames 1 --uncapped --screenshot '%s/no/such/dir/x.png' >/dev/null 2>&1",
                                             ferlow, sample, dir))
    check(not ok and code == 1, "a screenshot into a missing folder fails the run")
else
    print("ui_flow: no built sample package; the run command's screenshot was not tried")
end
