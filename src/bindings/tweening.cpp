// The tweening family for scripts, under "Tweening.": Tweening.Tween (the
// tween handle, with the static factories Move, Scale, Fade, To, ...),
// Tweening.Sequence and Tweening.Tweens (control of every tween by target
// or id, the global time scale). Settings chain: each returns its tween.
//
// Lifetime: a tween's Lua functions (callbacks, getter and setter, easing
// curve) are held by the tween, and the manager holds the tween while it
// plays. A callback that uses its own tween makes a cycle through native
// code only until the tween ends: killing (and completing, with auto-kill)
// drops every function at once. Targets: a native object is found by its
// identity; any other Lua value given to SetTarget (a table, say) is kept
// alive by the tween and found by its identity too.
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/exceptions.hpp"
#include "engine/transform.hpp"
#include "engine/tweening/sequence.hpp"
#include "engine/tweening/targets.hpp"
#include "engine/tweening/tween.hpp"
#include "engine/tweening/tween_manager.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "framework/async_result.hpp"
#include "lua/class_builder.hpp"
#include "lua/value_types.hpp"

namespace {

using engine::Color;
using engine::Component;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using engine::tweening::Ease;
using engine::tweening::LoopType;
using engine::tweening::RotateMode;
using engine::tweening::Sequence;
using engine::tweening::Tween;
using engine::tweening::TweenId;
using engine::tweening::TweenManager;
using engine::tweening::TweenSelector;
using engine::tweening::UpdateType;
using TweenPtr = std::shared_ptr<Tween>;

// ---------- targets, ids and selectors from Lua values ----------

// The native object behind a userdata, or null for any other value.
const engine::Object* EngineObjectAt(lua_State* L, int idx) {
    const lua::UdHeader* h = lua::ToHeader(L, idx);
    const auto& reg = lua::TypeRegistry::Instance();
    // The type id is range-checked before the registry lookup, and only a type of kind Object
    // passes. The cast below depends on this, because other kinds of userdata do not have the
    // ObjectBox layout behind their header.
    if (!h || h->typeId == lua::kNoType || h->typeId >= reg.Count() || reg.Get(h->typeId).kind != lua::TypeKind::Object)
        return nullptr;
    // Can itself be null, for a boxed native object that is not an engine object; KeyAt then falls
    // back to the box's plain pointer.
    return reinterpret_cast<const lua::ObjectBox*>(h)->engineObject;
}

// What a Lua value is found by: an engine object's own address (the key the
// factories give), else the value's identity.
const void* KeyAt(lua_State* L, int idx) {
    if (const engine::Object* o = EngineObjectAt(L, idx)) return o;
    // The same kind test as in EngineObjectAt, for boxed objects without an engine object. Keying
    // by the native pointer rather than the userdata's address makes two boxes around one object
    // give the same key.
    if (const lua::UdHeader* h = lua::ToHeader(L, idx);
        h && h->typeId != lua::kNoType && h->typeId < lua::TypeRegistry::Instance().Count() &&
        lua::TypeRegistry::Instance().Get(h->typeId).kind == lua::TypeKind::Object)
        return reinterpret_cast<const lua::ObjectBox*>(h)->ptr;
    // A table, function or other userdata is identified by its own address, so two tables with
    // equal contents are different targets. Lua gives null here for values without an address,
    // such as booleans.
    return lua_topointer(L, idx);
}

// A string or an integer names tweens by id; anything else (an object, a
// table) by target.
TweenSelector SelectorOf(const lua::LuaRef& v, const char* member) {
    // Exactly one side of the selector is filled in: id for a string or number, target for the
    // rest. SetIdOf relies on this to tell the two apart.
    TweenSelector s;
    lua_State* L = v.State();
    if (!L || !v.IsValid())
        throw engine::ArgumentNullException(std::string("Tweening.Tweens.") + member + ": a target or id");
    v.Push(L);
    // Tests the exact type, since lua_isstring would accept numbers too. The string "7" thus
    // becomes a text id and the number 7 an integer id.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* p = lua_tolstring(L, -1, &n);
        // Copied with its length while the string is still on the stack: the pointer from Lua is
        // only good until the value is popped, and the text may hold zero bytes.
        s.id = std::string(p, n);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        int isInt = 0;
        // The conversion also accepts a float with an integral value, so 3.0 and 3 give the same
        // integer id. It fails for 2.5, which takes the text path.
        const lua_Integer i = lua_tointegerx(L, -1, &isInt);
        // std::to_string writes six decimals, so 2.5 becomes the text id "2.500000", and fractions
        // that differ only beyond the sixth decimal share one id.
        if (isInt) s.id = static_cast<int64_t>(i);
        else s.id = std::to_string(lua_tonumber(L, -1));  // a fractional id is matched by its text
    } else {
        s.target = KeyAt(L, -1);
    }
    lua_pop(L, 1);
    return s;
}

