#pragma once
// Publishing native classes to Lua. A registration unit names the class and
// lists what it publishes; it runs once per environment, the first time Lua
// touches the class:
//
//   FERLOW_LUA_CLASS(Script::Network::SocketClient, "Script.Network.SocketClient") {
//       c.Constructor<>();
//       c.Method<&SocketClient::SendConnect>("SendConnect");
//       c.Field<&SocketClient::OnConnectFunc>("OnConnectFunc");
//   }
//
// Instance members take the object from argument 1 and their arguments from
// argument 2; constructors take theirs from argument 2 (`Class(...)` calls
// the class table). Static members take theirs from argument 1, or from 2
// when argument 1 is the class itself (`Class:Static(...)`). A result is
// pushed first, then the final value of every out parameter (a non-const
// lvalue reference to a plain or value type), which takes no Lua argument.
//
// One form of a name converts its arguments leniently; several forms of one
// name are tried by argument count and Lua types, fewest parameters first
// (then in the order written), else "invalid arguments to <Class>.<Name>!".
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/boundary.hpp"
#include "lua/lua_env.hpp"
#include "lua/stack.hpp"
#include "lua/type_registry.hpp"
#include "lua/value_types.hpp"

namespace lua {

// ---------- function signatures ----------

template <class... P>
struct TypeList {
    static constexpr size_t size = sizeof...(P);
};

template <class F, class = void>
struct FnTraits;

template <class R, class... P>
struct FnTraits<R (*)(P...)> {
    using Ret = R;
    using Params = TypeList<P...>;  // self first for member functions
};
template <class R, class... P>
struct FnTraits<R (*)(P...) noexcept> : FnTraits<R (*)(P...)> {};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...)> {
    using Ret = R;
    using Params = TypeList<C&, P...>;
};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) const> {
    using Ret = R;
    using Params = TypeList<const C&, P...>;
};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) noexcept> : FnTraits<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) const noexcept> : FnTraits<R (C::*)(P...) const> {};

template <class M>
struct LambdaTraits;
template <class R, class C, class... P>
struct LambdaTraits<R (C::*)(P...) const> {
    using Ret = R;
    using Params = TypeList<P...>;
};
template <class R, class C, class... P>
struct LambdaTraits<R (C::*)(P...) const noexcept> : LambdaTraits<R (C::*)(P...) const> {};
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : LambdaTraits<decltype(&F::operator())> {};

template <size_t I, class L>
struct At;
template <size_t I, class H, class... T>
struct At<I, TypeList<H, T...>> : At<I - 1, TypeList<T...>> {};
template <class H, class... T>
struct At<0, TypeList<H, T...>> {
    using type = H;
};

template <class L>
struct Tail {
    using type = TypeList<>;
};
template <class H, class... T>
struct Tail<TypeList<H, T...>> {
    using type = TypeList<T...>;
};

// ---------- parameters ----------

// Escape hatches for functions that work the Lua stack themselves: a
// `lua::State` parameter receives the state (and takes no Lua argument); a
// `lua::Pushed{n}` result says the function pushed n values itself.
struct State {
    lua_State* L;
};
struct Pushed {
    int n;
};

std::string ClassNameOf(TypeId id);

template <class P>
struct Param {
    using D = std::remove_cvref_t<P>;
    static constexpr bool kObjRef = std::is_reference_v<P> && IsObjectClass<D>;
    static constexpr bool kOut =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && !IsObjectClass<D>;
    static constexpr bool kRest = std::is_same_v<D, Rest>;
    static constexpr bool kState = std::is_same_v<D, State>;
    static constexpr bool kNoArg = kOut || kState;  // takes no Lua argument
    using Holder = std::conditional_t<kObjRef, D*, D>;

