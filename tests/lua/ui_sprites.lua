-- Sprites, image kinds, raw images, masks and mesh effects built from Lua and
-- drawn through a camera into a render texture.
local testing = require("support.check")
local check, failure = testing.check, testing.failure

local V2 = Engine.Vector2
Engine.Screen.SetResolution(100, 60)

local uiObject = require("support.ui").uiObject

local canvasGo = Engine.GameObject("Canvas")
local canvasRt = canvasGo:AddComponent("RectTransform")
local canvas = canvasGo:AddComponent("Canvas")
local cam = Engine.GameObject("Camera"):AddComponent("Camera")
canvas.renderMode = Engine.RenderMode.ScreenSpaceCamera
canvas.worldCamera = cam
local target = Engine.RenderTexture(100, 60)
cam.targetTexture = target
cam.clearFlags = 2
cam.backgroundColor = Engine.Color(0, 0, 0, 0)

-- A 12 x 12 texture: a 3-pixel red border around a green middle, drawn and
-- saved as a PNG file, as a sliced sprite.
local paintCam = Engine.GameObject("PaintCamera"):AddComponent("Camera")
local paintCanvasGo = Engine.GameObject("PaintCanvas")
local paintRt = paintCanvasGo:AddComponent("RectTransform")
local paintCanvas = paintCanvasGo:AddComponent("Canvas")
paintCanvas.renderMode = Engine.RenderMode.ScreenSpaceCamera
paintCanvas.worldCamera = paintCam
uiObject("Border", paintRt, 0, 0, 12, 12):AddComponent("Image").color = Engine.Color(1, 0, 0, 1)
local middleGo = uiObject("Middle", paintRt, 3, 3, 6, 6)
middleGo:AddComponent("Image").color = Engine.Color(0, 1, 0, 1)
local file = (os.getenv("TMPDIR") or "/tmp") .. "/ferlow_ui_sprites_" .. tostring(os.time()) .. ".png"
Script.Utility.Util.CaptureScreenshot(paintCam, 12, 12, file)
local tex = Engine.Png.Load(file)
os.remove(file)
paintCanvasGo:SetActive(false)

local sprite = Engine.Sprite.CreateSliced(tex, Engine.Rect(0, 0, 12, 12), V2(0.5, 0.5), Engine.Vector4(3, 3, 3, 3))
check(sprite.texture == tex and sprite.rect.width == 12 and sprite.border.x == 3, "sprite fields")
check(failure(Engine.Sprite.Create, tex, Engine.Rect(6, 0, 12, 12)):find("ArgumentException", 1, true),
      "a rectangle outside the texture is refused")
check(Engine.Sprite.Load("Assets/none.spriteatlas#x") == nil, "no resource service here: no atlas sprite")

local go = uiObject("Sliced", canvasRt, 0, 0, 60, 30)
local image = go:AddComponent("Image")
image.sprite = sprite
image.type = Engine.ImageType.Sliced
check(image.sprite == sprite and image.type == 1, "image kind")
check(failure(function() image.type = 7 end):find("type must be 0 to 3", 1, true), "an unknown kind is refused")
cam:Render()
local function px(x, y) return target:GetPixel(x, y) end
check(px(1, 1).r == 1 and px(1, 1).g == 0, "the border keeps 3 pixels")
check(px(3, 3).g == 1 and px(30, 15).g == 1, "the middle stretches")
check(px(58, 28).r == 1, "the far corner")

image.type = Engine.ImageType.Filled
image.fillMethod = Engine.FillMethod.Horizontal
image.fillAmount = 0.5
check(image.fillAmount == 0.5, "fill amount")
image.fillAmount = 7
check(image.fillAmount == 1, "the amount is clamped")
image.fillAmount = 0.5
cam:Render()
check(px(20, 15).a == 1 and px(40, 15).a == 0, "half filled from the left")

-- A shadow under the image.
local shadow = go:AddComponent("Shadow")
shadow.effectDistance = V2(5, -5)
shadow.effectColor = Engine.Color(0, 0, 1, 1)
image.type = Engine.ImageType.Simple
go.transform.anchoredPosition = V2(10, 10)
cam:Render()
-- The copy still samples the texture: its red border times blue is black.
check(px(68, 6).a == 1 and px(68, 6).r == 0 and px(68, 6).b == 0, "the shadow lies offset under the image")
check(px(76, 6).a == 0, "and ends at the offset")
check(go:GetComponent("Shadow") == shadow, "found by name")
go:AddComponent("Outline").effectDistance = V2(1, 1)

-- A raw image showing the right half of the texture's middle row.
local rawGo = uiObject("Raw", canvasRt, 80, 40, 20, 20)
local raw = rawGo:AddComponent("RawImage")
raw.texture = tex
raw.uvRect = Engine.Rect(0.25, 0.25, 0.5, 0.5)
cam:Render()
check(px(85, 45).g == 1 and px(85, 45).r == 0, "the uv rectangle shows the green middle only")

-- A mask: children outside the mask graphic's rectangle are hidden.
local maskGo = uiObject("Mask", canvasRt, 0, 40, 20, 20)
maskGo:AddComponent("Image").sprite = sprite
local mask = maskGo:AddComponent("Mask")
mask.showMaskGraphic = false
check(mask:MaskEnabled(), "the mask works with its image")
local childGo = uiObject("Child", maskGo.transform, -10, 0, 60, 20)
childGo:AddComponent("Image").color = Engine.Color(1, 1, 0, 1)
cam:Render()
check(px(5, 45).r == 1 and px(5, 45).g == 1, "inside the mask")
check(px(30, 45).a == 0, "outside the mask")