// Clears the target for an invalid reference; otherwise stores the key that SelectorOf would
// compute for the same value, so that a later Tweens.Kill(value) can match it. The two kinds of
// target differ in who keeps them alive.
TweenPtr SetTargetOf(Tween& t, lua::LuaRef v) {
    lua_State* L = v.State();
    if (!L || !v.IsValid()) {
        t.SetTarget(nullptr);
        return t.shared_from_this();
    }
    v.Push(L);
    // Key and object are both read while the value is on the stack; after the pop only these
    // pointers and the reference v remain.
    const void* key = KeyAt(L, -1);
    const engine::Object* object = EngineObjectAt(L, -1);
    lua_pop(L, 1);
    if (object) {
        // Engine objects are held weakly: found by address, and watched by a
        // tween that watches nothing yet (one that writes to an object keeps
        // watching that object: it must never write to a freed one).
        t.SetTarget(key);
        // A destroyed object still becomes the key but is not watched.
        if (!t.IsWatching() && !object->IsDestroyed()) t.Watch(object->shared_from_this());
    } else {
        // The tween shares ownership of the Lua reference because the key is a bare address: if
        // the table were collected, Lua could reuse that address for another value, which would
        // then match this tween.
        t.SetTarget(key, std::make_shared<lua::LuaRef>(std::move(v)));
    }
    return t.shared_from_this();
}

TweenPtr SetIdOf(Tween& t, lua::LuaRef v) {
    if (!v.IsValid()) {
        t.SetId(TweenId{});
        return t.shared_from_this();
    }
    TweenSelector s = SelectorOf(v, "SetId");
    // A non-null target means the value was neither a string nor a number, for example a table or
    // a component.
    if (s.target) throw engine::ArgumentException("Tweening.Tween.SetId: an id is a string or an integer");
    t.SetId(s.id);
    return t.shared_from_this();
}

// ---------- factories ----------

template <class T>
T& Need(T* p, const char* what) {
    // The null test must come first, since IsDestroyed is called through the pointer. A destroyed
    // object is reported just like a missing one.
    if (!p || p->IsDestroyed()) throw engine::ArgumentNullException(what);
    return *p;
}

// Checks twice, first the component and then its transform, so the error text names the one that
// is absent.
engine::Transform& TransformOf(Component* c) { return Need(Need(c, "target").transform(), "target's transform"); }

engine::RectTransform& RectOf(Component* c) {
    // Casts the pointer form because a failed pointer cast gives null, which becomes the
    // ArgumentException below; a failed reference cast would throw std::bad_cast instead.
    auto* rt = dynamic_cast<engine::RectTransform*>(TransformOf(c).transform());
    if (!rt) throw engine::ArgumentException("Tweening.Tween: the target has no RectTransform");
    return *rt;
}

// The object scripts passed stays the tween's target, so Kill(image) finds
// a move made with Move(image, ...).
TweenPtr Targeted(TweenPtr t, Component* passed) {
    // The cast to engine::Object comes before the pointer turns into an untyped key. KeyAt also
    // returns the engine::Object address, and a derived pointer could differ from it under
    // multiple inheritance, so a lookup would miss.
    t->SetTarget(static_cast<const engine::Object*>(passed));
    return t;
}

// Shared by the four Rotate and LocalRotate bindings: local picks the space, and a binding without
// a mode passes nullopt, which means RotateMode::Fast.
TweenPtr Rotate(Component* c, Vector3 e, double d, std::optional<RotateMode> m, bool local) {
    auto& t = TransformOf(c);
    const RotateMode mode = m.value_or(RotateMode::Fast);
    return Targeted(local ? engine::tweening::LocalRotate(t, e, d, mode) : engine::tweening::Rotate(t, e, d, mode), c);
}

TweenPtr ScaleTo(Component* c, lua::LuaRef to, double d) {
    // A single number scales evenly: 2 becomes (2, 2, 2). Any other value has to convert to a
    // Vector3.
    Vector3 v = to.Type() == LUA_TNUMBER ? Vector3::one() * to.As<float>() : to.As<Vector3>();
    return Targeted(engine::tweening::Scale(TransformOf(c), v, d), c);
}

