// The types this layer publishes itself: the value types with their fields,
// operators and helpers, the tweening enumerations, native arrays and
// native errors. They are registered with the registry's construction, so
// they exist before any static initialiser of the bindings runs.
#include <cstddef>
#include <cstring>

#include "engine/exceptions.hpp"
#include "lua/class_builder.hpp"
#include "lua/native_array.hpp"
#include "lua/value_types.hpp"

namespace lua {

void DescribeValueFields(TypeId id, std::initializer_list<std::pair<const char*, size_t>> floats);
void DescribeNestedFields(TypeId id, bool twoD, const char* first, const char* second);

using engine::Bounds;
using engine::Color;
using engine::Quaternion;
using engine::Ray;
using engine::Ray2D;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// ---------- vectors ----------

void Vector2Unit(ClassBuilderBase& b) {
    ClassBuilder<Vector2> c(b);
    // The argument count picks the form: Vector2() takes none and Vector2(1, 2) takes two, while
    // Vector2(1) matches neither because MatchParams wants the exact count.
    c.Constructor<>().Constructor<float, float>();
    c.Field<&Vector2::x>("x").Field<&Vector2::y>("y");
    c.Property<&Vector2::Magnitude>("magnitude").Property<&Vector2::SqrMagnitude>("sqrMagnitude");
    c.Property<&Vector2::Normalized>("normalized");
    // The non-const reference is what makes the change stick: kWriteBack is true for Vector2& but
    // false for a by-value or const self, where only a copy would change.
    c.Method<[](Vector2& v, float x, float y) { v = {x, y}; }>("Set");
    c.Method<[](Vector2& v) { v = v.Normalized(); }>("Normalize");
    c.Method<&Vector2::ToString>("ToString");
    c.Static<&Vector2::Dot>("Dot").Static<&Vector2::Distance>("Distance").Static<&Vector2::Lerp>("Lerp");
    c.Static<&Vector2::Scale>("Scale");
    c.StaticProperty<&Vector2::zero>("zero").StaticProperty<&Vector2::one>("one");
    c.Meta<[](Vector2 a, Vector2 b) { return a + b; }>("__add");
    c.Meta<[](Vector2 a, Vector2 b) { return a - b; }>("__sub");
    // Lua hands over the operands as written, so v * 2 arrives as (vector, number) and 2 * v as
    // (number, vector). Both forms have two parameters, so the types decide.
    c.Meta<[](Vector2 a, float s) { return a * s; }>("__mul").Meta<[](float s, Vector2 a) { return a * s; }>("__mul");
    c.Meta<[](Vector2 a, float s) { return a / s; }>("__div");
    // Lua passes the operand of a unary minus twice. That works while __unm has one form, which
    // ignores the extra; with a second form, MatchParams would count two arguments and refuse this
    // one.
    c.Meta<[](Vector2 a) { return -a; }>("__unm");
    // Lua calls __eq only when both operands are userdata or both are tables, so comparing a
    // vector with a number is false without reaching this.
    c.Meta<[](Vector2 a, Vector2 b) { return a == b; }>("__eq");
    c.Meta<[](Vector2 a) { return a.ToString(); }>("__tostring");
}

void Vector3Unit(ClassBuilderBase& b) {
    ClassBuilder<Vector3> c(b);
    c.Constructor<>().Constructor<float, float>().Constructor<float, float, float>();
    c.Field<&Vector3::x>("x").Field<&Vector3::y>("y").Field<&Vector3::z>("z");
    c.Property<&Vector3::Magnitude>("magnitude").Property<&Vector3::SqrMagnitude>("sqrMagnitude");
    c.Property<&Vector3::Normalized>("normalized");
    c.Method<[](Vector3& v, float x, float y, float z) { v = {x, y, z}; }>("Set");
    c.Method<[](Vector3& v) { v = v.Normalized(); }>("Normalize");
    c.Method<&Vector3::ToString>("ToString");
    c.Static<&Vector3::Dot>("Dot").Static<&Vector3::Cross>("Cross").Static<&Vector3::Distance>("Distance");
    c.Static<&Vector3::Lerp>("Lerp").Static<&Vector3::Scale>("Scale");
    c.Static<&Vector3::Min>("Min").Static<&Vector3::Max>("Max");
    c.StaticProperty<&Vector3::zero>("zero").StaticProperty<&Vector3::one>("one");
    c.StaticProperty<&Vector3::forward>("forward").StaticProperty<&Vector3::up>("up");
    c.StaticProperty<&Vector3::right>("right");
    c.Meta<[](Vector3 a, Vector3 b) { return a + b; }>("__add");
    c.Meta<[](Vector3 a, Vector3 b) { return a - b; }>("__sub");
    c.Meta<[](Vector3 a, float s) { return a * s; }>("__mul").Meta<[](float s, Vector3 a) { return a * s; }>("__mul");
    c.Meta<[](Vector3 a, float s) { return a / s; }>("__div");
    c.Meta<[](Vector3 a) { return -a; }>("__unm");
    c.Meta<[](Vector3 a, Vector3 b) { return a == b; }>("__eq");
    c.Meta<[](Vector3 a) { return a.ToString(); }>("__tostring");
}

void Vector4Unit(ClassBuilderBase& b) {
    ClassBuilder<Vector4> c(b);
    c.Constructor<>().Constructor<float, float, float, float>();
    c.Field<&Vector4::x>("x").Field<&Vector4::y>("y").Field<&Vector4::z>("z").Field<&Vector4::w>("w");
    c.Property<&Vector4::Magnitude>("magnitude");
    c.Method<&Vector4::ToString>("ToString");
    c.Static<&Vector4::Dot>("Dot");
    c.Meta<[](Vector4 a, Vector4 b) { return a + b; }>("__add");
    c.Meta<[](Vector4 a, Vector4 b) { return a - b; }>("__sub");
    c.Meta<[](Vector4 a, float s) { return a * s; }>("__mul").Meta<[](float s, Vector4 a) { return a * s; }>("__mul");
    c.Meta<[](Vector4 a, Vector4 b) { return a == b; }>("__eq");
    c.Meta<[](Vector4 a) { return a.ToString(); }>("__tostring");
}

void ColorUnit(ClassBuilderBase& b) {
    ClassBuilder<Color> c(b);
    c.Constructor<>().Constructor<float, float, float>().Constructor<float, float, float, float>();
    c.Field<&Color::r>("r").Field<&Color::g>("g").Field<&Color::b>("b").Field<&Color::a>("a");
    c.Method<&Color::ToString>("ToString");
    c.Static<&Color::Lerp>("Lerp");
    c.StaticProperty<&Color::white>("white").StaticProperty<&Color::black>("black");
    c.StaticProperty<&Color::clear>("clear").StaticProperty<&Color::red>("red");
    c.StaticProperty<&Color::green>("green").StaticProperty<&Color::blue>("blue");
    c.Meta<[](Color a, Color b) { return a + b; }>("__add");
    c.Meta<[](Color a, Color b) { return a - b; }>("__sub");
    // The second operand's type picks the form. Unlike the vectors, Color has no number-first
    // form, so the color goes on the left: c * 0.5.
    c.Meta<[](Color a, Color b) { return a * b; }>("__mul").Meta<[](Color a, float s) { return a * s; }>("__mul");
    c.Meta<[](Color a, Color b) { return a == b; }>("__eq");
    c.Meta<[](Color a) { return a.ToString(); }>("__tostring");
}

void QuaternionUnit(ClassBuilderBase& b) {
    ClassBuilder<Quaternion> c(b);
    c.Constructor<>().Constructor<float, float, float, float>();
    c.Field<&Quaternion::x>("x").Field<&Quaternion::y>("y").Field<&Quaternion::z>("z").Field<&Quaternion::w>("w");
    c.Property<&Quaternion::EulerAngles>("eulerAngles");
    c.Method<&Quaternion::Inverse>("Inverse").Method<&Quaternion::ToString>("ToString");
    c.Static<&Quaternion::Euler>("Euler").Static<&Quaternion::AngleAxis>("AngleAxis");
    c.StaticProperty<&Quaternion::identity>("identity");
    c.Meta<[](Quaternion a, Quaternion q) { return a * q; }>("__mul");
    c.Meta<[](Quaternion a, Vector3 v) { return a * v; }>("__mul");
    c.Meta<[](Quaternion a, Quaternion q) { return a == q; }>("__eq");
    c.Meta<[](Quaternion a) { return a.ToString(); }>("__tostring");
}

void RayUnit(ClassBuilderBase& b) {
    ClassBuilder<Ray> c(b);
    c.Constructor<>().Constructor<Vector3, Vector3>();
    // Reading origin pushes a copy, so ray.origin.x = 1 leaves the ray as it was; a script assigns
    // the whole vector, ray.origin = v.
    c.Field<&Ray::origin>("origin").Field<&Ray::direction>("direction");
    c.Method<&Ray::GetPoint>("GetPoint");
    // Ray registers no __eq, so Lua compares two rays by identity, and two built from the same
    // vectors are unequal.
    c.Meta<[](Ray r) { return "Ray(" + r.origin.ToString() + ", " + r.direction.ToString() + ")"; }>("__tostring");
}

void Ray2DUnit(ClassBuilderBase& b) {
    ClassBuilder<Ray2D> c(b);
    c.Constructor<>().Constructor<Vector2, Vector2>();
    c.Field<&Ray2D::origin>("origin").Field<&Ray2D::direction>("direction");
    c.Method<&Ray2D::GetPoint>("GetPoint");
    c.Meta<[](Ray2D r) { return "Ray2D(" + r.origin.ToString() + ", " + r.direction.ToString() + ")"; }>(
        "__tostring");
}

void BoundsUnit(ClassBuilderBase& b) {
    ClassBuilder<Bounds> c(b);
    c.Constructor<>().Constructor<Vector3, Vector3>();
    c.Field<&Bounds::center>("center").Field<&Bounds::extents>("extents");
    c.Property<&Bounds::size>("size").Property<&Bounds::min>("min").Property<&Bounds::max>("max");
    // A non-const member function makes self a non-const reference, so InvokeInstance writes its
    // changes back to the script's Bounds; a const one skips that step.
    c.Method<&Bounds::Contains>("Contains").Method<&Bounds::Encapsulate>("Encapsulate");
    // The script passes just the ray. The distance is an out parameter: it starts as Holder{} and
    // is pushed after the result, on a miss as well.
    c.Method<&Bounds::IntersectRay>("IntersectRay");  // returns (hit, distance)
    c.Meta<[](Bounds a, Bounds o) { return a == o; }>("__eq");
    c.Meta<[](Bounds x) { return "Bounds(" + x.center.ToString() + ", " + x.extents.ToString() + ")"; }>(
        "__tostring");
}

// ---------- enumerations ----------

template <class E>
void EnumUnit(ClassBuilderBase& b) {
    ClassBuilder<E> c(b);
    // Each name is pushed once per environment as a ready value in the class table, so reading it
    // later needs no native getter.
    for (const auto& [name, value] : engine::tweening::NamesOf(E{})) c.Constant(name, value);
    c.template Property<[](E e) { return static_cast<int32_t>(e); }>("value");
    // A value without a name gives an empty string here, while __tostring falls back to its
    // digits: if 99 is unnamed, FromInt(99).name is empty and tostring gives 99.
    c.template Property<[](E e) {
        const char* n = engine::tweening::NameOf(e);
        return std::string(n ? n : "");
    }>("name");
    // The number is cast without a look at the names, so an E may hold a value that NameOf answers
    // with null.
    c.template Static<[](int32_t v) { return static_cast<E>(v); }>("FromInt");
    c.template Meta<[](E e) {
        const char* n = engine::tweening::NameOf(e);
        return n ? std::string(n) : std::to_string(static_cast<int32_t>(e));
    }>("__tostring");
}

// ---------- native arrays and errors ----------

int ArrayIndex(lua_State* L);
int ArrayNewIndex(lua_State* L);
int ArrayLength(lua_State* L);

// Lua.NativeArray(elementType, length): a new array of default elements,
// for members that fill an array the caller hands them.
std::shared_ptr<NativeArray> NewNativeArray(const std::string& type, int length) {
    // Checked before the cast, which would turn -1 into a huge size. 1 << 24 is 16777216 and is
    // itself allowed; at eight bytes a number that is 128 MiB.
    if (length < 0 || length > 1 << 24)
        throw engine::ArgumentOutOfRangeException("a native array's length must be 0 to 16777216");
    const auto n = static_cast<size_t>(length);
    if (type == "Engine.Vector2") return NativeArray::Of(std::make_shared<std::vector<Vector2>>(n));
    if (type == "Engine.Vector3") return NativeArray::Of(std::make_shared<std::vector<Vector3>>(n));
    if (type == "Engine.Vector4") return NativeArray::Of(std::make_shared<std::vector<Vector4>>(n));
    if (type == "Engine.Color") return NativeArray::Of(std::make_shared<std::vector<Color>>(n));
    if (type == "Engine.Quaternion") return NativeArray::Of(std::make_shared<std::vector<Quaternion>>(n));
    // The element type chosen here is what TryReadNativeArray later compares exactly, so a number
    // array serves a vector of doubles, not of floats, and integer means int64_t.
    if (type == "number") return NativeArray::Of(std::make_shared<std::vector<double>>(n));
    if (type == "integer") return NativeArray::Of(std::make_shared<std::vector<int64_t>>(n));
    throw engine::ArgumentException("no native arrays of '" + type +
                                    "' (Engine.Vector2, Engine.Vector3, Engine.Vector4, Engine.Color, "
                                    "Engine.Quaternion, number, integer)");
}

void NativeArrayUnit(ClassBuilderBase& b) {
    ClassBuilder<NativeArray> c(b);
    c.Factory<&NewNativeArray>();
    // Raw functions get no Boundary from the builder, so each of the three opens its own.
    // ArrayIndex must serve member names as well as indexes.
    b.SetRawMeta("__index", &ArrayIndex);
    b.SetRawMeta("__newindex", &ArrayNewIndex);
    b.SetRawMeta("__len", &ArrayLength);
}

void ExceptionUnit(ClassBuilderBase& b) {
    ClassBuilder<ExceptionObject> c(b);
    c.Property<&ExceptionObject::Message>("Message").Property<&ExceptionObject::TypeName>("TypeName");
    c.Method<&ExceptionObject::ToString>("ToString");
    c.Meta<[](const ExceptionObject& e) { return e.ToString(); }>("__tostring");
}


// Never returns null: a first argument that is not an array ends in an ArgError, which Boundary
// turns into the bad argument message.
NativeArray* CheckArray(lua_State* L) {
    auto* a = ObjectStack<NativeArray>::Get(L, 1);
    if (!a) throw ArgError(1, ExpectedGot(L, 1, "Lua.NativeArray"));
    return a;
}

// Indexes are zero-based, unlike Lua tables: with length 3, 0 to 2 pass while -1 and 3 throw. A
// float such as 2.0 counts as 2, but 2.5 is no integer and throws too.
size_t CheckIndex(lua_State* L, const NativeArray& a) {
    int isnum = 0;
    lua_Integer i = lua_tointegerx(L, 2, &isnum);
    if (!isnum || i < 0 || static_cast<size_t>(i) >= a.Length())
        throw ScriptError("index " + Stack<std::string>::Get(L, 2) + " is outside the array (length " +
                          std::to_string(a.Length()) + ")");
    return static_cast<size_t>(i);
}

int ArrayIndex(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        NativeArray* a = CheckArray(L);
        // lua_isstring would also accept numbers, and lua_tostring would then turn an index into a
        // name; lua_type keeps a[1] on the element path.
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::string key = lua_tostring(L, 2);
            if (key == "Length") {
                lua_pushinteger(L, static_cast<lua_Integer>(a->Length()));
                return 1;
            }
            if (key == "ToTable") {
                // The function carries no upvalues, so the array must come back as argument 1:
                // a:ToTable() works, while a.ToTable() throws in CheckArray.
                lua_pushcfunction(L, [](lua_State* L) -> int {
                    return Boundary(L, [](lua_State* L) -> int {
                        NativeArray* a = CheckArray(L);
                        lua_createtable(L, static_cast<int>(a->Length()), 0);
                        for (size_t i = 0; i < a->Length(); ++i) {
                            // TryArrayGet pushes nothing when it returns false, so exactly one
                            // value lies above the table for lua_rawseti to pop.
                            if (!TryArrayGet(a->Ops(), L, a->Vector(), i)) a->Ops().push(L, a->Vector(), i);
                            // Element 0 goes to slot 1, so the table starts at 1 as Lua code
                            // expects.
                            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
                        }
                        return 1;
                    });
                });
                return 1;
            }
            lua_pushnil(L);
            return 1;
        }
        size_t i = CheckIndex(L, *a);
        if (!TryArrayGet(a->Ops(), L, a->Vector(), i)) a->Ops().push(L, a->Vector(), i);
        return 1;
    });
}

