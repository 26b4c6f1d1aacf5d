// The log console for scripts: Script.ConsoleOutput and, under
// Script.Common.Console, ConsoleScrollView, LogItemModel, MyItemViewsHolder
// and MyParams; plus the list pieces their members hand out: the console's
// data holder (Framework.SimpleDataHelper) and the count-change kinds
// (Framework.ItemCountChangeMode).
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/exceptions.hpp"
#include "lua/class_builder.hpp"
#include "ui/console/console_output.hpp"
#include "ui/console/console_scroll_view.hpp"
#include "ui/console/log_item_model.hpp"
#include "ui/console/my_item_views_holder.hpp"
#include "ui/console/my_params.hpp"

namespace {

using framework::listview::ItemCountChangeMode;
using Script::ConsoleOutput;
using Script::Common::Console::ConsoleScrollView;
using Script::Common::Console::LogItemModel;
using Script::Common::Console::MyItemViewsHolder;
using Script::Common::Console::MyParams;
using DataHelper = ConsoleScrollView::DataHelper;
using ModelPtr = std::shared_ptr<LogItemModel>;

// The count-change kinds as constants: Framework.ItemCountChangeMode.RESET ...
struct ItemCountChangeModes {};

// Components made by scripts start unattached, with their frame entry bound.
template <class T>
std::shared_ptr<T> NewComponent() {
    return engine::MakeComponent<T>();
}

// Turns a nil model into an engine exception before it is dereferenced. The reference returned
// does not own the model: it stays valid while a shared pointer holds it, which the by-value
// parameter of the calling lambdas does for the length of the call.
const LogItemModel& Model(const ModelPtr& model) {
    if (!model) throw engine::ArgumentNullException("model");
    return *model;
}

// The range is checked first because static_cast would let any integer through as an enum value. 1
// comes back as the insert kind; -1 and 3 throw with the number in the message. A new kind needs
// this bound, the message and the constants of ItemCountChangeModes changed together.
ItemCountChangeMode Mode(int changeMode) {
    if (changeMode < 0 || changeMode > 2)
        throw engine::ArgumentException("Unknown item count change mode " + std::to_string(changeMode) +
                                        " (0 reset, 1 insert, 2 remove).");
    return static_cast<ItemCountChangeMode>(changeMode);
}

// Refuses nil before the list is touched, so a failed call leaves the data as it was and scripts
// cannot add an empty entry this way.
void InsertOneAtEnd(DataHelper& data, ModelPtr model, bool freezeEndEdge) {
    if (!model) throw engine::ArgumentNullException("model");
    data.InsertOneAtEnd(std::move(model), freezeEndEdge);
}

}  // namespace

FERLOW_LUA_CLASS(ItemCountChangeModes, "Framework.ItemCountChangeMode") {
    // Written as plain numbers, these must stay in step with the 0 to 2 range that Mode accepts
    // and with the order of the C++ enum.
    c.Constant("RESET", 0).Constant("INSERT", 1).Constant("REMOVE", 2);
}

FERLOW_LUA_CLASS(DataHelper, "Framework.SimpleDataHelper") {
    c.Property<&DataHelper::Count>("Count");
    c.Method<[](const DataHelper& d, int index) { return d[index]; }>("GetItem");
    // The short form passes false for freezeEndEdge; both forms go through the helper above and so
    // share its nil check.
    c.Method<[](DataHelper& d, ModelPtr model) { InsertOneAtEnd(d, std::move(model), false); }>("InsertOneAtEnd");
    c.Method<&InsertOneAtEnd>("InsertOneAtEnd");
    // Builds a new vector on each read, so adding to or removing from the result does not change
    // the helper. The models in it are shared, so a change to a model's text is seen on both
    // sides. In a loop, read it once and keep it.
    c.Property<[](const DataHelper& d) { return std::vector<ModelPtr>(d.begin(), d.end()); }>("List");
}

FERLOW_LUA_CLASS(LogItemModel, "Script.Common.Console.LogItemModel") {
    c.Constructor<>();
    c.Property<&LogItemModel::LogMsg, &LogItemModel::SetLogMsg>("LogMsg");
    c.Property<&LogItemModel::HasPendingSizeChange, &LogItemModel::SetHasPendingSizeChange>("HasPendingSizeChange");
}

FERLOW_LUA_CLASS(MyParams, "Script.Common.Console.MyParams") {
    c.Constructor<>();
    c.Field<&MyParams::freezeContentEndEdgeOnCountChange>("freezeContentEndEdgeOnCountChange");
}

FERLOW_LUA_CLASS(MyItemViewsHolder, "Script.Common.Console.MyItemViewsHolder") {
    c.Constructor<>();
    c.Method<&MyItemViewsHolder::CollectViews>("CollectViews");
    c.Method<&MyItemViewsHolder::MarkForRebuild>("MarkForRebuild");
    c.Method<&MyItemViewsHolder::UnmarkForRebuild>("UnmarkForRebuild");
    // Model throws on nil before either update method is entered, so the holder's views are not
    // left half updated by a missing model.
    c.Method<[](MyItemViewsHolder& h, ModelPtr model) { h.UpdateFromModel(Model(model)); }>("UpdateFromModel");
    c.Method<[](MyItemViewsHolder& h, ModelPtr model) { h.UpdateTitleByItemIndex(Model(model)); }>(
        "UpdateTitleByItemIndex");
    c.Field<&MyItemViewsHolder::msgText>("msgText");
}

FERLOW_LUA_CLASS(ConsoleScrollView, "Script.Common.Console.ConsoleScrollView") {
    c.Base<engine::Behaviour>();
    // A factory takes the place of Constructor here, so that objects made by scripts go through
    // MakeComponent; the plain data classes above need no such step.
    c.Factory<&NewComponent<ConsoleScrollView>>();
    c.Method<&ConsoleScrollView::AddMsg>("AddMsg");
    c.Method<[](ConsoleScrollView& v, int changeMode, int itemsCount, int indexIfInsertingOrRemoving,
                bool contentPanelEndEdgeStationary, bool keepVelocity) {
        // Mode runs while the arguments are being evaluated, so an unknown kind throws before the
        // scroll view changes anything.
        v.ChangeItemsCount(Mode(changeMode), itemsCount, indexIfInsertingOrRemoving, contentPanelEndEdgeStationary,
                           keepVelocity);
    }>("ChangeItemsCount");
    c.Property<[](const ConsoleScrollView& v) { return v.Data(); }>("Data");
}

FERLOW_LUA_CLASS(ConsoleOutput, "Script.ConsoleOutput") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<ConsoleOutput>>();
    c.Field<&ConsoleOutput::scrollView>("scrollView");
    c.Field<&ConsoleOutput::panel>("panel");
    c.Field<&ConsoleOutput::toggle>("toggle");
}
