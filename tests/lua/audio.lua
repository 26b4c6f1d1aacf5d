-- Audio as scripts reach it: clips from files, a source's controls, the
-- listener, and what the mix holds afterwards (headless runs mix into the
-- null device, so AudioListener.GetOutputData reads what was played).
local testing = require("support.check")
local check, failure = testing.check, testing.failure

-- A real 16-bit PCM WAV file: 0.1 s of 440 Hz at amplitude 0.8, 48 kHz mono.
local function writeWav(path, frames)
    local data = {}
    for i = 0, frames - 1 do
        data[#data + 1] = string.pack("<i2", math.floor(0.8 * 32767 * math.sin(2 * math.pi * 440 * i / 48000) + 0.5))
    end
    local pcm = table.concat(data)
    local f = assert(io.open(path, "wb"))
    f:write("RIFF", string.pack("<I4", 36 + #pcm), "WAVE",
            "fmt ", string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, 48000, 48000 * 2, 2, 16),
            "data", string.pack("<I4", #pcm), pcm)
    f:close()
end

local wavPath = os.tmpname() .. ".wav"
writeWav(wavPath, 4800)
local clip = Engine.AudioClip.LoadFromFile(wavPath)
check(clip.channels == 1 and clip.frequency == 48000 and clip.samples == 4800, "clip shape")
check(math.abs(clip.length - 0.1) < 1e-6, "clip length")
check(clip.loadType == Engine.AudioClip.DecompressOnLoad, "a short clip is decoded whole")

-- Errors: a file that is no sound, and a file that is not there.
local badPath = os.tmpname() .. ".wav"
local f = assert(io.open(badPath, "wb"))
f:write("these bytes are not a sound")
f:close()
local err = failure(Engine.AudioClip.LoadFromFile, badPath)
check(err:find("FormatException", 1, true) and err:find("AudioClip '" .. badPath .. "': cannot decode", 1, true),
      "a corrupt clip fails its load: " .. err)
check(failure(Engine.AudioClip.LoadFromFile, badPath .. ".missing"):find("FileNotFoundException", 1, true),
      "a missing file")

-- A source made by script: defaults, then play, looped, at half volume.
local go = Engine.GameObject("Speaker")
local src = go:AddComponent("AudioSource")
check(src.clip == nil and src.volume == 1 and not src.mute and not src.loop and src.playOnAwake, "defaults")
check(not src.isPlaying and src.time == 0, "silent without a clip")
src.clip = clip
src.loop = true
src.volume = 0.5
src:Play()
check(src.isPlaying, "playing")

-- Frames run uncapped here: step until a few cycles have been mixed (bounded).
local function mixUntil(seconds)
    local limit = os.clock() + 5
    local start = src.time
    repeat host.frames(1) until (src.time - start) % 0.1 > seconds or os.clock() > limit
end
mixUntil(0.02)
local samples = Engine.AudioListener.GetOutputData(480, 0)
check(#samples == 480, "480 samples")
local peak = 0
for _, s in ipairs(samples) do peak = math.max(peak, math.abs(s)) end
check(math.abs(peak - 0.4) < 0.01, "half of the clip's 0.8 amplitude is heard, peak " .. peak)

-- Pause holds the time; UnPause goes on from there.
src:Pause()
check(not src.isPlaying, "paused")
local held = src.time
host.frames(5)
check(src.time == held, "time held while paused")
src:UnPause()
check(src.isPlaying, "resumed")

-- The listener: volume clamps to [0, 1], pause holds everything.
Engine.AudioListener.volume = 2
check(Engine.AudioListener.volume == 1, "listener volume clamps")
Engine.AudioListener.volume = 0.5
check(Engine.AudioListener.volume == 0.5, "listener volume")
Engine.AudioListener.pause = true
held = src.time
host.frames(5)
check(src.time == held and src.isPlaying, "the listener's pause holds the source, which still counts as playing")
Engine.AudioListener.pause = false

-- One-shots, seeking and stop.
src:PlayOneShot(clip)
src:PlayOneShot(clip, 0.5)
check(failure(src.PlayOneShot, src, nil):find("ArgumentNullException", 1, true), "a one-shot needs a clip")
src.time = 0.05
check(math.abs(src.time - 0.05) < 1e-6, "seek")
src:Stop()
check(not src.isPlaying and src.time == 0, "stopped")
check(failure(Engine.AudioListener.GetOutputData, 10, 2):find("ArgumentOutOfRangeException", 1, true),
      "channel 0 or 1")

-- A disabled source starts nothing, and says so.
src.enabled = false
src:Play()
check(not src.isPlaying and testing.logged("AudioSource 'Speaker': Play ignored"), "a disabled source stays silent")

-- A listener is a component like the others.
local ears = Engine.GameObject("Ears"):AddComponent("AudioListener")
check(ears ~= nil and ears.enabled, "a listener component")

os.remove(wavPath)
os.remove(badPath)