    static Holder Get(lua_State* L, int idx) {
        if constexpr (kState) {
            return State{L};
        } else if constexpr (kOut) {
            return Holder{};
        } else if constexpr (kObjRef) {
            D* p = ObjectStack<D>::Get(L, idx);
            if (!p) throw ArgError(idx, ExpectedGot(L, idx, ClassNameOf(ObjectStack<D>::Id())));
            return p;
        } else {
            return Stack<D>::Get(L, idx);
        }
    }
    static bool Is(lua_State* L, int idx) {
        if constexpr (kObjRef)
            return !IsNone(L, idx) && Stack<D>::Is(L, idx);
        else if constexpr (kRest)
            return true;
        else
            return Stack<D>::Is(L, idx);
    }
    static P Pass(Holder& h) {
        if constexpr (kObjRef)
            return *h;
        else if constexpr (std::is_lvalue_reference_v<P>)
            return h;
        else
            return std::move(h);
    }
};

// The object a member runs on, from argument 1.
template <class S>
struct SelfParam {
    using D0 = std::remove_cvref_t<S>;
    static constexpr bool kPtr = std::is_pointer_v<D0>;
    using D = std::remove_cv_t<std::remove_pointer_t<D0>>;
    static constexpr bool kValue = ValueTraits<D>::kIsValue;
    // A value self changed by the member is written back into its block.
    static constexpr bool kWriteBack =
        kValue && std::is_lvalue_reference_v<S> && !std::is_const_v<std::remove_reference_t<S>>;
    using Holder = std::conditional_t<kValue, D, D*>;

    static Holder Get(lua_State* L) {
        if constexpr (kValue) {
            return Marshal<D>::Get(L, 1);
        } else {
            auto* h = ToHeader(L, 1);
            if (h && h->typeId == TypeSlot<D>::id) {
                auto* box = reinterpret_cast<ObjectBox*>(h);
                if (!box->checked) return static_cast<D*>(box->ptr);
            }
            return static_cast<D*>(CheckObjectSlow(L, 1, TypeSlot<D>::id, false));
        }
    }
    static S Pass(Holder& h) {
        if constexpr (kValue)
            return h;
        else if constexpr (kPtr)
            return h;
        else
            return *h;
    }
    static void WriteBack(lua_State* L, const Holder& h) {
        if constexpr (kWriteBack) Marshal<D>::Update(L, 1, h);
    }
};

template <class... P>
constexpr std::array<int, sizeof...(P) + 1> LuaOffsets() {
    std::array<int, sizeof...(P) + 1> out{};
    bool outs[] = {Param<P>::kNoArg..., false};
    int k = 0;
    for (size_t i = 0; i < sizeof...(P); ++i) {
        out[i] = k;
        if (!outs[i]) ++k;
    }
    out[sizeof...(P)] = k;
    return out;
}

// A result: object references push the object, everything else by value.
// Returns the number of values pushed.
template <class R>
int PushResult(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, Pushed>)
        return r.n;
    else if constexpr (std::is_lvalue_reference_v<R> && IsObjectClass<D>)
        Stack<D*>::Push(L, const_cast<D*>(&r));
    else
        Stack<D>::Push(L, r);
    return 1;
}

// Out parameters are pushed after the result, in parameter order.
template <class P, class H>
void PushIfOut(lua_State* L, H& h, int& n) {
    if constexpr (Param<P>::kOut) {
        Stack<typename Param<P>::D>::Push(L, h);
        ++n;
    }
}

template <class... P>
struct Arity {
    static constexpr bool kVariadic = (Param<P>::kRest || ...);
    static constexpr int kFixed = ((!Param<P>::kNoArg && !Param<P>::kRest ? 1 : 0) + ... + 0);
};

// Calls `F` with params `P...` converted from `first` on; returns the number
// of results pushed. A constructor's shared_ptr result is owned by Lua.
template <auto F, bool kOwnedResult, class R, class... P, size_t... I>
int CallStatic(lua_State* L, int first, std::index_sequence<I...>) {
    constexpr auto offs = LuaOffsets<P...>();
    std::tuple<typename Param<P>::Holder...> h{Param<P>::Get(L, first + offs[I])...};
    (void)first;
    (void)offs;
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        std::invoke(F, Param<P>::Pass(std::get<I>(h))...);
    } else if constexpr (kOwnedResult && requires { typename std::remove_cvref_t<R>::element_type; }) {
        using E = std::remove_cv_t<typename std::remove_cvref_t<R>::element_type>;
        ObjectStack<E>::PushShared(L, std::const_pointer_cast<E>(std::invoke(F, Param<P>::Pass(std::get<I>(h))...)),
                                   true);
        n = 1;
    } else {
        n = PushResult<R>(L, std::invoke(F, Param<P>::Pass(std::get<I>(h))...));
    }
    (PushIfOut<P>(L, std::get<I>(h), n), ...);
    return n;
}