TweenPtr ColorOf(Component* c, Color to, double d) {
    // Need runs before the cast, so a null result here can only mean a component of the wrong
    // kind, not a missing one.
    auto* g = dynamic_cast<engine::Graphic*>(&Need(c, "target"));
    if (!g) throw engine::ArgumentException("Tweening.Tween.Color: the target must be a Graphic");
    return engine::tweening::ColorTo(*g, to, d);
}

TweenPtr FadeOf(Component* c, float to, double d) {
    Component& target = Need(c, "target");
    // The kinds are tried in turn, Graphic first; each branch calls the Fade overload for its own
    // type, and a component that is neither reaches the throw.
    if (auto* g = dynamic_cast<engine::Graphic*>(&target)) return engine::tweening::Fade(*g, to, d);
    if (auto* g = dynamic_cast<engine::CanvasGroup*>(&target)) return engine::tweening::Fade(*g, to, d);
    throw engine::ArgumentException("Tweening.Tween.Fade: the target must be a Graphic or a CanvasGroup");
}

template <class T>
TweenPtr ToOf(const lua::LuaFunction& get, const lua::LuaFunction& set, const lua::LuaRef& end, double d) {
    // The lambdas hold their own copies of the Lua functions, so these live as long as the tween
    // keeps the lambdas. The end value is converted once, here: changing the script's table
    // afterwards does not move the goal.
    return engine::tweening::To<T>([get] { return get.Call<T>(); }, [set](T v) { set.Call<void>(v); }, end.As<T>(), d);
}

// The end value's kind picks the tween: a number, or a vector or colour
// block; a table by its fields (r: colour, w: Vector4, z: Vector3, else
// Vector2).
TweenPtr ToAny(lua::LuaFunction get, lua::LuaFunction set, lua::LuaRef end, double d) {
    // Checked before the end value is touched, so a missing function fails at the call to To and
    // not later, when the tween first calls it.
    if (!get.IsValid() || !set.IsValid()) throw engine::ArgumentNullException("Tweening.Tween.To: getter and setter");
    lua_State* L = end.State();
    if (!L) throw engine::ArgumentNullException("Tweening.Tween.To: end value");
    end.Push(L);
    // Records the kind so the Lua stack can be restored before a tween is built; ToOf reads the
    // value again through the reference.
    enum { kFloat, kV2, kV3, kV4, kColor, kNone } kind = kNone;
    switch (lua_type(L, -1)) {
    // Integers and floats both become a float tween. A numeric string such as "5" has type
    // LUA_TSTRING, stays kNone and is refused.
    case LUA_TNUMBER: kind = kFloat; break;
    case LUA_TUSERDATA:
        kind = lua::Marshal<Vector2>::Is(L, -1)   ? kV2
               : lua::Marshal<Vector3>::Is(L, -1) ? kV3
               : lua::Marshal<Vector4>::Is(L, -1) ? kV4
               : lua::Marshal<Color>::Is(L, -1)   ? kColor
                                                  : kNone;
        break;
    case LUA_TTABLE: {
        // The key is pushed on top of the table, hence index -2; lua_rawget replaces it with the
        // field's value, and the pop leaves the table on top for the next test. Raw access ignores
        // __index, so only the table's own fields count.
        auto has = [L](const char* f) {
            lua_pushstring(L, f);
            const bool present = lua_rawget(L, -2) != LUA_TNIL;
            lua_pop(L, 1);
            return present;
        };
        // The order matters because a Vector4 table has z as well as w. {x=1, y=2, z=3} has no r
        // or w and gives a Vector3; a table without r, w or z, even an empty one, is taken as a
        // Vector2.
        kind = has("r") ? kColor : has("w") ? kV4 : has("z") ? kV3 : kV2;
        break;
    }
    default: break;
    }
    lua_pop(L, 1);
    // Turns the kind found at run time into the template type ToOf needs; kNone leaves the switch
    // for the exception after it.
    switch (kind) {
    case kFloat: return ToOf<float>(get, set, end, d);
    case kV2: return ToOf<Vector2>(get, set, end, d);
    case kV3: return ToOf<Vector3>(get, set, end, d);
    case kV4: return ToOf<Vector4>(get, set, end, d);
    case kColor: return ToOf<Color>(get, set, end, d);
    case kNone: break;
    }
    throw engine::ArgumentException("Tweening.Tween.To: the end value must be a number, a vector or a colour");
}

