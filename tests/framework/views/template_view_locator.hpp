#pragma once
// A view locator for tests: templates are object-tree JSON texts registered by
// name; a load builds the template once, clones it into the first scene and
// hands back the clone's component of the asked kind. Asynchronous loads end
// after `frames` frames (0: within the call).
#include <map>
#include <memory>
#include <string>

#include "framework/views/ui_view_locator.hpp"

namespace viewtest {

class TemplateViewLocator : public framework::IUIViewLocator {
public:
    void Add(const std::string& name, std::string json) { json_[name] = std::move(json); }
    int frames = 0;
    int builds = 0;  // how many templates were built from JSON

    std::shared_ptr<engine::Component> LoadViewOfKind(const std::string& name,
                                                      const framework::ComponentKind& kind) override;
    std::shared_ptr<engine::Component> LoadWindowOfKind(std::shared_ptr<framework::IWindowManager> windowManager,
                                                        const std::string& name,
                                                        const framework::ComponentKind& kind) override;
    framework::ComponentResultPtr LoadViewAsyncOfKind(const std::string& name,
                                                      const framework::ComponentKind& kind) override;
    framework::ComponentResultPtr LoadWindowAsyncOfKind(std::shared_ptr<framework::IWindowManager> windowManager,
                                                        const std::string& name,
                                                        const framework::ComponentKind& kind) override;

private:
    // The clone's component of the kind; throws NotFoundException (the name)
    // for an unknown name or a clone without one, ObjectTreeError for bad JSON.
    std::shared_ptr<engine::Component> Build(const std::string& name, const framework::ComponentKind& kind);
    std::map<std::string, std::string> json_;
    std::map<std::string, std::shared_ptr<engine::GameObject>> templates_;
};

}  // namespace viewtest