// The same with the object from argument 1 in front.
template <auto F, class R, class SP, class... P, size_t... I>
int CallWithSelf(lua_State* L, int first, typename SP::Holder& self, std::index_sequence<I...>) {
    constexpr auto offs = LuaOffsets<P...>();
    std::tuple<typename Param<P>::Holder...> h{Param<P>::Get(L, first + offs[I])...};
    (void)first;
    (void)offs;
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        std::invoke(F, SP::Pass(self), Param<P>::Pass(std::get<I>(h))...);
    } else {
        n = PushResult<R>(L, std::invoke(F, SP::Pass(self), Param<P>::Pass(std::get<I>(h))...));
    }
    (PushIfOut<P>(L, std::get<I>(h), n), ...);
    return n;
}

template <auto F, bool kOwnedResult, class R, class... P>
int InvokeStatic(lua_State* L, int first, TypeList<P...>) {
    return CallStatic<F, kOwnedResult, R, P...>(L, first, std::index_sequence_for<P...>{});
}

template <auto F, class R, class S, class... P>
int InvokeInstance(lua_State* L, int first, TypeList<S, P...>) {
    using SP = SelfParam<S>;
    typename SP::Holder self = SP::Get(L);
    int n = CallWithSelf<F, R, SP, P...>(L, first, self, std::index_sequence_for<P...>{});
    SP::WriteBack(L, self);
    return n;
}

template <class... P, size_t... I>
bool MatchEach(lua_State* L, int first, const std::array<int, sizeof...(P) + 1>& offs, std::index_sequence<I...>) {
    (void)L;
    (void)first;
    (void)offs;
    return ((Param<P>::kNoArg || Param<P>::Is(L, first + offs[I])) && ...);
}

template <class... P>
bool MatchParams(lua_State* L, int first, TypeList<P...>) {
    constexpr auto offs = LuaOffsets<P...>();
    const int n = std::max(0, lua_gettop(L) - first + 1);
    if (Arity<P...>::kVariadic ? n < Arity<P...>::kFixed : n != Arity<P...>::kFixed) return false;
    return MatchEach<P...>(L, first, offs, std::index_sequence_for<P...>{});
}

// How a published function finds its first argument.
enum class First : uint8_t { One, Two, AfterClass };
inline int FirstArg(lua_State* L, First f) {
    switch (f) {
        case First::One: return 1;
        case First::Two: return 2;
        case First::AfterClass: return lua_rawequal(L, 1, lua_upvalueindex(2)) ? 2 : 1;
    }
    return 1;
}

// The object of a member published on T is a T, also when the function was
// declared on one of T's bases (so the type check stays one compare).
template <class S, class T>
struct AdjustSelf {
    using type = S;
};
template <class S, class T>
    requires(!std::is_same_v<T, void> && std::is_class_v<std::remove_cvref_t<S>> &&
             std::is_base_of_v<std::remove_cvref_t<S>, T> && std::is_reference_v<S>)
struct AdjustSelf<S, T> {
    using C = std::conditional_t<std::is_const_v<std::remove_reference_t<S>>, const T, T>;
    using type = C&;
};
template <class S, class T>
    requires(!std::is_same_v<T, void> && std::is_pointer_v<S> && std::is_class_v<std::remove_pointer_t<S>> &&
             std::is_base_of_v<std::remove_cv_t<std::remove_pointer_t<S>>, T>)
struct AdjustSelf<S, T> {
    using C = std::conditional_t<std::is_const_v<std::remove_pointer_t<S>>, const T, T>;
    using type = C*;
};

template <class L, class T>
struct WithSelf;
template <class S, class... P, class T>
struct WithSelf<TypeList<S, P...>, T> {
    using type = TypeList<typename AdjustSelf<S, T>::type, P...>;
};
template <class T>
struct WithSelf<TypeList<>, T> {
    using type = TypeList<>;
};

