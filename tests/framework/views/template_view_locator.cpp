/*
 * Turns registered JSON texts into inactive clones in the scene and returns the component asked
 * for. Every load ends in Build, which parses a name's template once, keeps it and clones it from
 * then on. The direct loads turn a missing name or component into null and let other errors
 * through. The asynchronous ones run Build in a routine bound to the returned result, after the
 * configured number of frames.
 */
#include "template_view_locator.hpp"

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/object_tree.hpp"
#include "framework/routine.hpp"
#include "framework/views/window_manager.hpp"

namespace viewtest {

using namespace framework;

std::shared_ptr<engine::Component> TemplateViewLocator::Build(const std::string& name, const ComponentKind& kind) {
    // For an unknown name this leaves a null entry, which counts as not built, so a later load
    // looks for the text again. Once a template is built, replacing its text through Add has no
    // effect.
    auto& tpl = templates_[name];
    if (!tpl) {
        auto it = json_.find(name);
        if (it == json_.end()) throw engine::NotFoundException(name);
        auto root = engine::ObjectTree::ParseTemplate(it->second, name);
        ++builds;
        // Switched off before cloning, so that each clone starts inactive and shows nothing until
        // its window is shown.
        root->SetActive(false);
        tpl = root;
    }
    // Checked on the template first, so asking for the wrong kind puts no clone into the scene.
    if (!kind.FindOn(*tpl)) throw engine::NotFoundException(name);
    auto clone = engine::Engine::Instantiate(*tpl);
    clone->SetName(tpl->Name());
    auto found = kind.FindOn(*clone);
    if (!found) {
        engine::Engine::Destroy(clone.get());
        throw engine::NotFoundException(name);
    }
    return found;
}

std::shared_ptr<engine::Component> TemplateViewLocator::LoadViewOfKind(const std::string& name,
                                                                       const ComponentKind& kind) {
    try {
        return Build(name, kind);
    } catch (const engine::NotFoundException&) {
        return nullptr;
    }
}

std::shared_ptr<engine::Component> TemplateViewLocator::LoadWindowOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                                         const std::string& name,
                                                                         const ComponentKind& kind) {
    if (!windowManager) windowManager = GlobalWindowManager::Find();
    auto c = LoadViewOfKind(name, kind);
    // The cast gives null both for a failed load and for a view that is not a window, and neither
    // gets a manager.
    if (auto* w = dynamic_cast<IWindow*>(c.get())) w->SetWindowManager(windowManager);
    return c;
}

ComponentResultPtr TemplateViewLocator::LoadViewAsyncOfKind(const std::string& name, const ComponentKind& kind) {
    return LoadWindowAsyncOfKind(nullptr, name, kind);
}

namespace {

// Parameters are taken by value because the routine outlives the call that starts it. References
// would dangle after the first wait.
Routine LoadLater(ComponentResultPtr result, std::shared_ptr<IWindowManager> manager, int frames,
                  std::function<std::shared_ptr<engine::Component>()> build) {
    // With frames at 2 the progress reads 0, then 0.5, then 1 after the build. With 0 the loop is
    // skipped, so nothing is divided by zero and the load ends without waiting.
    for (int i = 0; i < frames; ++i) {
        result->UpdateProgress(static_cast<float>(i) / static_cast<float>(frames));
        co_await NextFrame{};
    }
    auto c = build();
    if (auto* w = dynamic_cast<IWindow*>(c.get()); w && manager) w->SetWindowManager(manager);
    result->UpdateProgress(1.0f);
    // Comes last, so whoever is waiting on the result receives a component that already has its
    // manager.
    result->SetResult(c);
}

}  // namespace

ComponentResultPtr TemplateViewLocator::LoadWindowAsyncOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                              const std::string& name, const ComponentKind& kind) {
    auto result = MakeProgressResult<float, std::shared_ptr<engine::Component>>();
    // The name and kind are copied into the build step, but the locator is captured by pointer and
    // must outlive a pending load.
    RoutineRunner::Instance().StartBound(
        LoadLater(result, windowManager, frames, [this, name, kind] { return Build(name, kind); }),
        result);
    return result;
}

}  // namespace viewtest
