-- The game: a button that counts clicks, a list of them, both languages,
-- and the count saved in a SQLite file so it survives a restart.
local clicker = {count = 0, history = Framework.ObservableList()}

local function text(key, value)
    local s = Framework.Localization.Current():Get(key) or key
    return (s:gsub("{0}", tostring(value)))
end

-- Opens (or makes) the save file and reads the count it holds.
function clicker.Open(path)
    clicker.db = Script.Utility.SQLiteHelper("Data Source=" .. path)
    if not clicker.db:TableExist("save") then
        clicker.db:CreateTable("save", {"id", "clicks"}, {"INTEGER PRIMARY KEY", "INTEGER"}):Close()
        clicker.db:InsertValues("save", {1, 0}):Close()
    end
    local reader = clicker.db:ReadFullTable("save")
    if reader:Read() then clicker.count = reader:GetInt32(1) end
    reader:Close()
end

function clicker.Close()
    if clicker.db then clicker.db:CloseConnection() end
    clicker.db = nil
end

-- The labels in the current language.
function clicker.Refresh()
    local root = clicker.window and clicker.window.gameObject.transform
    if not root then return end
    root:Find("Title"):GetComponent("Text").text = text("title")
    root:Find("Count"):GetComponent("Text").text = text("count", clicker.count)
    root:Find("Click/Label"):GetComponent("Text").text = text("button.click")
end

function clicker.Click()
    clicker.count = clicker.count + 1
    clicker.db:UpdateValues("save", {"clicks"}, {clicker.count}, "id", "=", "1"):Close()
    clicker.history:Insert(0, {text = text("history.entry", clicker.count)})
    clicker.Refresh()
end

-- The screen comes out of the "ui" bundle; the first scene's global window
-- manager shows it.
function clicker.ShowScreen()
    local window = Script.FerlowUIViewLocator():LoadWindow("Assets/UI/Main.prefab")
    window:Create()
    clicker.window = window
    local root = window.gameObject.transform
    root:Find("Click"):GetComponent("Button").onClick:AddListener(clicker.Click)
    root:Find("History"):GetComponent("ListViewBindingAdapter").Items = clicker.history
    clicker.Refresh()
    window:Show(true)
end

return clicker
