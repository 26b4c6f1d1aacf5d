#pragma once
// The simple property binding: a text component that shows one property of
// the data context of its view (the nearest UIView at or above its object)
// and follows it. The text is `format` with the value as {0} ("{0}" shows
// the value alone; "Gold: {0:N0}" formats a number). It re-reads the value
// when the view's data context changes, when the view model announces the
// property (or every property, with an empty name), and when it is enabled.
// Values are read with ReadProperty (property_source.hpp); one that cannot be
// read shows as empty. Without a data context the text is left as it is.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "framework/views/object_ref.hpp"
#include "framework/views/ui_view.hpp"

namespace framework {

class TextBinding : public engine::Cloneable<TextBinding, engine::Behaviour>, public IDataContextFollower {
public:
    TextBinding() = default;
    // A copy binds the same property, to nothing yet.
    TextBinding(const TextBinding& other) : Cloneable(other), path_(other.path_), format_(other.format_) {}
    const char* TypeName() const override { return "TextBinding"; }

    // The property's name.
    const std::string& Path() const { return path_; }
    void SetPath(std::string path);
    // Throws engine::FormatException for a malformed format, keeping the old one.
    const std::string& Format() const { return format_; }
    void SetFormat(std::string format);

    // Binds to the view's current data context and writes the text now.
    void Refresh();

    void OnViewDataContextChanged(UIView& view) override;

protected:
    void OnEnable() override { Refresh(); }
    void OnDestroy() override { Unbind(); }

private:
    void Bind(const ObjectRef& source);
    void Unbind();
    void Write();

    std::string path_;
    std::string format_ = "{0}";
    ObjectRef source_;
    int token_ = 0;
};

}  // namespace framework