template <auto F, bool kInstance, bool kOwned = false, class T = void>
struct Fn {
    using Tr = FnTraits<decltype(F)>;
    using R = typename Tr::Ret;
    using Args = std::conditional_t<kInstance, typename Tail<typename Tr::Params>::type, typename Tr::Params>;

    static int Invoke(lua_State* L, int first) {
        if constexpr (kInstance)
            return InvokeInstance<F, R>(L, first, typename WithSelf<typename Tr::Params, T>::type{});
        else
            return InvokeStatic<F, kOwned, R>(L, first, typename Tr::Params{});
    }
    static bool Matches(lua_State* L, int first) { return MatchParams(L, first, Args{}); }
    template <First kFirst>
    static int Direct(lua_State* L) {
        return Boundary(L, [](lua_State* L) { return Invoke(L, FirstArg(L, kFirst)); });
    }
    template <class... P>
    static constexpr int ArityOfList(TypeList<P...>) {
        return Arity<P...>::kFixed;
    }
    template <class... P>
    static constexpr bool VariadicOfList(TypeList<P...>) {
        return Arity<P...>::kVariadic;
    }
};

// ---------- fields ----------

template <auto M>
struct MemberPtrTraits;
template <class C, class T, T C::*M>
struct MemberPtrTraits<M> {
    using Class = C;
    using Type = T;
};

template <auto M, class Published = void>
struct FieldAccess {
    using C = std::conditional_t<std::is_void_v<Published>, typename MemberPtrTraits<M>::Class, Published>;
    using T = typename MemberPtrTraits<M>::Type;
    static int Get(lua_State* L) {
        return Boundary(L, [](lua_State* L) {
            auto self = SelfParam<const C&>::Get(L);
            const C& c = SelfParam<const C&>::Pass(self);
            PushResult<const T&>(L, c.*M);
            return 1;
        });
    }
    static int Set(lua_State* L) {
        return Boundary(L, [](lua_State* L) {
            using SP = SelfParam<C&>;
            auto self = SP::Get(L);
            auto value = Param<T>::Get(L, 2);
            SP::Pass(self).*M = Param<T>::Pass(value);
            SP::WriteBack(L, self);
            return 0;
        });
    }
};

template <auto P>
struct StaticVarAccess {
    using T = std::remove_pointer_t<decltype(P)>;
    static int Get(lua_State* L) {
        return Boundary(L, [](lua_State* L) {
            PushResult<const T&>(L, *P);
            return 1;
        });
    }
    static int Set(lua_State* L) {
        return Boundary(L, [](lua_State* L) {
            *P = Stack<T>::Get(L, 1);
            return 0;
        });
    }
};

template <class T, class... A>
auto MakeInstance(A... a) {
    if constexpr (ValueTraits<T>::kIsValue)
        return T(std::move(a)...);
    else
        return std::make_shared<T>(std::move(a)...);
}

// ---------- the builder ----------

struct Form {
    lua_CFunction direct;  // the single-form function, with its boundary
    bool (*matches)(lua_State*, int first);
    int (*invoke)(lua_State*, int first);  // without boundary, for dispatch
    int arity;
    bool variadic;
};

class ClassBuilderBase {
public:
    ClassBuilderBase(lua_State* L, LuaEnv& env, TypeId id);
    ~ClassBuilderBase();
    ClassBuilderBase(const ClassBuilderBase&) = delete;
    ClassBuilderBase& operator=(const ClassBuilderBase&) = delete;

    lua_State* State() const { return L_; }
    LuaEnv& Env() const { return env_; }
    TypeId Id() const { return id_; }
    const std::string& FullName() const;

    void AddForm(MemberKind kind, const std::string& name, const Form& form);
    void AddBase(TypeId base, void* (*upcast)(void*));
    // A metamethod of the instances, as a raw function: it must follow the
    // boundary rule itself.
    void SetRawMeta(const char* name, lua_CFunction fn);
    // Pops the value on top of the stack into the class table as `name`.
    void SetStaticValue(const std::string& name);
    // Members the random-argument test leaves out (they quit, block or
    // reach outside the process).
    void NoFuzz(const std::string& name);
    // The class's destructor (and that of everything only its objects own)
    // touches neither Lua nor state that other code may be walking when the
    // collector runs: its objects are freed as soon as they are collected.
    // Cheap objects that scripts make by the thousand, such as query readers,
    // would otherwise pile up until the next tick.
    void FreeWhenCollected();