int ArrayNewIndex(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        NativeArray* a = CheckArray(L);
        size_t i = CheckIndex(L, *a);
        // Replaces an existing element; CheckIndex has already refused index Length, so assignment
        // never grows the array.
        if (!TryArraySet(a->Ops(), L, a->Vector(), i, 3)) a->Ops().set(L, a->Vector(), i, 3);
        return 0;
    });
}

int ArrayLength(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        // #a is the element count, so a script loops from 0 to #a - 1.
        lua_pushinteger(L, static_cast<lua_Integer>(CheckArray(L)->Length()));
        return 1;
    });
}

template <class T>
TypeId AddValue(TypeRegistry& r, void (*unit)(ClassBuilderBase&)) {
    // The id must be kept in TypeSlot<T>, where the templates look it up. The null stands where
    // ClassRegistrar passes its engine::Object conversion, which is not used for value types.
    TypeSlot<T>::id = r.Add(ValueTraits<T>::kName, ValueTraits<T>::kIsEnum ? TypeKind::Enum : TypeKind::Value,
                            typeid(T), unit, nullptr, sizeof(T));
    return TypeSlot<T>::id;
}

}  // namespace

// Fast path for elements of a published value type. False means that nothing was pushed and the
// caller must use ops.push. The index is not checked here, so the caller must have done it.
bool TryArrayGet(const ArrayOps& ops, lua_State* L, void* vec, size_t index) {
    if (ops.valueType == kNoType) return false;
    const auto* src = static_cast<const unsigned char*>(ops.data(vec)) + index * ops.elementSize;
    if (TypeRegistry::Instance().Get(ops.valueType).kind == TypeKind::Enum) {
        int32_t v;
        std::memcpy(&v, src, sizeof v);
        PushEnumValue(L, ops.valueType, v);
    } else {
        // PushBlock returns the new userdata's memory, and the bytes are copied into it. The
        // script therefore holds a copy: a[0].x = 5 leaves the array alone until the vector is
        // assigned back.
        std::memcpy(PushBlock(L, ops.valueType, ops.elementSize), src, ops.elementSize);
    }
    return true;
}

