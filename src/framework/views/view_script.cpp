#include "framework/views/view_script.hpp"

#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "framework/views/ui_view.hpp"

namespace framework {

namespace {

ViewScriptFactory& Factory() {
    static ViewScriptFactory factory;
    return factory;
}

}  // namespace

const char* ViewMomentName(ViewMoment moment) {
    switch (moment) {
        case ViewMoment::Create: return "create";
        case ViewMoment::Show: return "show";
        case ViewMoment::Hide: return "hide";
        case ViewMoment::Dismiss: return "dismiss";
        case ViewMoment::DataContextChanged: return "dataContextChanged";
        case ViewMoment::Destroy: return "destroy";
    }
    return "";
}

void SetViewScriptFactory(ViewScriptFactory factory) { Factory() = std::move(factory); }

void ViewScriptSlot::SetModule(std::string module) {
    module_ = std::move(module);
    script_.reset();
    made_ = false;
}

void ViewScriptSlot::SetScript(std::shared_ptr<IViewScript> script) {
    script_ = std::move(script);
    made_ = true;
}

const std::shared_ptr<IViewScript>& ViewScriptSlot::Script(UIView& view) {
    if (!made_ && !released_ && !module_.empty()) {
        const std::string owner = view.gameObject() ? view.gameObject()->Name() : view.Name();
        if (!Factory())
            throw engine::InvalidOperationException("No scripting layer can run the module \"" + module_ + "\" of " +
                                                    owner + ".");
        // A module that fails to load is tried again at the next moment, so
        // each moment reports the failure.
        script_ = Factory()(view, module_);
        made_ = true;
    }
    return script_;
}

void ViewScriptSlot::Run(ViewMoment moment, UIView& view, const ParameterBundle* bundle) {
    if (released_) return;
    // Ending moments never make a script: a view that never came to life (a
    // template, a clone dropped unused) has nothing to end.
    const bool ending = moment == ViewMoment::Dismiss || moment == ViewMoment::Destroy;
    auto script = ending ? script_ : Script(view);
    if (script) script->Run(moment, view, bundle);
}

void ViewScriptSlot::Release() {
    released_ = true;
    script_.reset();
}

}  // namespace framework