    // Stack slots of the tables being filled.
    int methods, getters, setters, statics, staticGetters, staticSetters, meta;

    // Called by the environment once the unit ran.
    void Finish();

private:
    void Publish(MemberKind kind, const std::string& name, std::vector<Form>& forms);
    void Record(MemberKind kind, const std::string& name);
    lua_State* L_;
    LuaEnv& env_;
    TypeId id_;
    std::vector<std::pair<std::pair<MemberKind, std::string>, std::vector<Form>>> forms_;
};

// Members left out of the random-argument test, by "Class.Member".
const std::vector<std::string>& NoFuzzMembers();

template <class T>
class ClassBuilder {
public:
    using Class = T;  // for helpers templated on the builder
    explicit ClassBuilder(ClassBuilderBase& b) : b_(b) {}
    ClassBuilderBase& Base() { return b_; }
    lua_State* State() const { return b_.State(); }

    // Declares a base class: its members are reachable on T, and a T passes
    // where a B is expected.
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeId base = TypeSlot<B>::id;
        if (base == kNoType) ThrowUnpublished(typeid(B));
        b_.AddBase(base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    template <class... A>
    ClassBuilder& Constructor() {
        return Factory<&MakeInstance<T, A...>>();
    }
    // A function making the object (a shared_ptr<T>, or T for value types).
    template <auto F>
    ClassBuilder& Factory() {
        using FN = Fn<F, false, true>;
        b_.AddForm(MemberKind::Constructor, "", MakeForm<FN, First::Two>());
        return *this;
    }

    // An instance method: a member function, or a function whose first
    // parameter is the object (T&, const T&, T* or, for value types, T).
    template <auto F>
    ClassBuilder& Method(const std::string& name) {
        using FN = Fn<F, true, false, T>;
        b_.AddForm(MemberKind::Method, name, MakeForm<FN, First::Two>());
        return *this;
    }
    template <auto F>
    ClassBuilder& Static(const std::string& name) {
        using FN = Fn<F, false>;
        b_.AddForm(MemberKind::Static, name, MakeForm<FN, First::AfterClass>());
        return *this;
    }
    // A static whose shared_ptr result Lua owns, as a constructor's: for an
    // engine object nothing else holds (a clip loaded from a file).
    template <auto F>
    ClassBuilder& OwnedStatic(const std::string& name) {
        using FN = Fn<F, false, true>;
        b_.AddForm(MemberKind::Static, name, MakeForm<FN, First::AfterClass>());
        return *this;
    }
    // Operators and other metamethods ("__add", "__eq", "__tostring"), with
    // every operand from argument 1.
    template <auto F>
    ClassBuilder& Meta(const std::string& name) {
        using FN = Fn<F, false>;
        b_.AddForm(MemberKind::Meta, name, MakeForm<FN, First::One>());
        return *this;
    }

    template <auto M>
    ClassBuilder& Field(const std::string& name) {
        AddRaw(MemberKind::Getter, name, &FieldAccess<M, T>::Get);
        AddRaw(MemberKind::Setter, name, &FieldAccess<M, T>::Set);
        return *this;
    }
    template <auto M>
    ClassBuilder& ReadOnlyField(const std::string& name) {
        AddRaw(MemberKind::Getter, name, &FieldAccess<M, T>::Get);
        return *this;
    }
    // A property from a getter (and a setter taking the value).
    template <auto Get>
    ClassBuilder& Property(const std::string& name) {
        b_.AddForm(MemberKind::Getter, name, MakeForm<Fn<Get, true, false, T>, First::Two>());
        return *this;
    }
    template <auto Get, auto Set>
    ClassBuilder& Property(const std::string& name) {
        b_.AddForm(MemberKind::Getter, name, MakeForm<Fn<Get, true, false, T>, First::Two>());
        b_.AddForm(MemberKind::Setter, name, MakeForm<Fn<Set, true, false, T>, First::Two>());
        return *this;
    }

    template <auto P>
    ClassBuilder& StaticField(const std::string& name) {
        AddRaw(MemberKind::StaticGetter, name, &StaticVarAccess<P>::Get);
        AddRaw(MemberKind::StaticSetter, name, &StaticVarAccess<P>::Set);
        return *this;
    }
    template <auto P>
    ClassBuilder& ReadOnlyStaticField(const std::string& name) {
        AddRaw(MemberKind::StaticGetter, name, &StaticVarAccess<P>::Get);
        return *this;
    }
    template <auto Get>
    ClassBuilder& StaticProperty(const std::string& name) {
        b_.AddForm(MemberKind::StaticGetter, name, MakeForm<Fn<Get, false>, First::One>());
        return *this;
    }
    template <auto Get, auto Set>
    ClassBuilder& StaticProperty(const std::string& name) {
        b_.AddForm(MemberKind::StaticGetter, name, MakeForm<Fn<Get, false>, First::One>());
        b_.AddForm(MemberKind::StaticSetter, name, MakeForm<Fn<Set, false>, First::One>());
        return *this;
    }
    // A constant in the class table (pushed once; use for immutable values).
    template <class V>
    ClassBuilder& Constant(const std::string& name, const V& value) {
        Stack<std::decay_t<V>>::Push(b_.State(), value);
        b_.SetStaticValue(name);
        return *this;
    }
    ClassBuilder& NoFuzz(const std::string& name) {
        b_.NoFuzz(name);
        return *this;
    }
    // See ClassBuilderBase::FreeWhenCollected.
    ClassBuilder& FreeWhenCollected() {
        b_.FreeWhenCollected();
        return *this;
    }

private:
    template <class FN, First kFirst>
    static Form MakeForm() {
        return Form{&FN::template Direct<kFirst>, &FN::Matches, &FN::Invoke,
                    FN::ArityOfList(typename FN::Args{}), FN::VariadicOfList(typename FN::Args{})};
    }
    void AddRaw(MemberKind kind, const std::string& name, lua_CFunction fn) {
        b_.AddForm(kind, name, Form{fn, nullptr, nullptr, 0, false});
    }
    ClassBuilderBase& b_;
};

template <class T>
const engine::Object* AsEngineObject(void* p) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
        return static_cast<T*>(p);
    else
        return nullptr;
}

