// The view classes as Lua reaches them, over real bundles: the locator's
// forms and errors, a window driven through its lifecycle, a dialog bound to
// a Lua table that comes back as itself, and a screen written in Lua (a
// LuaWindow with a text binding on a Lua table view model).
#include "engine/ui/text.hpp"
#include "framework/views/scripted_view.hpp"
#include "lua/lua_env.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "ui/locator_fixture.hpp"

namespace {

// Loads real prefabs through the locator and checks most behaviour inside Lua, where a failed
// assert turns into a test failure. Each test has a new shared environment, and the locator is
// reachable both through the container and as the Lua global `locator`.
class UiViewsBindingTest : public uitest::LocatorTest {
protected:
    UiViewsBindingTest() {
        lua::LuaEnv::ResetShared();
        env = &lua::LuaEnv::Shared();
        Container().Register<framework::IUIViewLocator>(locator);
        // The cast shares ownership with `locator` and checks nothing at run time, so the
        // fixture's locator must really be a FerlowUIViewLocator.
        env->Globals().Set("locator", std::static_pointer_cast<Script::FerlowUIViewLocator>(locator));
    }
    // This body runs before the base class's destructor, so both steps finish while the inherited
    // members still exist.
    ~UiViewsBindingTest() override {
        // Lua's objects go before the engine objects they point into.
        eng.Shutdown();
        lua::LuaEnv::ResetShared();
    }

