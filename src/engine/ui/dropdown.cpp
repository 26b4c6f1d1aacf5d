/*
 * Shows one of a list of options in a caption and opens a list to pick another. Show clones the
 * hidden template, clones its item once per option, and puts a full-canvas blocker beneath the
 * list. A toggle in the list leads to Choose, which closes the list, sets the value and selects
 * the dropdown again. The list and blocker are held weakly and exist only while open; Hide
 * destroys both, also when the dropdown is disabled or loses interaction.
 */
#include "engine/ui/dropdown.hpp"

#include <algorithm>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/component_ref.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"

namespace engine {

namespace {

// The object behind an open list: it fills the root canvas, draws nothing,
// and takes the clicks that miss the list (and Escape) to close it.
class DropdownBlocker : public Cloneable<DropdownBlocker, Graphic>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "DropdownBlocker"; }
    std::weak_ptr<Component> dropdown;

    void OnPointerClick(PointerEventData&) override {
        // The weak reference reads as null once the dropdown is destroyed, and the click then does
        // nothing.
        if (auto* d = HeldRef<Dropdown>(dropdown)) d->Hide();
    }
    // Escape also selects the dropdown again, so keyboard navigation continues from it; a click
    // outside only closes the list.
    void Update() override {
        if (!Input::GetKeyDown(KeyCode::Escape)) return;
        if (auto* d = HeldRef<Dropdown>(dropdown)) {
            d->Hide();
            d->Select();
        }
    }

protected:
    // The mesh stays empty, but being a Graphic is what lets a raycaster find this object.
    void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }
};

// The child indices that lead from `from` down to `to`; false when `to` is
// not at or below `from`.
bool PathBetween(const Transform* from, const Transform* to, std::vector<int>& path) {
    // Indices are gathered from `to` upward and then reversed: child 2 of child 0 of `from` is
    // pushed as 2, 0 and returned as 0, 2. Equal ends give an empty path. On false the path still
    // holds indices, so it must not be used unchecked.
    path.clear();
    for (const Transform* t = to; t; t = t->parent()) {
        if (t == from) {
            std::reverse(path.begin(), path.end());
            return true;
        }
        path.push_back(t->GetSiblingIndex());
    }
    return false;
}

// Returns null as soon as an index does not exist, which covers a copy whose children differ from
// the original's.
Transform* Follow(Transform* from, const std::vector<int>& path) {
    for (int i : path) {
        if (!from || i < 0 || i >= from->childCount()) return nullptr;
        from = from->GetChild(i);
    }
    return from;
}

// Moves `rt` under `parent` (last) keeping where it lies and its size on
// screen, whatever the anchors and scales of its old and new parents.
void MoveKeepingPlace(RectTransform& rt, Transform& parent) {
    // Read before the move, because the new parent and anchors change what these return.
    const Vector2 size = rt.rect().size();
    const Vector3 scale = rt.lossyScale();
    const Vector3 at = rt.position();
    rt.SetParent(&parent, true);
    rt.SetAnchorMin({0.5f, 0.5f});
    rt.SetAnchorMax({0.5f, 0.5f});
    // The anchors now meet in one point, so the size delta is the size itself and no longer
    // depends on the parent.
    rt.SetSizeDelta(size);
    const Vector3 ps = parent.lossyScale();
    // A world scale of 2 under a parent scale of 4 gives a local scale of 0.5. A parent scale of 0
    // leaves the value undivided.
    auto ratio = [](float a, float b) { return b != 0 ? a / b : a; };
    rt.SetLocalScale({ratio(scale.x, ps.x), ratio(scale.y, ps.y), ratio(scale.z, ps.z)});
    // Comes last, since changing the anchors can shift the rectangle.
    rt.SetPosition(at);
}

}  // namespace

// The open list and the blocker are left out, so a copy starts closed. The copied references still
// point at the source's parts until RemapReferences runs.
Dropdown::Dropdown(const Dropdown& other)
    : Cloneable<Dropdown, Selectable>(other), IPointerClickHandler(other), ISubmitHandler(other),
      template_(other.template_), caption_(other.caption_), caption_image_(other.caption_image_),
      item_text_(other.item_text_), item_image_(other.item_image_), options_(other.options_), value_(other.value_) {}