template <class T>
struct ClassRegistrar {
    ClassRegistrar(const char* fullName, void (*unit)(ClassBuilderBase&)) {
        const engine::Object* (*asObject)(void*) = nullptr;
        if constexpr (std::is_base_of_v<engine::Object, T>) asObject = &AsEngineObject<T>;
        TypeSlot<T>::id = TypeRegistry::Instance().Add(fullName, TypeKind::Object, typeid(T), unit, asObject);
    }
};

#define FERLOW_LUA_CAT2(a, b) a##b
#define FERLOW_LUA_CAT(a, b) FERLOW_LUA_CAT2(a, b)

// Defines the registration unit of `Type`, published as `FullName`; the body
// that follows fills `c`, a lua::ClassBuilder<Type>&. The names it declares
// are numbered by __COUNTER__, not __LINE__, so two units stay distinct when
// a unity build compiles their files as one.
#define FERLOW_LUA_CLASS(Type, FullName) FERLOW_LUA_CLASS_N(Type, FullName, __COUNTER__)
#define FERLOW_LUA_CLASS_N(Type, FullName, n)                                                     \
    static void FERLOW_LUA_CAT(ferlow_lua_unit_, n)(::lua::ClassBuilder<Type> & c);               \
    static const ::lua::ClassRegistrar<Type> FERLOW_LUA_CAT(ferlow_lua_registrar_, n)(            \
        FullName, [](::lua::ClassBuilderBase& b) {                                                 \
            ::lua::ClassBuilder<Type> builder(b);                                                  \
            FERLOW_LUA_CAT(ferlow_lua_unit_, n)(builder);                                          \
        });                                                                                        \
    static void FERLOW_LUA_CAT(ferlow_lua_unit_, n)([[maybe_unused]] ::lua::ClassBuilder<Type> & c)

}  // namespace lua
