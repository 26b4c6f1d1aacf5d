#pragma once
// A choice from a list of options, each a text and an optional sprite. The
// caption label shows the chosen option's text and the caption image its
// sprite (hidden when it has none). A click or Submit opens the list: a copy
// of the template (an inactive object, usually a child of the dropdown) with
// one copy of its item (the first object under it with a Toggle) per option,
// stacked downwards by the item's height, the chosen one on and selected.
// Each copy shows its option in the copy of itemText (by default the item's
// first Text) and itemImage (none by default). The list is moved to the top
// of the root canvas, over a blocker: a full-canvas object behind it that
// takes every click outside the list and closes it, as Escape does.
// Choosing an item (pointer, or arrows and Submit) sets the value, announces
// it when it changed, and closes the list; a click outside the list,
// including on the dropdown, closes it unchanged.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;

class Dropdown : public Cloneable<Dropdown, Selectable>, public IPointerClickHandler, public ISubmitHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
        bool operator==(const OptionData&) const = default;
    };

    Dropdown() = default;
    Dropdown(const Dropdown& other);
    const char* TypeName() const override { return "Dropdown"; }

    RectTransform* templateRect() const;
    void SetTemplate(RectTransform* rt);
    Text* captionText() const;
    void SetCaptionText(Text* t);
    Image* captionImage() const;
    void SetCaptionImage(Image* i);
    // In the template's item: where each item shows its option's text and
    // sprite. One that does not lie under the item when the list opens is
    // logged as an error and shows nothing.
    Text* itemText() const;
    void SetItemText(Text* t);
    Image* itemImage() const;
    void SetItemImage(Image* i);
    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOption(std::string text, std::shared_ptr<Sprite> image = nullptr);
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
    // The open list's blocker, or null.
    GameObject* blocker() const;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LoseInteraction() override;

private:
    friend void RegisterUiComponents();
    void Set(int v, bool notify);
    void Choose(int index);

    std::weak_ptr<Component> template_;
    std::weak_ptr<Component> caption_;
    std::weak_ptr<Component> caption_image_;
    std::weak_ptr<Component> item_text_;
    std::weak_ptr<Component> item_image_;
    std::vector<OptionData> options_;
    int value_ = 0;
    std::weak_ptr<GameObject> list_;
    std::weak_ptr<GameObject> blocker_;
};

}  // namespace engine
