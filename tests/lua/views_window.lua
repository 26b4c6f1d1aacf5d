-- A window driven end to end from Lua: made in a scene with the global window
-- manager, created, shown, hidden and dismissed, with its state and dismissed
-- notifications; then the dialog service's failures as the script sees them.
local canvas = Engine.GameObject("Canvas")
local global = canvas:AddComponent("GlobalWindowManager")
assert(Framework.GlobalWindowManager.Find() == global)

local go = Engine.GameObject("Popup")
go:SetActive(false)
local w = go:AddComponent("Window")
assert(w.WindowState == 0 and not w.Created and w.WindowManager == nil)

local states, dismissed = {}, 0
w:AddStateChanged(function(win, old, new)
    assert(win == w)
    states[#states + 1] = old .. ">" .. new
end)
w:AddDismissed(function(win) dismissed = dismissed + 1 end)

w:Create()
assert(w.Created and w.WindowManager == global and global.Count == 1)
host.await(w:Show())
assert(w.Visibility and go.activeSelf and global.Current == w)
host.await(w:Hide(true))
assert(not w.Visibility and global.Current == nil)
host.await(w:Dismiss())
assert(dismissed == 1 and global.Count == 0)
assert(table.concat(states, " ") == "0>1 1>2 2>4 4>7 7>9 9>10", table.concat(states, " "))
host.frames(1)
assert(Engine.Object.IsNull(go), "the dismissed window's object is destroyed")

-- A data context follows the framework's binding: subscribers hear of changes.
local v = Engine.GameObject("View"):AddComponent("UIView")
local heard = 0
v:AddDataContextChanged(function(view) assert(view == v); heard = heard + 1 end)
local vm = { name = "player" }
v.DataContext = vm
v.DataContext = vm
assert(v.DataContext == vm and heard == 1)

-- Without a registered view locator a dialog fails its result, never raising.
local service = Script.FerlowDialogService()
local r = service:ShowDialog("Dialogs/Confirm", vm)
assert(r.IsDone and r.IsFailed)
assert(r.Exception.Message:find('Not found the "IUIViewLocator".', 1, true), r.Exception.Message)
local ok, err = pcall(host.await, r)
assert(not ok and err:find("IUIViewLocator", 1, true))

-- The locator's window forms need the global window manager.
Engine.Object.DestroyImmediate(canvas)
local locator = Script.FerlowUIViewLocator()
local ok2, err2 = pcall(locator.LoadWindow, locator, "Dialogs/Confirm")
assert(not ok2 and err2:find("GlobalWindowManager", 1, true), err2)

-- A screen written in Lua: a LuaWindow whose module table answers its
-- moments, with a label bound to its view model's "gold".
local moments = {}
local Shop = {}
function Shop:create(bundle) self.title = bundle.title; moments[#moments + 1] = "create " .. bundle.title end
function Shop:dataContextChanged(vm) moments[#moments + 1] = "dataContext " .. tostring(vm and vm.gold) end
function Shop:show() moments[#moments + 1] = "show " .. self.title end
function Shop:dismiss() moments[#moments + 1] = "dismiss" end
function Shop:buy(price)
    local vm = self.view.DataContext
    vm.gold = vm.gold - price
    Framework.IViewModel.RaisePropertyChanged(vm, "gold")
end

local canvas2 = Engine.GameObject("Canvas")
canvas2:AddComponent("GlobalWindowManager")
local shopObject = Engine.GameObject("Shop")
shopObject:SetActive(false)
local shop = shopObject:AddComponent("LuaWindow")
shop:SetScript(Shop)
local label = Engine.GameObject("Gold")
label.transform:SetParent(shopObject.transform)
label:AddComponent("Text")
local binding = label:AddComponent("TextBinding")
binding.Path = "gold"
binding.Format = "{0} gold"

local wallet = { gold = 100 }
shop.DataContext = wallet
assert(binding.Text == "100 gold", binding.Text)
shop:Create({ title = "Market" })
host.await(shop:Show())
shop.Script:buy(30)
assert(wallet.gold == 70 and binding.Text == "70 gold", binding.Text)
local bad = pcall(function() binding.Format = "{0" end)
assert(not bad and binding.Format == "{0} gold")
host.await(shop:Dismiss())
host.frames(1)
assert(table.concat(moments, "|") == "dataContext 100|create Market|show Market|dismiss", table.concat(moments, "|"))
assert(Engine.Object.IsNull(shopObject))