bool TryArraySet(const ArrayOps& ops, lua_State* L, void* vec, size_t index, int valueIdx) {
    if (ops.valueType == kNoType) return false;
    auto* dst = static_cast<unsigned char*>(ops.data(vec)) + index * ops.elementSize;
    if (TypeRegistry::Instance().Get(ops.valueType).kind == TypeKind::Enum) {
        // Converted before dst is touched, so a value that makes GetEnumValue throw leaves the
        // element as it was.
        int32_t v = GetEnumValue(L, valueIdx, ops.valueType);
        std::memcpy(dst, &v, sizeof v);
    } else {
        GetValue(L, valueIdx, ops.valueType, dst, ops.elementSize);
    }
    return true;
}

// Copies a whole native array into outVector, which must point to a vector of the element type.
// False, not an error, means another kind of value or element, and outVector is then untouched.
bool TryReadNativeArray(lua_State* L, int idx, const std::type_info& element, void* outVector) {
    UdHeader* h = ToHeader(L, idx);
    if (!h || h->typeId != TypeSlot<NativeArray>::id) return false;
    NativeArray* a = ObjectStack<NativeArray>::Get(L, idx);
    // Compares the type_info objects rather than their addresses, because one type may have
    // several across shared libraries. The match is exact, with no conversion from double to
    // float.
    if (!a || *a->Ops().element != element) return false;
    a->Ops().copyTo(a->Vector(), outVector);
    return true;
}

