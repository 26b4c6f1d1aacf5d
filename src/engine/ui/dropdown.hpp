#pragma once
// A choice from a list of text options. The caption label shows the chosen
// option's text. A click or Submit opens the list: a copy of the template
// (an inactive object, usually a child of the dropdown) with one copy of its
// item (the first object under it with a Toggle, whose first Text shows the
// option) per option, stacked downwards by the item's height, the chosen one
// on and selected. Choosing an item (pointer, or arrows and Submit) sets the
// value, announces it when it changed, and closes the list; clicking the
// dropdown again closes it unchanged.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class GameObject;
class RectTransform;
class Text;

class Dropdown : public Cloneable<Dropdown, Selectable>, public IPointerClickHandler, public ISubmitHandler {
public:
    struct OptionData {
        std::string text;
        bool operator==(const OptionData&) const = default;
    };

    Dropdown() = default;
    Dropdown(const Dropdown& other);
    const char* TypeName() const override { return "Dropdown"; }

    RectTransform* templateRect() const;
    void SetTemplate(RectTransform* rt);
    Text* captionText() const;
    void SetCaptionText(Text* t);
    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // An index into options, clamped; -1 reads as nothing chosen when empty.
    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void RefreshShownValue();
    UIEvent<int> onValueChanged;

    bool IsExpanded() const { return !list_.expired(); }
    // Opens the list (a missing template or item is logged as an error).
    void Show();
    void Hide();
    // The open list's object, or null.
    GameObject* list() const;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents();
    void Set(int v, bool notify);
    void Choose(int index);

    std::weak_ptr<Component> template_;
    std::weak_ptr<Component> caption_;
    std::vector<OptionData> options_;
    int value_ = 0;
    std::weak_ptr<GameObject> list_;
};

}  // namespace engine