void Dropdown::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    template_ = map.Map(template_);
    caption_ = map.Map(caption_);
    caption_image_ = map.Map(caption_image_);
    item_text_ = map.Map(item_text_);
    item_image_ = map.Map(item_image_);
}

RectTransform* Dropdown::templateRect() const { return HeldRef<RectTransform>(template_); }
// The template itself stays hidden; the list is a copy of it.
void Dropdown::SetTemplate(RectTransform* rt) {
    template_ = HoldRef(rt);
    if (rt && IsActive()) rt->gameObject()->SetActive(false);
}
Text* Dropdown::captionText() const { return HeldRef<Text>(caption_); }
void Dropdown::SetCaptionText(Text* t) {
    caption_ = HoldRef(t);
    RefreshShownValue();
}
Image* Dropdown::captionImage() const { return HeldRef<Image>(caption_image_); }
void Dropdown::SetCaptionImage(Image* i) {
    caption_image_ = HoldRef(i);
    RefreshShownValue();
}
Text* Dropdown::itemText() const { return HeldRef<Text>(item_text_); }
void Dropdown::SetItemText(Text* t) { item_text_ = HoldRef(t); }
Image* Dropdown::itemImage() const { return HeldRef<Image>(item_image_); }
void Dropdown::SetItemImage(Image* i) { item_image_ = HoldRef(i); }

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    // Pulls the old value into the new range and notifies if it moved: value 5 with three options
    // becomes 2.
    Set(value_, true);
    // Set returns early when the value is unchanged, yet the option at that index may now have
    // other text or another image.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOption(std::string text, std::shared_ptr<Sprite> image) {
    options_.push_back({std::move(text), std::move(image)});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    // Written directly, so listeners hear nothing of this reset.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    // Out-of-range values are clamped rather than refused, and an empty list gives 0.
    int next = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    if (next == value_) return;
    value_ = next;
    RefreshShownValue();
    if (notify) {
        // Holds the dropdown until the listeners return, even if one of them releases it.
        auto keep = shared_from_this();
        onValueChanged.Invoke(value_);
    }
}

namespace {
// An image shows an option's sprite, and only when there is one.
void ShowSprite(Image* image, const std::shared_ptr<Sprite>& sprite) {
    if (!image) return;
    image->SetSprite(sprite);
    image->SetEnabled(sprite != nullptr);
}
}  // namespace

void Dropdown::RefreshShownValue() {
    // The index is valid because Set clamps value_ and ClearOptions resets it to 0; code that
    // shrinks options_ must keep to that.
    const OptionData* shown = options_.empty() ? nullptr : &options_[static_cast<size_t>(value_)];
    if (Text* caption = captionText()) caption->SetText(shown ? shown->text : std::string());
    ShowSprite(captionImage(), shown ? shown->image : nullptr);
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    if (RectTransform* t = templateRect()) t->gameObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Hide();
    Selectable::OnDisable();
}

void Dropdown::LoseInteraction() {
    Hide();
    Selectable::LoseInteraction();
}

GameObject* Dropdown::list() const { return Alive(list_).get(); }
GameObject* Dropdown::blocker() const { return Alive(blocker_).get(); }