std::shared_ptr<Sequence> NewSequence() {
    auto s = std::make_shared<Sequence>();
    // A sequence built directly is not yet known to the manager, so it is added here before the
    // script receives it. Both Tween.Sequence and the Tweening.Sequence factory go through this
    // function.
    TweenManager::Instance().Add(s);
    return s;
}

// ---------- chaining ----------

template <auto Set, class... A>
TweenPtr Chain(Tween& t, A... a) {
    (t.*Set)(a...);
    // Returns a pointer that shares the existing ownership, so the next call in the chain works on
    // the same tween. The tween must already be owned by a shared_ptr, or shared_from_this throws.
    return t.shared_from_this();
}

TweenPtr SetEaseCurve(Tween& t, lua::LuaFunction f) {
    // An invalid function puts the tween back on linear easing with default parameters.
    if (!f.IsValid()) return Chain<&Tween::SetEase>(t, Ease::Linear, engine::tweening::EaseSpec::kDefault,
                                                    engine::tweening::EaseSpec::kDefault);
    // The curve keeps its own copy of the function, and each evaluation is a call into Lua that
    // must return a number.
    t.SetEaseCurve([f](double x) { return f.Call<double>(x); });
    return t.shared_from_this();
}

framework::AsyncResultPtr<bool> WaitForCompletion(Tween& t) {
    auto result = framework::MakeResult<bool>();
    // The listener shares the result, so it stays valid even if the script drops it before the
    // tween finishes. The awaited value is the completed flag the tween passes to its listener.
    t.AddFinishListener([result](bool completed) { result->TrySetResult(completed); });
    return result;
}

float GetTimeScale() { return TweenManager::Instance().timeScale; }
// Negative values, NaN and infinity all store 0: -1 gives 0, while 0.5 is kept. The finite test is
// needed because infinity would pass s > 0.
void SetTimeScale(float s) { TweenManager::Instance().timeScale = std::isfinite(s) && s > 0 ? s : 0; }
Ease GetDefaultEase() { return TweenManager::Instance().defaultEase; }
void SetDefaultEase(Ease e) { TweenManager::Instance().defaultEase = e; }
// May differ from what a script assigned: the setter below stores 0.001 for anything smaller,
// infinite or NaN, so assigning 0 reads back as 0.001.
double GetFixedDeltaTime() { return TweenManager::Instance().fixedDeltaTime; }
// Steps under a millisecond would let one frame run thousands of them.
void SetFixedDeltaTime(double s) { TweenManager::Instance().fixedDeltaTime = std::isfinite(s) && s >= 0.001 ? s : 0.001; }

// shared_from_this belongs to Tween and gives a Tween pointer. The static cast needs no check, as
// the argument is already a Sequence.
std::shared_ptr<Sequence> Self(Sequence& s) { return std::static_pointer_cast<Sequence>(s.shared_from_this()); }

}  // namespace

