-- The game: a button that counts clicks, a list of them, both languages, and
-- every click saved in a SQLite file, so count and list survive a restart.
local clicker = {count = 0, history = Framework.ObservableList()}

-- A string of the current language, with {0} filled in.
local function text(key, value)
    local s = Framework.Localization.Current():Get(key) or key
    return (s:gsub("{0}", tostring(value)))
end

-- Opens (or makes) the save file and reads the clicks it holds, newest first.
function clicker.Open(path)
    clicker.db = Script.Utility.SQLiteHelper("Data Source=" .. path)
    if not clicker.db:TableExist("clicks") then
        clicker.db:CreateTable("clicks", {"n"}, {"INTEGER PRIMARY KEY"}):Close()
    end
    clicker.count = 0
    clicker.history:Clear()
    local reader = clicker.db:ExecuteQuery("SELECT n FROM clicks ORDER BY n DESC LIMIT 100")
    while reader:Read() do
        local n = reader:GetInt32(0)
        clicker.count = math.max(clicker.count, n)
        clicker.history:Add({n = n, text = text("history.entry", n)})
    end
    reader:Close()
end

function clicker.Close()
    if clicker.db then clicker.db:CloseConnection() end
    clicker.db = nil
end

-- Every label, and every row of the list, in the current language.
function clicker.Refresh()
    local root = clicker.window and clicker.window.gameObject.transform
    if not root then return end
    root:Find("Title"):GetComponent("Text").text = text("title")
    root:Find("Count"):GetComponent("Text").text = text("count", clicker.count)
    root:Find("Click/Label"):GetComponent("Text").text = text("button.click")
    for i = 0, clicker.history.Count - 1 do
        local row = clicker.history:Get(i)
        row.text = text("history.entry", row.n)
        Framework.IViewModel.RaisePropertyChanged(row, "text")
    end
end

function clicker.Click()
    clicker.count = clicker.count + 1
    clicker.db:InsertValues("clicks", {clicker.count}):Close()
    clicker.history:Insert(0, {n = clicker.count, text = text("history.entry", clicker.count)})
    clicker.Refresh()
end

-- The screen comes out of the "ui" bundle; the first scene's global window
-- manager shows it.
function clicker.ShowScreen()
    Script.FerlowUIViewLocator():LoadWindow("Assets/UI/Main.prefab"):Show(true)
end

-- The screen's window is a LuaWindow of this module (Main.prefab): this runs
-- when it is created. `ferlow dev` makes the window again when Main.prefab
-- changes, so this runs again for the new window, which shows the same
-- count and list.
function clicker.create(screen)
    local window = screen.view
    clicker.window = window
    local root = window.gameObject.transform
    root:Find("Click"):GetComponent("Button").onClick:AddListener(clicker.Click)
    root:Find("History"):GetComponent("ListViewBindingAdapter").Items = clicker.history
    clicker.Refresh()
end

-- `ferlow dev` runs this file again when you save it. The new table is
-- handed the one that ran before, so the count, the list on the screen, the
-- open save file and the window carry over instead of starting afresh.
function clicker.__reload(old)
    clicker.count, clicker.history, clicker.db, clicker.window = old.count, old.history, old.db, old.window
end

return clicker
