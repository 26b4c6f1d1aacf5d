/*
 * Copies one property of a view model into a text component. Refresh and a data-context change
 * both pass the view's context to Bind, which moves the change subscription, and Write then
 * formats the current value. The setters call Write too, so with a source bound a new path or
 * format shows at once.
 */
#include "framework/views/text_binding.hpp"

#include "engine/game_object.hpp"
#include "engine/ui/text.hpp"
#include "framework/views/property_source.hpp"

namespace framework {

void TextBinding::SetPath(std::string path) {
    path_ = std::move(path);
    Write();
}

void TextBinding::SetFormat(std::string format) {
    (void)CompositeFormat(format, {std::string()});  // malformed: throws before anything changes
    format_ = std::move(format);
    Write();
}

void TextBinding::Refresh() {
    auto* go = gameObject();
    auto* view = go ? go->GetComponentInParent<UIView>() : nullptr;
    Bind(view ? view->DataContext() : ObjectRef{});
    Write();
}

void TextBinding::OnViewDataContextChanged(UIView& view) {
    auto* go = gameObject();
    if (!go || go->GetComponentInParent<UIView>() != &view) return;  // a nearer view is its source
    Bind(view.DataContext());
    Write();
}

void TextBinding::Bind(const ObjectRef& source) {
    if (source == source_) return;
    Unbind();
    source_ = source;
    if (auto observable = source_.Observable()) {
        // The weak pointer keeps the view model's handler from owning this binding. The handler
        // reads path_ when called, so SetPath needs no new subscription.
        std::weak_ptr<TextBinding> weak = std::static_pointer_cast<TextBinding>(shared_from_this());
        token_ = observable->AddPropertyChanged([weak](IObservableObject&, const std::string& name) {
            auto self = engine::Alive(weak);
            if (self && (name.empty() || name == self->path_)) self->Write();
        });
    }
}

void TextBinding::Unbind() {
    // Token 0 means no subscription; removal needs the old source, so source_ is cleared last.
    if (token_)
        if (auto observable = source_.Observable()) observable->RemovePropertyChanged(token_);
    token_ = 0;
    source_ = {};
}

void TextBinding::Write() {
    if (!source_ || path_.empty()) return;
    auto* text = GetComponent<engine::Text>();
    if (!text) return;
    text->SetText(CompositeFormat(format_, {ReadProperty(source_, path_)}));
}

}  // namespace framework
