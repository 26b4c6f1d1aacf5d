/*
 * Binds a line holder to the text and size fitter of its root, and writes a model's text into it.
 * TemplateProblem keeps the requirements in one place: the list checks its template with it at
 * start, and CollectViews checks the actual root again before taking references. The rebuild hooks
 * switch the fitter on and off around a measurement.
 */
#include "ui/console/my_item_views_holder.hpp"

#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"

namespace Script::Common::Console {

namespace {
constexpr const char* kTitleChild = "TitleText";

engine::Text* TitleText(const engine::GameObject& root) {
    engine::Transform* child = root.transform()->Find(kTitleChild);
    return child ? child->gameObject()->GetComponent<engine::Text>() : nullptr;
}
}  // namespace

std::string MyItemViewsHolder::TemplateProblem(const engine::GameObject& root) {
    const std::string name = "The console's line template '" + root.Name() + "'";
    if (!root.GetComponent<engine::ContentSizeFitter>()) return name + " has no ContentSizeFitter at its root.";
    if (!TitleText(root)) return name + " has no direct child \"TitleText\" carrying a Text.";
    return {};
}

void MyItemViewsHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    engine::GameObject* root = rootObject();
    if (!root) return;
    if (std::string problem = TemplateProblem(*root); !problem.empty())
        throw engine::InvalidOperationException(problem);
    // The check above has ruled out a missing fitter or title text, so both are dereferenced
    // without a test.
    auto* fitter = root->GetComponent<engine::ContentSizeFitter>();
    csf_ = std::static_pointer_cast<engine::ContentSizeFitter>(fitter->shared_from_this());
    fitter->SetEnabled(false);
    msgText = std::static_pointer_cast<engine::Text>(TitleText(*root)->shared_from_this());
}

void MyItemViewsHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (auto* csf = CSF()) csf->SetEnabled(true);
}

void MyItemViewsHolder::UnmarkForRebuild() {
    // The fitter goes off before the base class ends the rebuild, mirroring the order in
    // MarkForRebuild.
    if (auto* csf = CSF()) csf->SetEnabled(false);
    BaseItemViewsHolder::UnmarkForRebuild();
}

void MyItemViewsHolder::UpdateFromModel(const LogItemModel& model) {
    auto text = engine::Alive(msgText);
    if (text && text->text() != model.LogMsg()) text->SetText(model.LogMsg());
}

void MyItemViewsHolder::UpdateTitleByItemIndex(const LogItemModel& model) { UpdateFromModel(model); }

}  // namespace Script::Common::Console