std::string ExceptionObject::TypeName() const {
    try {
        // Rethrowing is how the stored exception's type is found. error must not be null, as
        // std::rethrow_exception requires.
        std::rethrow_exception(error);
    } catch (const engine::Exception& e) {
        return e.TypeName();
    } catch (...) {
        return "Exception";
    }
}

std::string ExceptionObject::Message() const {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string ExceptionObject::ToString() const { return engine::DescribeException(error); }

void RegisterBuiltinValueTypes(TypeRegistry& r) {
    namespace tw = engine::tweening;
    // AddValue runs first, and its id ties the fields to the type. offsetof gives byte positions,
    // so they follow the struct if its members move.
    DescribeValueFields(AddValue<Vector2>(r, &Vector2Unit), {{"x", offsetof(Vector2, x)}, {"y", offsetof(Vector2, y)}});
    DescribeValueFields(AddValue<Vector3>(r, &Vector3Unit),
                        {{"x", offsetof(Vector3, x)}, {"y", offsetof(Vector3, y)}, {"z", offsetof(Vector3, z)}});
    DescribeValueFields(AddValue<Vector4>(r, &Vector4Unit), {{"x", offsetof(Vector4, x)},
                                                            {"y", offsetof(Vector4, y)},
                                                            {"z", offsetof(Vector4, z)},
                                                            {"w", offsetof(Vector4, w)}});
    DescribeValueFields(AddValue<Color>(r, &ColorUnit),
                        {{"r", offsetof(Color, r)}, {"g", offsetof(Color, g)}, {"b", offsetof(Color, b)}, {"a", offsetof(Color, a)}});
    DescribeValueFields(AddValue<Quaternion>(r, &QuaternionUnit), {{"x", offsetof(Quaternion, x)},
                                                                  {"y", offsetof(Quaternion, y)},
                                                                  {"z", offsetof(Quaternion, z)},
                                                                  {"w", offsetof(Quaternion, w)}});
    DescribeNestedFields(AddValue<Ray>(r, &RayUnit), false, "origin", "direction");
    DescribeNestedFields(AddValue<Bounds>(r, &BoundsUnit), false, "center", "extents");
    // True says the two nested fields are Vector2, where Ray and Bounds nest Vector3 and pass
    // false.
    DescribeNestedFields(AddValue<Ray2D>(r, &Ray2DUnit), true, "origin", "direction");
    AddValue<tw::AutoPlay>(r, &EnumUnit<tw::AutoPlay>);
    AddValue<tw::AxisConstraint>(r, &EnumUnit<tw::AxisConstraint>);
    AddValue<tw::Ease>(r, &EnumUnit<tw::Ease>);
    AddValue<tw::LogBehaviour>(r, &EnumUnit<tw::LogBehaviour>);
    AddValue<tw::LoopType>(r, &EnumUnit<tw::LoopType>);
    AddValue<tw::PathMode>(r, &EnumUnit<tw::PathMode>);
    AddValue<tw::PathType>(r, &EnumUnit<tw::PathType>);
    AddValue<tw::RotateMode>(r, &EnumUnit<tw::RotateMode>);
    AddValue<tw::ScrambleMode>(r, &EnumUnit<tw::ScrambleMode>);
    AddValue<tw::TweenType>(r, &EnumUnit<tw::TweenType>);
    AddValue<tw::UpdateType>(r, &EnumUnit<tw::UpdateType>);

    // Objects rather than values, so AddValue does not apply and the slots are set by hand.
    // TryReadNativeArray recognises arrays by this id.
    TypeSlot<NativeArray>::id = r.Add("Lua.NativeArray", TypeKind::Object, typeid(NativeArray), &NativeArrayUnit);
    TypeSlot<ExceptionObject>::id =
        r.Add("Framework.Exception", TypeKind::Object, typeid(ExceptionObject), &ExceptionUnit);
}

}  // namespace lua
