#include "engine/ui/dropdown.hpp"

#include <algorithm>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"

namespace engine {

Dropdown::Dropdown(const Dropdown& other)
    : Cloneable<Dropdown, Selectable>(other), IPointerClickHandler(other), ISubmitHandler(other),
      template_(other.template_), caption_(other.caption_), options_(other.options_), value_(other.value_) {}

void Dropdown::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    template_ = map.Map(template_);
    caption_ = map.Map(caption_);
}

namespace {
std::weak_ptr<Component> Hold(Component* c) {
    return c ? std::static_pointer_cast<Component>(c->shared_from_this()) : nullptr;
}
}  // namespace

RectTransform* Dropdown::templateRect() const {
    auto c = Alive(template_);
    return c ? static_cast<RectTransform*>(c.get()) : nullptr;
}
// The template itself stays hidden; the list is a copy of it.
void Dropdown::SetTemplate(RectTransform* rt) {
    template_ = Hold(rt);
    if (rt && IsActive()) rt->gameObject()->SetActive(false);
}
Text* Dropdown::captionText() const {
    auto c = Alive(caption_);
    return c ? static_cast<Text*>(c.get()) : nullptr;
}
void Dropdown::SetCaptionText(Text* t) {
    caption_ = Hold(t);
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    Set(value_, true);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back({t});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    int next = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    if (next == value_) return;
    value_ = next;
    RefreshShownValue();
    if (notify) {
        auto keep = shared_from_this();
        onValueChanged.Invoke(value_);
    }
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText())
        caption->SetText(options_.empty() ? std::string() : options_[static_cast<size_t>(value_)].text);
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

GameObject* Dropdown::list() const { return Alive(list_).get(); }

void Dropdown::Show() {
    if (!IsActive() || !IsInteractable() || IsExpanded()) return;
    RectTransform* tmpl = templateRect();
    if (!tmpl) {
        Debug::LogError("Dropdown " + gameObject()->Name() + ": no template to show the options with");
        return;
    }
    auto list = Engine::Instantiate(*tmpl->gameObject(), tmpl->parent());
    list->SetName("Dropdown List");
    Toggle* proto = list->GetComponentInChildren<Toggle>(true);
    if (!proto || !dynamic_cast<RectTransform*>(proto->transform())) {
        Debug::LogError("Dropdown " + gameObject()->Name() + ": the template has no item (an object with a Toggle)");
        Engine::Destroy(list.get());
        return;
    }
    auto* proto_rt = static_cast<RectTransform*>(proto->transform());
    const float height = proto_rt->rect().height;
    std::weak_ptr<Component> self = Hold(this);
    Toggle* chosen = nullptr;
    for (size_t i = 0; i < options_.size(); ++i) {
        auto item = Engine::Instantiate(*proto->gameObject(), proto_rt->parent());
        item->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
        auto* rt = static_cast<RectTransform*>(item->transform());
        Vector2 p = proto_rt->anchoredPosition();
        rt->SetAnchoredPosition({p.x, p.y - height * static_cast<float>(i)});
        if (Text* label = item->GetComponentInChildren<Text>(true)) label->SetText(options_[i].text);
        Toggle* toggle = item->GetComponent<Toggle>();
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        if (static_cast<int>(i) == value_) chosen = toggle;
        const int index = static_cast<int>(i);
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (auto me = Alive(self)) static_cast<Dropdown*>(me.get())->Choose(index);
        });
    }
    proto->gameObject()->SetActive(false);
    list->SetActive(true);
    list_ = list;
    if (chosen) chosen->Select();
}

void Dropdown::Choose(int index) {
    Hide();
    SetValue(index);
    Select();
}

void Dropdown::Hide() {
    if (auto list = Alive(list_)) Engine::Destroy(list.get());
    list_.reset();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }

}  // namespace engine