void Dropdown::Show() {
    if (!IsActive() || !IsInteractable() || IsExpanded()) return;
    RectTransform* tmpl = templateRect();
    if (!tmpl) {
        Debug::LogError("Dropdown " + gameObject()->Name() + ": no template to show the options with");
        return;
    }
    // The template is hidden, so the search has to include inactive objects.
    Toggle* tmpl_item = tmpl->gameObject()->GetComponentInChildren<Toggle>(true);
    if (!tmpl_item || !dynamic_cast<RectTransform*>(tmpl_item->transform())) {
        Debug::LogError("Dropdown " + gameObject()->Name() + ": the template has no item (an object with a Toggle)");
        return;
    }
    // Where the item's text and image lie inside it, to find them in each copy.
    std::vector<int> text_path, image_path;
    const bool has_text = itemText() != nullptr, has_image = itemImage() != nullptr;
    if (has_text && !PathBetween(tmpl_item->transform(), itemText()->transform(), text_path))
        Debug::LogError("Dropdown " + gameObject()->Name() + ": itemText is not under the template's item");
    if (has_image && !PathBetween(tmpl_item->transform(), itemImage()->transform(), image_path))
        Debug::LogError("Dropdown " + gameObject()->Name() + ": itemImage is not under the template's item");
    // Following the path back proves it leads to the referenced object; after a failed PathBetween
    // this is false and the leftover indices go unused.
    const bool text_ok = has_text && Follow(tmpl_item->transform(), text_path) == itemText()->transform();
    const bool image_ok = has_image && Follow(tmpl_item->transform(), image_path) == itemImage()->transform();

    // The copy is filled while hidden and activated only at the end, when its items are complete.
    auto list = Engine::Instantiate(*tmpl->gameObject(), tmpl->parent());
    list->SetName("Dropdown List");
    Toggle* proto = list->GetComponentInChildren<Toggle>(true);
    auto* proto_rt = static_cast<RectTransform*>(proto->transform());
    const float height = proto_rt->rect().height;
    std::weak_ptr<Component> self = HoldRef(this);
    Toggle* chosen = nullptr;
    for (size_t i = 0; i < options_.size(); ++i) {
        auto item = Engine::Instantiate(*proto->gameObject(), proto_rt->parent());
        item->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
        auto* rt = static_cast<RectTransform*>(item->transform());
        Vector2 p = proto_rt->anchoredPosition();
        // With y up, rows go downward: an item 20 high at y = -10 puts the rows at -10, -30, -50.
        rt->SetAnchoredPosition({p.x, p.y - height * static_cast<float>(i)});
        Transform* text_at = text_ok ? Follow(item->transform(), text_path) : nullptr;
        // Without an itemText the first Text in the item serves as label. With one that lies
        // outside the item, the row gets no text.
        Text* label = text_at ? text_at->gameObject()->GetComponent<Text>()
                              : (has_text ? nullptr : item->GetComponentInChildren<Text>(true));
        if (label) label->SetText(options_[i].text);
        if (Transform* image_at = image_ok ? Follow(item->transform(), image_path) : nullptr)
            ShowSprite(image_at->gameObject()->GetComponent<Image>(), options_[i].image);
        Toggle* toggle = item->GetComponent<Toggle>();
        // Set silently and before the listener is added, so building the list does not choose an
        // option.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        if (static_cast<int>(i) == value_) chosen = toggle;
        const int index = static_cast<int>(i);
        // Captures a weak reference, so the toggle does not keep the dropdown alive. The toggle's
        // new state is ignored: clicking the current option switches it off but still chooses it
        // and closes the list.
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (auto me = Alive(self)) static_cast<Dropdown*>(me.get())->Choose(index);
        });
    }
    // The copied item served only as a pattern for the rows.
    proto->gameObject()->SetActive(false);

    // Over everything else of the root canvas: a blocker, then the list.
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
    // Without a canvas above, the list stays beside the template and has no blocker.
    if (root && root->transform()) {
        auto blocker = GameObject::CreateWith<RectTransform>("Blocker");
        auto* brt = static_cast<RectTransform*>(blocker->transform());
        brt->SetParent(root->transform(), false);
        brt->SetAnchorMin({0, 0});
        brt->SetAnchorMax({1, 1});
        brt->SetSizeDelta({0, 0});
        brt->SetAnchoredPosition({0, 0});
        blocker->AddComponent<DropdownBlocker>()->dropdown = self;
        blocker_ = blocker;
        // Must follow the blocker's parenting: as the later sibling the list lies on top, while
        // the other order would let the blocker take its clicks.
        MoveKeepingPlace(*static_cast<RectTransform*>(list->transform()), *root->transform());
    }
    list->SetActive(true);
    list_ = list;
    // Stays null when there are no options; otherwise navigation starts on the current one.
    if (chosen) chosen->Select();
}

// Closes first, so listeners of the value change find the dropdown closed and may open it again.
void Dropdown::Choose(int index) {
    Hide();
    SetValue(index);
    Select();
}

void Dropdown::Hide() {
    if (auto list = Alive(list_)) Engine::Destroy(list.get());
    if (auto blocker = Alive(blocker_)) Engine::Destroy(blocker.get());
    // Cleared at once, so the dropdown reads as closed no matter when the destruction takes
    // effect. With nothing open the whole method does nothing.
    list_.reset();
    blocker_.reset();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

// Unlike a click, Submit does not close an open list, since Show returns early then.
void Dropdown::OnSubmit(BaseEventData&) { Show(); }

}  // namespace engine
