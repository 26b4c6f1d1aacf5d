-- List objects and the list adapters as scripts use them: an observable list
-- made and changed from Lua announces each change with its kind, elements and
-- (0-based) indices; elements keep their identity through native code; a
-- plain table passes as a list; the adapters' Lua surface and its errors.
local List = Framework.ObservableList

-- Each change is announced after it is made, to (sender, record).
local list = List()
local heard = {}
local token = list:AddCollectionChanged(function(sender, e)
    assert(sender == list, "the sender is the script's own list")
    heard[#heard + 1] = e
end)
local a, b, c, d = { name = "a" }, { name = "b" }, { name = "c" }, { name = "d" }
list:AddRange({ a, b })
list:InsertRange(1, { c, d, 42 })
assert(list.Count == 5)
assert(list:Get(0) == a and list:Get(1) == c and list:Get(2) == d and list:Get(3) == 42 and list:Get(4) == b)
list:RemoveAt(0)
list:Set(0, "x")
list:Move(0, 3)
list:Clear()
local kinds = {}
for i, e in ipairs(heard) do kinds[i] = e.Action end
assert(table.concat(kinds, " ") == "0 0 1 2 3 4", table.concat(kinds, " "))

local add = heard[2]
assert(add.NewStartingIndex == 1 and #add.NewItems == 3 and add.NewItems[1] == c and add.NewItems[3] == 42)
assert(add.OldStartingIndex == -1 and #add.OldItems == 0)
local removed = heard[3]
assert(removed.OldStartingIndex == 0 and removed.OldItems[1] == a)
local replaced = heard[4]
assert(replaced.NewItems[1] == "x" and replaced.OldItems[1] == c and replaced.NewStartingIndex == 0)
local moved = heard[5]
assert(moved.OldStartingIndex == 0 and moved.NewStartingIndex == 3 and moved.NewItems[1] == "x")
assert(heard[6].NewStartingIndex == -1 and #heard[6].NewItems == 0)

-- Lookups by identity; a removed handler hears nothing more.
local filled = List({ a, b, a })
assert(filled.Count == 3 and filled:IndexOf(a) == 0 and filled:Contains(b) and not filled:Contains(c))
assert(filled:Remove(a) and filled:Get(0) == b)
assert(list:RemoveCollectionChanged(token) and not list:RemoveCollectionChanged(token))
list:Add(a)
assert(#heard == 6)

-- Native lists and other list objects nest: a list element is itself a list.
local outer = List({ filled, { 1, 2 } })
assert(outer:Get(0) == filled and outer:Get(1)[2] == 2)

-- Bad indices are native errors naming the problem; the list is unchanged.
for _, bad in ipairs({
    function() list:Get(5) end,
    function() list:Insert(-1, a) end,
    function() list:RemoveRange(0, 2) end,
    function() list:Move(0, 1) end,
}) do
    local ok, err = pcall(bad)
    assert(not ok and err:find("ArgumentOutOfRangeException", 1, true), err)
end
assert(list.Count == 1 and list:Get(0) == a)

-- A handler that raises makes the change's caller see the error.
local failing = List()
failing:AddCollectionChanged(function() error("handler failed") end)
local ok, err = pcall(failing.Add, failing, a)
assert(not ok and err:find("handler failed", 1, true), err)
assert(failing.Count == 1)

-- The adapters take any list object as Items and give the same value back.
local adapter = Framework.ListViewBindingAdapter()
assert(adapter.Items == nil)
local rows = { a, b }
adapter.Items = rows
assert(adapter.Items == rows)
adapter.Items = filled
assert(adapter.Items == filled)
adapter.Items = nil
assert(adapter.Items == nil)
local okItems, errItems = pcall(function() adapter.Items = 5 end)
assert(not okItems and errItems:find("Items", 1, true), errItems)

local grid = Framework.GridViewBindingAdapter()
grid.Items = rows
assert(grid.Items == rows)

-- Count changes are the list component's own, with its errors (reset 0,
-- insert 1, remove 2).
local okCount, errCount = pcall(adapter.ChangeItemsCount, adapter, 0, -1, -1, false, false)
assert(not okCount and errCount:find("ArgumentOutOfRangeException", 1, true) and errCount:find("-1", 1, true), errCount)
local okMode, errMode = pcall(adapter.ChangeItemsCount, adapter, 9, 1, 0, false, false)
assert(not okMode and errMode:find("ArgumentException", 1, true), errMode)

-- Holders and settings as scripts make them.
local holder = Framework.ListItemViewHolder()
holder:CollectViews()
holder:MarkForRebuild()
holder:UnmarkForRebuild()
holder:UpdateDataContext({ name = "row" })
local cell = Framework.GridCellViewHolder()
cell:CollectViews()
cell:UpdateDataContext(7)
local warnings = {}
for _, l in ipairs(host.logs()) do
    if l.type == 2 then warnings[#warnings + 1] = l.message end
end
local all = table.concat(warnings, "\n")
assert(all:find("The ListView's Item named '' is missing view script.", 1, true), all)
assert(all:find("The GridView's Item named '' is missing view script.", 1, true), all)

local lp = Framework.ListViewParams()
assert(lp.contentPanelEndEdgeStationary == false and lp.keepVelocity == false
    and lp.freezeContentEndEdgeOnCountChange == false)
lp.keepVelocity = true
lp.freezeContentEndEdgeOnCountChange = true
assert(lp.keepVelocity and lp.freezeContentEndEdgeOnCountChange)
local gp = Framework.GridViewParams()
gp.contentPanelEndEdgeStationary = true
assert(gp.contentPanelEndEdgeStationary and not gp.keepVelocity)
