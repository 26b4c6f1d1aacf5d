/*
 * Fills two scene component kinds from their serialized fields: the console output receives
 * references to other scene objects, while the scroll view receives its list parameters.
 */
#include "ui/console/register_console_components.hpp"

#include "engine/component_registry.hpp"
#include "framework/listview/params_reader.hpp"
#include "ui/console/console_output.hpp"
#include "ui/console/console_scroll_view.hpp"

namespace Script {

void RegisterConsoleComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<ConsoleOutput>("Script.ConsoleOutput", [](ConsoleOutput& c, const engine::SerializedFields& f) {
        f.Ref("scrollView", c.scrollView);
        f.Ref("panel", c.panel);
        f.Ref("toggle", c.toggle);
        f.Ref("Button_Copy", c.Button_Copy);
    });
    r.Register<Common::Console::ConsoleScrollView>(
        "Script.Common.Console.ConsoleScrollView",
        [](Common::Console::ConsoleScrollView& v, const engine::SerializedFields& f) {
            framework::listview::ReadParams(v._Params, f);
            // Read here in addition to the shared list settings because MyParams adds this flag; a
            // scene without the key gets false, as in the struct itself.
            v._Params.freezeContentEndEdgeOnCountChange = f.Bool("freezeContentEndEdgeOnCountChange", false);
        });
}

}  // namespace Script
