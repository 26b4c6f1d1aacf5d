#pragma once
// The views of one visible console line: the text of the template's child
// "TitleText" and the content-size fitter on the line's root, which is on
// only while the list measures the line.
#include <memory>
#include <string>

#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/text.hpp"
#include "framework/listview/views_holder.hpp"
#include "ui/console/log_item_model.hpp"

namespace Script::Common::Console {

class MyItemViewsHolder : public framework::listview::BaseItemViewsHolder {
public:
    MyItemViewsHolder() = default;

    // The text component that shows the line.
    std::weak_ptr<engine::Text> msgText;

    // Takes the root's fitter (and turns it off) and the child's text. A root
    // without a fitter, or without a child "TitleText" carrying a text,
    // throws InvalidOperationException naming the template. Without a root
    // there is nothing to collect.
    void CollectViews() override;
    // Turn the fitter on for the measurement, and off again after it.
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    // Show the model's text; the text is written only when it differs from
    // what is shown, which spares a new text layout.
    void UpdateFromModel(const LogItemModel& model);
    void UpdateTitleByItemIndex(const LogItemModel& model);

    // What makes `root` unusable as a line template, or "" when nothing does.
    static std::string TemplateProblem(const engine::GameObject& root);

private:
    engine::ContentSizeFitter* CSF() const { return engine::Alive(csf_).get(); }
    std::weak_ptr<engine::ContentSizeFitter> csf_;
};

}  // namespace Script::Common::Console