// Repeating a name registers another overload, and the shorter forms fill in the values a script
// leaves out. Factories that act on a component's transform record the component itself as the
// target through Targeted.
FERLOW_LUA_CLASS(Tween, "Tweening.Tween") {
    using namespace engine::tweening;
    // Factories.
    c.Static<[](Component* t, Vector3 to, double d) { return Targeted(Move(TransformOf(t), to, d), t); }>("Move");
    c.Static<[](Component* t, Vector3 to, double d) { return Targeted(LocalMove(TransformOf(t), to, d), t); }>("LocalMove");
    c.Static<&ScaleTo>("Scale");
    c.Static<[](Component* t, Vector3 e, double d) { return Rotate(t, e, d, std::nullopt, false); }>("Rotate");
    c.Static<[](Component* t, Vector3 e, double d, RotateMode m) { return Rotate(t, e, d, m, false); }>("Rotate");
    c.Static<[](Component* t, Vector3 e, double d) { return Rotate(t, e, d, std::nullopt, true); }>("LocalRotate");
    c.Static<[](Component* t, Vector3 e, double d, RotateMode m) { return Rotate(t, e, d, m, true); }>("LocalRotate");
    // Goes through RectOf, so a component whose transform is not a RectTransform is refused before
    // a tween exists.
    c.Static<[](Component* t, Vector2 to, double d) { return Targeted(AnchorPos(RectOf(t), to, d), t); }>("AnchorPos");
    c.Static<[](Component* t, Vector2 to, double d) { return Targeted(Size(RectOf(t), to, d), t); }>("Size");
    c.Static<&ColorOf>("Color");
    c.Static<&FadeOf>("Fade");
    c.Static<&ToAny>("To");
    c.Static<&NewSequence>("Sequence");
    // Settings.
    c.Method<[](Tween& t, Ease e) { return Chain<&Tween::SetEase>(t, e, EaseSpec::kDefault, EaseSpec::kDefault); }>("SetEase");
    // A call through a member pointer cannot use default arguments, so every overload passes the
    // full list and marks an omitted parameter with kDefault.
    c.Method<[](Tween& t, Ease e, double a) { return Chain<&Tween::SetEase>(t, e, a, EaseSpec::kDefault); }>("SetEase");
    c.Method<[](Tween& t, Ease e, double a, double p) { return Chain<&Tween::SetEase>(t, e, a, p); }>("SetEase");
    c.Method<&SetEaseCurve>("SetEase");
    c.Method<[](Tween& t, int n) { return Chain<&Tween::SetLoops>(t, n, LoopType::Restart); }>("SetLoops");
    c.Method<[](Tween& t, int n, LoopType l) { return Chain<&Tween::SetLoops>(t, n, l); }>("SetLoops");
    c.Method<[](Tween& t, double s) { return Chain<&Tween::SetDelay>(t, s); }>("SetDelay");
    c.Method<[](Tween& t, bool r) { return Chain<&Tween::SetRelative>(t, r); }>("SetRelative");
    // No argument means true here and for SetSpeedBased, so false has to be passed to switch the
    // setting off.
    c.Method<[](Tween& t) { return Chain<&Tween::SetRelative>(t, true); }>("SetRelative");
    c.Method<[](Tween& t, bool b) { return Chain<&Tween::SetSpeedBased>(t, b); }>("SetSpeedBased");
    c.Method<[](Tween& t) { return Chain<&Tween::SetSpeedBased>(t, true); }>("SetSpeedBased");
    // Unlike SetRelative, leaving out the argument means false.
    c.Method<[](Tween& t) { return Chain<&Tween::From>(t, false); }>("From");
    c.Method<[](Tween& t, bool r) { return Chain<&Tween::From>(t, r); }>("From");
    c.Method<[](Tween& t, UpdateType u) { return Chain<&Tween::SetUpdate>(t, u, false); }>("SetUpdate");
    c.Method<[](Tween& t, UpdateType u, bool unscaled) { return Chain<&Tween::SetUpdate>(t, u, unscaled); }>("SetUpdate");
    c.Method<[](Tween& t, bool b) { return Chain<&Tween::SetAutoKill>(t, b); }>("SetAutoKill");
    c.Method<[](Tween& t, float s) { return Chain<&Tween::SetTimeScale>(t, s); }>("SetTimeScale");
    c.Method<&SetIdOf>("SetId");
    c.Method<&SetTargetOf>("SetTarget");
    c.Method<[](Tween& t, Tween::Callback f) { return Chain<&Tween::OnStart>(t, std::move(f)); }>("OnStart");
    c.Method<[](Tween& t, Tween::Callback f) { return Chain<&Tween::OnUpdate>(t, std::move(f)); }>("OnUpdate");
    c.Method<[](Tween& t, Tween::Callback f) { return Chain<&Tween::OnStepComplete>(t, std::move(f)); }>("OnStepComplete");
    c.Method<[](Tween& t, Tween::Callback f) { return Chain<&Tween::OnComplete>(t, std::move(f)); }>("OnComplete");
    c.Method<[](Tween& t, Tween::Callback f) { return Chain<&Tween::OnKill>(t, std::move(f)); }>("OnKill");
    // Control.
    c.Method<&Tween::Play>("Play").Method<&Tween::Pause>("Pause");
    c.Method<&Tween::Restart>("Restart").Method<&Tween::Rewind>("Rewind");
    c.Method<&Tween::Complete>("Complete");
    // Kill() does not ask for completion; only Kill(true) does.
    c.Method<[](Tween& t) { t.Kill(false); }>("Kill").Method<[](Tween& t, bool complete) { t.Kill(complete); }>("Kill");
    // Without the flag the tween is not asked to play on from the new position.
    c.Method<[](Tween& t, double e) { t.Goto(e, false); }>("Goto");
    c.Method<[](Tween& t, double e, bool play) { t.Goto(e, play); }>("Goto");
    c.Method<&WaitForCompletion>("AsyncWaitForCompletion");
    // State.
    c.Property<&Tween::IsActive>("IsActive").Property<&Tween::IsPlaying>("IsPlaying");
    c.Property<&Tween::IsComplete>("IsComplete").Property<&Tween::IsStarted>("IsStarted");
    c.Property<&Tween::Elapsed>("Elapsed").Property<&Tween::Duration>("Duration");
    c.Property<&Tween::FullDuration>("FullDuration").Property<&Tween::Delay>("Delay");
    c.Property<&Tween::Loops>("Loops").Property<&Tween::CompletedLoops>("CompletedLoops");
    c.Property<&Tween::Type>("Type");
}

