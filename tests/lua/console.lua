-- The log console's classes as scripts reach them: constructors, the line
-- model's text and pending-measure flag, the settings, a views holder without
-- views, the list and component fields, and the error texts.
local testing = require("support.check")
local check, failure = testing.check, testing.failure

local Console = Script.Common.Console

-- A line: pending until measured, pending again only for a different text.
local model = Console.LogItemModel()
check(model.LogMsg == "" and model.HasPendingSizeChange, "a new line waits to be measured")
model.LogMsg = "hello"
model.HasPendingSizeChange = false
model.LogMsg = "hello"
check(not model.HasPendingSizeChange, "the same text again keeps the measured height")
model.LogMsg = "hello again"
check(model.LogMsg == "hello again" and model.HasPendingSizeChange, "a changed text is measured again")

-- Settings.
local params = Console.MyParams()
check(params.freezeContentEndEdgeOnCountChange == false, "settings default")
params.freezeContentEndEdgeOnCountChange = true
check(params.freezeContentEndEdgeOnCountChange, "settings field writes")

-- A holder made by a script has no views: collecting and measuring do nothing.
local holder = Console.MyItemViewsHolder()
holder:CollectViews()
holder:MarkForRebuild()
holder:UnmarkForRebuild()
check(holder.msgText == nil, "no text without a root")
holder:UpdateFromModel(model)
holder:UpdateTitleByItemIndex(model)
check(failure(holder.UpdateFromModel, holder, nil):find("ArgumentNullException", 1, true), "a model is required")

-- The count-change kinds.
local Mode = Framework.ItemCountChangeMode
check(Mode.RESET == 0 and Mode.INSERT == 1 and Mode.REMOVE == 2, "count-change kinds")

-- A list that never started has no lines and drops messages; its count
-- changes are still checked.
local view = Console.ConsoleScrollView()
check(view.Data == nil, "no data before the list starts")
view:AddMsg("dropped")
check(view.Data == nil, "a message before the start is dropped")
view:ChangeItemsCount(Mode.RESET, 3, -1, false, false)
local err = failure(view.ChangeItemsCount, view, 7, 1, 0, false, false)
check(err:find("Unknown item count change mode 7", 1, true), err)
err = failure(view.ChangeItemsCount, view, Mode.RESET, -1, -1, false, false)
check(err:find("ArgumentOutOfRangeException", 1, true), err)
err = failure(view.ChangeItemsCount, view, Mode.REMOVE, 5, 0, false, false)
check(err:find("Cannot remove 5 items at index 0 from a list of 3 items.", 1, true), err)

-- The component's fields take the objects they name and nothing else.
local output = Script.ConsoleOutput()
check(output.scrollView == nil and output.panel == nil and output.toggle == nil, "fields start empty")
output.scrollView = view
check(output.scrollView == view, "scrollView reads back the same object")
local panel = Engine.GameObject("panel")
output.panel = panel.transform
check(output.panel == panel.transform, "panel reads back")
check(failure(function() output.toggle = panel end):find("bad argument", 1, true), "toggle takes a toggle")
output.scrollView = nil
check(output.scrollView == nil, "a field can be cleared")