    // An error is recorded as a failure but does not stop the test. Lua locals end with their
    // chunk, so whatever a later call needs, such as `window` or `model`, has to be a global.
    void Run(const std::string& code) {
        try {
            env->DoString(code, "=test");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The text of the Score window's label.
    static std::string ScoreLabel(framework::Window& w) {
        // The search includes inactive children. If there is no label, the placeholder text makes
        // the comparison fail readably instead of following a null pointer.
        auto* label = w.gameObject()->GetComponentInChildren<engine::Text>(true);
        return label ? label->text() : "(no label)";
    }
    lua::LuaEnv* env = nullptr;
};

// The module behind Assets/UI/Score.prefab: records its moments in `moments`.
constexpr const char* kScoreModule = R"(
    moments = {}
    package.preload["ui.score"] = function()
        local Score = {}
        local function note(text) moments[#moments + 1] = text end
        function Score:create(bundle) self.player = bundle.player; note("create " .. bundle.player .. " " .. bundle.level) end
        function Score:dataContextChanged(vm) note("dataContext " .. tostring(vm and vm.score)) end
        function Score:show() note("show " .. self.player .. " " .. tostring(self.view.Visibility)) end
        function Score:hide() note("hide") end
        function Score:dismiss() note("dismiss") end
        function Score:destroy() note("destroy") end
        return Score
    end
)";

TEST_F(UiViewsBindingTest, LocatorFormsAndErrorsFromLua) {
    // The forms report failure differently. LoadView and LoadWindow return nil, while the async
    // form returns a result that is already done and failed, with the path as its message. A
    // missing window manager raises an error instead. That check comes last because it destroys
    // the manager which the earlier loads use. Loading one path twice gives two separate objects.
    Run(R"(
        local fresh = Script.FerlowUIViewLocator()
        local a, b = fresh:LoadView("Assets/UI/Panel.prefab"), fresh:LoadView("Assets/UI/Panel.prefab")
        assert(a ~= nil and a ~= b and a.gameObject.name == "Panel" and not a.gameObject.activeSelf)
        assert(fresh:LoadView("Assets/UI/Nothing.prefab") == nil)
        assert(fresh:LoadWindow("Assets/UI/Plain.prefab") == nil)

        local w = fresh:LoadWindow("Assets/UI/Login/LoginWindow.prefab")
        assert(w:GetTypeName() == "Window" and w.WindowState == 0 and not w.Created)
        assert(w.WindowManager == Framework.GlobalWindowManager.Find())

        local r = fresh:LoadViewAsync("Assets/UI/Nothing.prefab")
        assert(r.IsDone and r.IsFailed and r.Progress == 1)
        assert(r.Exception.Message == "Assets/UI/Nothing.prefab", r.Exception.Message)
        local ok = fresh:LoadWindowAsync("Assets/UI/Hall/HallWindow.prefab")
        assert(ok.IsDone and ok.Result.gameObject.name == "HallWindow")

        fresh:ClearModuleCache("Assets/UI/L")
        fresh:ClearAllCache()
        Engine.Object.DestroyImmediate(Framework.GlobalWindowManager.Find().gameObject)
        local failed, err = pcall(fresh.LoadWindow, fresh, "Assets/UI/Login/LoginWindow.prefab")
        assert(not failed and err:find("GlobalWindowManager", 1, true), err)
    )");
    // "Assets/UI/L" is the beginning of the Login window's path but not of the Hall or Panel
    // paths, so the prefab loaded above is one that this clearing covers.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "3 Clear UIAsset Assets/UI/Login/LoginWindow.prefab"), logs.end());
}

TEST_F(UiViewsBindingTest, WindowLifecycleFromLua) {
    // IsDone is checked with no engine step in between, so Show(true) has to finish within the
    // call. The manager's Current follows the window: set by Show, nil after Hide. Dismissal is
    // counted through a callback because the window can no longer be asked once its object is
    // gone. The listener also checks that it receives the very same window object that the script
    // holds.
    Run(R"(
        local w = locator:LoadWindow("Assets/UI/Login/LoginWindow.prefab")
        local states, dismissed = {}, 0
        w:AddStateChanged(function(win, old, new)
            assert(win == w)
            states[#states + 1] = new
        end)
        w:AddDismissed(function() dismissed = dismissed + 1 end)
        w:Create()
        assert(w.Created and not w.Visibility)
        assert(w:Show(true).IsDone and w.Visibility and w.gameObject.activeSelf)
        assert(Framework.GlobalWindowManager.Find().Current == w)
        w:Hide(true)
        assert(not w.Visibility and Framework.GlobalWindowManager.Find().Current == nil)
        w:Dismiss()
        -- The window's object is gone with the dismissal.
        assert(not pcall(function() return w.Dismissed end))
        assert(dismissed == 1, "dismissed " .. dismissed)
        -- None, CreateBegin, CreateEnd, Visible, Invisible, DismissBegin, DismissEnd
        assert(#states >= 6 and states[#states] == 10, table.concat(states, ","))
    )");
}

TEST_F(UiViewsBindingTest, DialogWithALuaTableViewModelEndsWithThatTable) {
    // The view model has to come back as the same Lua table, not a copy: `answer` is set to 42
    // while the dialog is open, and the callback's result both equals `vm` and shows 42. An empty
    // view name gives a failed result instead of raising. ShowDialog ends with the view model,
    // whose Result holds the clicked button, whereas Alert ends with the button number itself,
    // here the -2 passed to OnClick.
    Run(R"(
        local service = Script.FerlowDialogService()
        local vm = { answer = 0 }
        local result = service:ShowDialog("Assets/UI/Hall/HallWindow.prefab", vm)
        local got
        result:OnCallback(function(r) got = r.Result end)
        local window = Framework.GlobalWindowManager.Find().Current
        assert(window ~= nil and window.gameObject.name == "HallWindow")
        assert(window.DataContext == vm)
        vm.answer = 42
        window:Dismiss(true)
        assert(result.IsDone and not result.IsFailed)
        assert(got == vm and got.answer == 42)

        local empty = service:ShowDialog("", vm)
        assert(empty.IsFailed and empty.Exception.Message:find("The view name is null.", 1, true))

        local alert = Framework.AlertDialogViewModel()
        alert.Title = "Quit?"
        local shown = service:ShowDialog("Assets/UI/AlertDialog.prefab", alert)
        local aw = Framework.GlobalWindowManager.Find().Current
        assert(aw.ViewModel == alert)
        aw:OnClick(-1)
        assert(shown.IsDone and shown.Result == alert and alert.Result == -1)

        -- The message box ends with the button pressed.
        service.AlertViewName = "Assets/UI/AlertDialog.prefab"
        local pressed = service:Alert("Quit?", "Progress is saved.", "Yes", "No")
        local box = Framework.GlobalWindowManager.Find().Current
        assert(box.ViewModel.Title == "Quit?" and box.ViewModel.CancelButtonText == "No")
        box:OnClick(-2)
        assert(pressed.IsDone and pressed.Result == -2)
    )");
}

}  // namespace

TEST_F(UiViewsBindingTest, ScreenWrittenInLuaRunsItsModuleAndShowsItsViewModel) {
    // The module is put in package.preload, so `require` finds "ui.score" without a file. This
    // must run before the window is created, as the window loads its module by that name.
    Run(kScoreModule);
    // The data context is set before Create, which is why the record checked at the end starts
    // with "dataContext 1" and only then has "create ann 3". The last line changes the score
    // without announcing it.
    Run(R"(
        window = locator:LoadWindow("Assets/UI/Score.prefab")
        assert(window:GetTypeName() == "LuaWindow" and window.LuaModule == "ui.score")
        model = { score = 1 }
        window.DataContext = model
        window:Create({ player = "ann", level = 3 })
        assert(window:Show(true).IsDone)
        assert(window.Script.player == "ann" and window.Script.view == window)
        model.score = 7
    )");
    // The cast gives null if the current window is not a scripted one, and the assertion then ends
    // the test before the window is used.
    auto window = std::dynamic_pointer_cast<framework::ScriptedWindow>(global->Current());
    ASSERT_TRUE(window);
    // Writing to a field of a plain Lua table notifies nobody, so the label keeps the old score
    // until RaisePropertyChanged makes the binding read it again.
    EXPECT_EQ(ScoreLabel(*window), "Score: 1") << "an unannounced change is not seen";
    Run(R"(Framework.IViewModel.RaisePropertyChanged(model, "score"))");
    EXPECT_EQ(ScoreLabel(*window), "Score: 7");
    Run(R"(
        model.score = 8
        Framework.IViewModel.RaisePropertyChanged(model)  -- every property
    )");
    EXPECT_EQ(ScoreLabel(*window), "Score: 8");
    Run("window:Dismiss(true)");
    // The engine gets one step after the dismissal, and by then the record must also hold
    // "destroy".
    eng.Step();
    // Dismiss alone also produced "hide", because the window was still showing. The "true" after
    // "show ann" means that the window already counted as visible when its show function ran.
    Run(R"(
        local expected = "dataContext 1|create ann 3|show ann true|hide|dismiss|destroy"
        assert(table.concat(moments, "|") == expected, table.concat(moments, "|"))
    )");
}

TEST_F(UiViewsBindingTest, DialogOfALuaScreenEndsWhenItsScriptDismissesIt) {
    // This module has a `new` function, so the screen's script is the object it returns, with its
    // own `answered` field, and not the module table. The script's `view` is filled in from
    // outside, which the functions rely on. `answer` writes `yes` before it calls Dismiss because
    // the dialog's result is complete as soon as that call returns.
    Run(R"(
        package.preload["ui.confirm"] = function()
            local Confirm = {}
            Confirm.__index = Confirm
            function Confirm.new(view) return setmetatable({ answered = false }, Confirm) end
            function Confirm:show() self.view.DataContext.shown = true end
            function Confirm:answer(yes)
                self.answered = true
                self.view.DataContext.yes = yes
                self.view:Dismiss()
            end
            return Confirm
        end
        local vm = {}
        local result = Script.FerlowDialogService():ShowDialog("Assets/UI/Confirm.prefab", vm)
        local screen = Framework.GlobalWindowManager.Find().Current
        assert(screen:GetTypeName() == "LuaWindow" and screen.DataContext == vm)
        assert(vm.shown and screen.Script.view == screen and not screen.Script.answered)
        assert(not result.IsDone)
        screen.Script:answer(true)
        assert(result.IsDone and result.Result == vm and vm.yes == true)
    )");
}

TEST_F(UiViewsBindingTest, ScriptFailuresReachTheScriptThatAskedWithTheirText) {
    // Each failure has to reach the pcall around the call that caused it, with its own text: a
    // script error, a missing module, or a module that returns 42 instead of a table. A failed
    // load is not remembered, so "ui.late" works on Show after Create failed. The object is
    // inactive when the component is added, so the module name is set before it is first
    // activated. The last call fails because { "positional" } has the number 1 as its key.
    // Searches pass `true` to match plain text, not patterns.
    Run(R"(
        package.preload["ui.broken"] = function()
            return { create = function() error("no data for the screen") end }
        end
        package.preload["ui.nothing"] = function() return 42 end
        local function window(module)
            local go = Engine.GameObject(module)
            go:SetActive(false)
            local w = go:AddComponent("LuaWindow")
            w.LuaModule = module
            return w
        end
        local cases = {
            { "ui.broken", "no data for the screen" },
            { "ui.missing", "module 'ui.missing' not found" },
            { "ui.nothing", 'The Lua module "ui.nothing" did not return a table.' },
        }
        for _, c in ipairs(cases) do
            local ok, err = pcall(function() window(c[1]):Create() end)
            assert(not ok and err:find(c[2], 1, true), c[1] .. ": " .. tostring(err))
        end
        -- A module fixed later is loaded by the next moment.
        local w = window("ui.late")
        assert(not pcall(w.Create, w))
        package.preload["ui.late"] = function() return { show = function(self) self.shown = true end } end
        assert(w:Show(true).IsDone and w.Script.shown)
        local ok, err = pcall(w.SetScript, w, nil)
        assert(not ok and err:find("script", 1, true), err)
        ok, err = pcall(Framework.IViewModel.RaisePropertyChanged, Framework.AlertDialogViewModel(), "Title")
        assert(not ok and err:find("Lua table view model", 1, true), err)
        ok, err = pcall(function() window("ui.late"):Create({ "positional" }) end)
        assert(not ok and err:find("keys of an argument bundle are strings", 1, true), err)
    )");
}
