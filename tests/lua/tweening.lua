-- Tweens as scripts make them: chained settings, exact values through manual
-- updates, callbacks into Lua, a failing callback, kill by target and id,
-- curves and getter/setter tweens, sequences, a destroyed target, and
-- waiting for a tween with host.await.
local testing = require("support.check")
local check, failure, logged = testing.check, testing.failure, testing.logged
local Tween, Tweens, Ease = Tweening.Tween, Tweening.Tweens, Tweening.Ease
local Manual = Tweening.UpdateType.Manual

local function near(a, b, what) check(math.abs(a - b) < 1e-4, what .. ": " .. tostring(a) .. " vs " .. tostring(b)) end

-- A chained move, stepped exactly.
local go = Engine.GameObject("mover")
local t = go.transform
local events = {}
local move = Tween.LocalMove(t, Engine.Vector3(10, 0, 0), 1)
    :SetEase(Ease.Linear):SetLoops(2, Tweening.LoopType.Yoyo):SetUpdate(Manual)
    :OnStart(function() events[#events + 1] = "start" end)
    :OnStepComplete(function() events[#events + 1] = "step" end)
    :OnComplete(function() events[#events + 1] = "complete" end)
    :OnKill(function() events[#events + 1] = "kill" end)
check(move.Type == Tweening.TweenType.Tweener and move.Duration == 1 and move.FullDuration == 2, "tween state")
Tweens.ManualUpdate(0.25)
near(t.localPosition.x, 2.5, "quarter way")
Tweens.ManualUpdate(1.25)
near(t.localPosition.x, 5, "halfway back")
Tweens.ManualUpdate(1)
near(t.localPosition.x, 0, "back at the start")
check(table.concat(events, ",") == "start,step,step,complete,kill", "callbacks: " .. table.concat(events, ","))
check(not move.IsActive, "done")

-- Eases by value and by number, with shape settings, and a Lua curve.
Tween.LocalMove(t, Engine.Vector3(0, 10, 0), 1):SetEase(Ease.OutBack, 3):SetUpdate(Manual)
Tweens.ManualUpdate(0.5)
near(t.localPosition.y, 12.5, "OutBack with overshoot 3")
Tweens.KillAll()
Tween.LocalMove(t, Engine.Vector3(0, 0, 8), 1):SetEase(function(x) return x * x * x end):SetUpdate(Manual)
Tweens.ManualUpdate(0.5)
near(t.localPosition.z, 1, "a Lua curve")
Tweens.KillAll()

-- Any value through a getter and a setter: numbers, vectors, colours, tables.
local score, v2, col = 0, Engine.Vector2(0, 0), Engine.Color(0, 0, 0, 1)
Tween.To(function() return score end, function(x) score = x end, 100, 2):SetEase(Ease.Linear):SetUpdate(Manual)
Tween.To(function() return v2 end, function(x) v2 = x end, Engine.Vector2(4, 8), 2):SetEase(Ease.Linear):SetUpdate(Manual)
Tween.To(function() return col end, function(x) col = x end, {r = 1, g = 1, b = 0, a = 0}, 2)
    :SetEase(Ease.Linear):SetUpdate(Manual)
Tweens.ManualUpdate(0.5)
near(score, 25, "number")
near(v2.y, 2, "Vector2")
check(getmetatable(col) == getmetatable(Engine.Color(0, 0, 0, 0)), "the setter receives a colour")
near(col.r, 0.25, "colour red")
near(col.a, 0.75, "colour alpha")
Tweens.KillAll()
check(failure(Tween.To, function() return 0 end, function() end, "x", 1):find("number, a vector or a colour", 1, true),
      "a string end value is refused")

-- A failing callback is logged and kills only its tween.
local a, b = Engine.GameObject("a").transform, Engine.GameObject("b").transform
local bad = Tween.LocalMove(a, Engine.Vector3(10, 0, 0), 1):SetEase(Ease.Linear):SetUpdate(Manual)
    :OnUpdate(function() error("boom in update") end)
local good = Tween.LocalMove(b, Engine.Vector3(10, 0, 0), 1):SetEase(Ease.Linear):SetUpdate(Manual)
Tweens.ManualUpdate(0.5)
Tweens.ManualUpdate(0.25)
check(logged("boom in update"), "the error is logged")
check(not bad.IsActive and good.IsActive, "only the failing tween died")
near(a.localPosition.x, 5, "the failing tween stopped where it failed")
near(b.localPosition.x, 7.5, "the other played on")

-- Control by target (the object passed) and by id.
local img = Engine.GameObject("img"):AddComponent("Image")
img.color = Engine.Color(1, 1, 1, 1)
Tween.Fade(img, 0, 1):SetEase(Ease.Linear):SetUpdate(Manual)
Tween.Move(img, Engine.Vector3(5, 5, 0), 1):SetUpdate(Manual)
Tween.Scale(b, 2, 10):SetId("grow"):SetUpdate(Manual)
check(Tweens.IsTweening(img) and Tweens.IsTweening("grow"), "found by target and id")
check(Tweens.Pause(img) == 2, "both tweens of the image paused")
Tweens.ManualUpdate(0.5)
check(img.color.a == 1, "paused")
Tweens.Play(img)
Tweens.ManualUpdate(0.5)
near(img.color.a, 0.5, "fading")
check(Tweens.Complete("grow") == 1 and b.localScale.x == 2, "completed by id")
check(Tweens.Kill(img, true) == 2 and img.color.a == 0, "killed by target, completing")
check(failure(Tween.Fade, t, 0, 1):find("Graphic or a CanvasGroup", 1, true), "fade needs a graphic or a group")
check(failure(Tween.Move, nil, Engine.Vector3(1, 1, 1), 1):find("ArgumentNullException", 1, true), "no target")

-- A canvas group fades through its own tween.
local group = Engine.GameObject("group"):AddComponent("CanvasGroup")
Tween.Fade(group, 0.2, 1):SetEase(Ease.Linear):SetUpdate(Manual)
Tweens.ManualUpdate(0.5)
near(group.alpha, 0.6, "group alpha")
Tweens.KillAll()

-- Sequences: append, join, insert, intervals, callbacks, nesting.
local s1, s2 = Engine.GameObject("s1").transform, Engine.GameObject("s2").transform
local marks = {}
local inner = Tweening.Sequence()
    :Append(Tween.LocalMove(s2, Engine.Vector3(0, 4, 0), 1):SetEase(Ease.Linear))
local seq = Tweening.Sequence()
    :AppendInterval(0.5)
    :Append(Tween.LocalMove(s1, Engine.Vector3(10, 0, 0), 1):SetEase(Ease.Linear))
    :Join(Tween.Scale(s1, 3, 1):SetEase(Ease.Linear))
    :Append(inner)
    :InsertCallback(1, function() marks[#marks + 1] = "at 1" end)
    :AppendCallback(function() marks[#marks + 1] = "end" end)
seq:SetUpdate(Manual)
check(seq.Duration == 2.5 and seq.Count == 5, "sequence length " .. seq.Duration)
Tweens.ManualUpdate(1)
near(s1.localPosition.x, 5, "appended after the interval")
near(s1.localScale.x, 2, "joined")
check(#marks == 1, "callback at 1")
Tweens.ManualUpdate(1)
near(s2.localPosition.y, 2, "nested")
local done = seq:AsyncWaitForCompletion()
Tweens.ManualUpdate(1)
check(done.IsDone and done.Result == true, "completed result")
check(table.concat(marks, ",") == "at 1,end", "sequence callbacks")

-- A destroyed target kills its tween without touching it.
local doomedGo = Engine.GameObject("doomed")
local killed = false
local doomed = Tween.LocalMove(doomedGo.transform, Engine.Vector3(1, 1, 1), 1):SetUpdate(Manual)
    :OnKill(function() killed = true end)
local waitKilled = doomed:AsyncWaitForCompletion()
Engine.Object.Destroy(doomedGo)
Tweens.ManualUpdate(0.1)
check(killed and not doomed.IsActive, "killed with its target")
check(waitKilled.IsDone and waitKilled.Result == false, "the wait ends: not completed")

-- host.await on a tween playing on the frame loop (real time, short).
local frames = Engine.Time.frameCount
local completed = host.await(Tween.LocalMove(t, Engine.Vector3(1, 2, 3), 0.05):AsyncWaitForCompletion())
check(completed == true and Engine.Time.frameCount > frames, "awaited over frames")
check(t.localPosition == Engine.Vector3(1, 2, 3), "at its end")

-- The global scale and defaults.
Tweens.TimeScale = 2
local slow = 0
Tween.To(function() return slow end, function(x) slow = x end, 1, 1):SetEase(Ease.Linear):SetUpdate(Manual)
Tweens.ManualUpdate(0.25)
near(slow, 0.5, "global time scale")
Tweens.TimeScale = 1
Tweens.KillAll()
check(Tweens.ActiveCount() == 0, "nothing left")

-- A tween given another target keeps watching what it writes to.
local moved, other = Engine.GameObject("moved"), Engine.GameObject("other")
local retargeted = Tween.LocalMove(moved.transform, Engine.Vector3(3, 0, 0), 1):SetUpdate(Manual):SetTarget(other)
check(Tweens.IsTweening(other), "found by its new target")
Engine.Object.Destroy(moved)
Tweens.ManualUpdate(0.5)
check(not retargeted.IsActive, "killed with the object it moves")
-- A getter/setter tween with an engine object as target dies with it.
local holder = Engine.GameObject("holder")
local value = 0
local follower = Tween.To(function() return value end, function(v) value = v end, 1, 1):SetUpdate(Manual):SetTarget(holder)
Engine.Object.Destroy(holder)
Tweens.ManualUpdate(0.5)
check(not follower.IsActive and value == 0, "killed with its target, the setter never called")
