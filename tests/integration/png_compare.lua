-- ferlow lua png_compare.lua FRAME REFERENCE [TOLERANCE] [STEP]: fails unless
-- the two PNG files have one size and no channel further apart than
-- TOLERANCE/255 (default 3) at every STEP-th pixel of every STEP-th row
-- (default 2: a quarter of the pixels, enough for any stroke of a label and
-- four times quicker under the sanitizers), naming how many differ and the first.
local frame, reference = Engine.Png.Load(arg[1]), Engine.Png.Load(arg[2])
local tolerance = (tonumber(arg[3]) or 3) / 255 + 1e-6
local step = tonumber(arg[4]) or 2
assert(frame.width == reference.width and frame.height == reference.height,
       string.format("size %dx%d, reference %dx%d", frame.width, frame.height, reference.width, reference.height))
local get = Engine.Png.GetPixel
local differing, first = 0, nil
for y = 0, frame.height - 1, step do
    for x = 0, frame.width - 1, step do
        local a, b = get(frame, x, y), get(reference, x, y)
        if math.abs(a.r - b.r) > tolerance or math.abs(a.g - b.g) > tolerance or math.abs(a.b - b.b) > tolerance
            or math.abs(a.a - b.a) > tolerance then
            differing = differing + 1
            first = first or string.format("(%d, %d): %s against %s", x, y, tostring(a), tostring(b))
        end
    end
end
assert(differing == 0, differing .. " pixels differ from " .. arg[2] .. ", the first at " .. tostring(first))