FERLOW_LUA_CLASS(Sequence, "Tweening.Sequence") {
    // Makes the settings, control methods and properties of Tween available on a sequence.
    c.Base<Tween>();
    c.Factory<&NewSequence>();
    // The builder calls return the Sequence itself, and Self turns that into an owning pointer of
    // type Sequence, so Append, Join and Insert can be chained.
    c.Method<[](Sequence& s, TweenPtr t) { return Self(s.Append(t)); }>("Append");
    c.Method<[](Sequence& s, TweenPtr t) { return Self(s.Join(t)); }>("Join");
    c.Method<[](Sequence& s, double at, TweenPtr t) { return Self(s.Insert(at, t)); }>("Insert");
    c.Method<[](Sequence& s, double secs) { return Self(s.AppendInterval(secs)); }>("AppendInterval");
    c.Method<[](Sequence& s, double secs) { return Self(s.PrependInterval(secs)); }>("PrependInterval");
    c.Method<[](Sequence& s, Tween::Callback f) { return Self(s.AppendCallback(std::move(f))); }>("AppendCallback");
    c.Method<[](Sequence& s, double at, Tween::Callback f) { return Self(s.InsertCallback(at, std::move(f))); }>("InsertCallback");
    c.Property<&Sequence::Count>("Count");
}

// The calls taking a target or id convert it with SelectorOf first, passing their own name for the
// error message; the rest act on the manager as a whole.
FERLOW_LUA_CLASS(TweenManager, "Tweening.Tweens") {
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Kill(SelectorOf(k, "Kill")); }>("Kill");
    c.Static<[](lua::LuaRef k, bool complete) { return TweenManager::Instance().Kill(SelectorOf(k, "Kill"), complete); }>("Kill");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Pause(SelectorOf(k, "Pause")); }>("Pause");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Play(SelectorOf(k, "Play")); }>("Play");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Restart(SelectorOf(k, "Restart")); }>("Restart");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Rewind(SelectorOf(k, "Rewind")); }>("Rewind");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().Complete(SelectorOf(k, "Complete")); }>("Complete");
    c.Static<[](lua::LuaRef k, double e) { return TweenManager::Instance().Goto(SelectorOf(k, "Goto"), e, false); }>("Goto");
    c.Static<[](lua::LuaRef k, double e, bool play) {
        return TweenManager::Instance().Goto(SelectorOf(k, "Goto"), e, play);
    }>("Goto");
    c.Static<[](lua::LuaRef k) { return TweenManager::Instance().IsTweening(SelectorOf(k, "IsTweening")); }>("IsTweening");
    c.Static<[] { return TweenManager::Instance().KillAll(false); }>("KillAll");
    c.Static<[](bool complete) { return TweenManager::Instance().KillAll(complete); }>("KillAll");
    c.Static<[] { return TweenManager::Instance().PauseAll(); }>("PauseAll");
    c.Static<[] { return TweenManager::Instance().PlayAll(); }>("PlayAll");
    c.Static<[] { return TweenManager::Instance().ActiveCount(); }>("ActiveCount");
    c.Static<[] { return TweenManager::Instance().PlayingCount(); }>("PlayingCount");
    // With one argument the same step serves as both times: ManualUpdate(0.1) passes 0.1 for dt
    // and for unscaled. The second form lets them differ.
    c.Static<[](double dt) { TweenManager::Instance().ManualUpdate(dt, dt); }>("ManualUpdate");
    c.Static<[](double dt, double unscaled) { TweenManager::Instance().ManualUpdate(dt, unscaled); }>("ManualUpdate");
    // Assignments pass through the setters above, so TimeScale = -1 stores 0. The values live in
    // the single manager, so a change made by one script is seen by the others.
    c.StaticProperty<&GetTimeScale, &SetTimeScale>("TimeScale");
    c.StaticProperty<&GetDefaultEase, &SetDefaultEase>("DefaultEase");
    c.StaticProperty<&GetFixedDeltaTime, &SetFixedDeltaTime>("FixedDeltaTime");
}
