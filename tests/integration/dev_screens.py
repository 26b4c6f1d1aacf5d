# `ferlow dev` on a `ferlow new` game, headless, with screenshots: a module
# that sets a label's text, the screen's template, a string, the image of
# the screen's background (a sprite of an atlas) and the font the screen's
# script gives its title change on disk while the game runs, and each time the next frame it writes differs
# from the one before and matches the frame a fresh start from the same
# files draws. The game writes a frame whenever the test asks (a request
# file it reads each frame); every wait is for a log line, bounded.
# argv[1] = the ferlow binary.
import filecmp, os, subprocess, sys

ferlow = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
from dev_support import Dev, dev_env, edit, new_game, png, write

work, game = new_game(ferlow)
mods = os.path.join(game, "content/Assets/LuaScripts/app")
prefab = os.path.join(game, "content/Assets/UI/Main.prefab")
strings = os.path.join(game, "Resources/LuaLocalizations/default/strings.xml")
request = os.path.join(work, "request")
sprite = os.path.join(game, "content/Assets/UI/Sprites/bg.png")
font = os.path.join(game, "content/Assets/UI/Fonts/title.ttf")
FONTS = "/usr/share/fonts/truetype/dejavu/"  # fonts-dejavu-core

def read(path):
    with open(path, "rb") as f:
        return f.read()

# The background is the sprite "bg" of an atlas the "ui" bundle packs.
os.makedirs(os.path.dirname(sprite))
write(sprite, png(8, 8, (200, 220, 255, 255)))
# The title's font is a file of the "ui" bundle, which the screen's script
# reads each time the window is made.
os.makedirs(os.path.dirname(font))
write(font, read(FONTS + "DejaVuSans.ttf"))
BINDING = '.Items = clicker.history\n'
edit(os.path.join(mods, "clicker.lua"), BINDING,
     BINDING + '    root:Find("Title"):GetComponent("Text").font = Engine.Font(%r)\n' % font)
edit(os.path.join(game, "content/content.json"), '"assets": ["Assets/UI/*.prefab"],',
     '"assets": ["Assets/UI/*.prefab", "Assets/UI/Fonts/*.ttf"], "atlases": [{"name": "Assets/UI/ui", "sprites": ["Assets/UI/Sprites/*.png"]}],')
edit(prefab, '{"type": "Image", "fields": {"color": {"r": 0.93, "g": 0.94, "b": 0.97, "a": 1}}}',
     '{"type": "Image", "fields": {"sprite": "Assets/UI/ui.spriteatlas#bg", "color": {"r": 1, "g": 1, "b": 1, "a": 1}}}')

# app.caption gives the Count label its text, every frame; a frame is
# written to the file the request names, then the request goes.
write(os.path.join(mods, "caption.lua"), 'return {text = "Alpha " .. 1}\n')
edit(os.path.join(mods, "main.lua"), "function Game.quit(launcher)", """function Game.update(launcher)
    local screen = Engine.GameObject.Find("Main")
    if screen then
        screen.transform:Find("Count"):GetComponent("Text").text = require("app.caption").text
    end
    local f = io.open(%r)
    if f then
        local path = f:read("l")
        f:close()
        os.remove(%r)
        Engine.ScreenCapture.CaptureScreenshot(path)
        print("wrote " .. path)
    end
end

function Game.quit(launcher)""" % (request, request))

scratch = os.path.join(work, "tmp")
os.mkdir(scratch)
env = dev_env(scratch)
data = os.path.join(work, "data")

def compare(frame, reference):
    # Same size, no channel more than 3/255 apart anywhere it looks.
    r = subprocess.run([ferlow, "lua", os.path.join(here, "png_compare.lua"), frame, reference],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    return r.returncode == 0, r.stdout

# The title's size and colour, as the template has them.
TITLE = '"fontSize": 44, "alignment": 4,\n                                  "color": {"r": 0.13, "g": 0.17,'

# Each change, and the line that says the running game has it.
changes = [
    ("module", lambda: write(os.path.join(mods, "caption.lua"), 'return {text = "Omega " .. 2}\n'),
     r"reloaded app\.caption$"),
    ("template", lambda: edit(prefab, TITLE, TITLE.replace("44", "64").replace("0.13, \"g\": 0.17", "0.8, \"g\": 0.1")),
     r"remade 1 view\(s\) of Assets/UI/Main\.prefab$"),
    ("string", lambda: edit(strings, 'name="title">Live<', 'name="title">Edited live<'),
     r"reloaded the culture "),
    ("image", lambda: write(sprite, png(8, 8, (255, 230, 190, 255))), r"remade 1 view\(s\) of Assets/UI/Main\.prefab$"),
    ("font", lambda: write(font, read(FONTS + "DejaVuSans-Bold.ttf")), r"remade 1 view\(s\) of Assets/UI/Main\.prefab$"),
]

def shoot(dev, name):
    path = os.path.join(work, name + ".png")
    write(request, path + "\n")
    dev.await_line("wrote " + path.replace(".", r"\."))
    return path

shots = []
dev = Dev(ferlow, game, env, "--uncapped", "--data-dir", data)
try:
    dev.await_line(r"AddLuaLoader")
    shots.append(shoot(dev, "before"))
    for name, change, seen in changes:
        change()
        dev.await_line(seen)
        shots.append(shoot(dev, name))
finally:
    dev.stop()

# The references: fresh starts from the files as they stood after each
# change, written at the end of their third frame. So the files go back to
# where they were, and forward one change at a time.
def start_fresh(name):
    path = os.path.join(work, "fresh-" + name + ".png")
    subprocess.run([ferlow, "dev", os.path.join(game, "content/content.json"), "--frames", "3",
                    "--data-dir", data, "--screenshot", path], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path

write(font, read(FONTS + "DejaVuSans.ttf"))
write(sprite, png(8, 8, (200, 220, 255, 255)))
edit(strings, 'name="title">Edited live<', 'name="title">Live<')
edit(prefab, TITLE.replace("44", "64").replace("0.13, \"g\": 0.17", "0.8, \"g\": 0.1"), TITLE)
write(os.path.join(mods, "caption.lua"), 'return {text = "Alpha " .. 1}\n')
failures = []
for i, (name, change, _) in enumerate(changes):
    # The encoder is deterministic: equal frames are equal files.
    if filecmp.cmp(shots[i + 1], shots[i], shallow=False):
        failures.append("the frame after the %s change looks as the one before" % name)
    change()
    same, why = compare(shots[i + 1], start_fresh(name))
    if not same:
        failures.append("the frame after the %s change is not what a fresh start draws: %s" % (name, why))
assert not failures, "\n".join(failures)
