-- Settings of the sample: how many frames a headless run lasts before it quits
-- by itself (0: until stopped; in a window it runs until the window closes), and whether it quits as soon as it wakes
-- (the start-up benchmark packs a copy with that set).
return {
    quitAfterFrames = 5,
    quitInAwake = false,
    demoClickFrame = 2,  -- press the Play button by input injection in this frame (0: never)
    console = false,  -- open the log console at once (the lobby's button opens it too)
}
