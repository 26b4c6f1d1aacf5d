// Value types as copied blocks: tables, blocks of other types, cached
// enumeration values, write-back, native arrays.
#include <memory>

#include "engine/math.hpp"
#include "engine/tween_enums.hpp"
#include "lua/class_builder.hpp"
#include "lua/native_array.hpp"
#include "lua_fixture.hpp"

namespace {

using engine::Vector2;
using engine::Vector3;
namespace tw = engine::tweening;

// Each function returns its argument unchanged, so one call from a script exercises both
// conversions: Lua to C++ for the parameter and C++ to Lua for the result.
struct Sink {
    static Vector2 Echo2(Vector2 v) { return v; }
    static Vector3 Echo3(Vector3 v) { return v; }
    static engine::Ray EchoRay(engine::Ray r) { return r; }
    static tw::Ease EchoEase(tw::Ease e) { return e; }
};

}  // namespace

// The dotted name is the path scripts use to reach the class, and it also appears in the argument
// errors checked below.
FERLOW_LUA_CLASS(Sink, "Test.Values.Sink") {
    c.Static<&Sink::Echo2>("Echo2").Static<&Sink::Echo3>("Echo3");
    c.Static<&Sink::EchoRay>("EchoRay").Static<&Sink::EchoEase>("EchoEase");
}

namespace {

// Fields are read without consulting metamethods: the table whose __index always answers 5 still
// gives (0, 0). A nil in place of the table reads as a zero value, and a numeric string such as
// '2' converts to a number.
TEST_F(LuaTest, TablesReadAsValuesFieldByFieldWithMissingFieldsZero) {
    struct Case {
        const char* code;
        Vector2 expected;
    } cases[] = {
        {"return Test.Values.Sink.Echo2({x = 1})", {1, 0}},
        {"return Test.Values.Sink.Echo2({})", {0, 0}},
        {"return Test.Values.Sink.Echo2(nil)", {0, 0}},
        {"return Test.Values.Sink.Echo2(setmetatable({}, {__index = function() return 5 end}))", {0, 0}},
        {"return Test.Values.Sink.Echo2({x = '2', y = 3.5})", {2, 3.5f}},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval<Vector2>(c.code), c.expected) << c.code;
    // A field that is itself a value may be given as a table or as a block, even side by side in
    // one table. The origin has only y, so x and z become zero.
    auto ray = Eval<engine::Ray>("return Test.Values.Sink.EchoRay({origin = {y = 2}, direction = Engine.Vector3(0, 0, 1)})");
    EXPECT_EQ(ray.origin, Vector3(0, 2, 0));
    EXPECT_EQ(ray.direction, Vector3(0, 0, 1));
}

// A block is accepted only as its own type and is never read field by field like a table, so a
// Color cannot stand in for a Vector3. The error names the type that was wanted at the failing
// spot: a Vector2 given as the ray's origin is reported against Engine.Vector3, not against the
// ray.
TEST_F(LuaTest, ABlockOfAnotherTypeOrAWrongValueRaises) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"Test.Values.Sink.Echo3(Engine.Color(1, 0, 0))", "bad argument #1 to Test.Values.Sink.Echo3 (invalid userdata for Engine.Vector3)"},
        {"Test.Values.Sink.Echo3('x')", "bad argument #1 to Test.Values.Sink.Echo3 (cannot convert a string to Engine.Vector3)"},
        {"Test.Values.Sink.Echo3({x = {}})", "bad argument #1 to Test.Values.Sink.Echo3 (field 'x' of Engine.Vector3: number expected, got table)"},
        {"Test.Values.Sink.EchoRay({origin = Engine.Vector2()})", "bad argument #1 to Test.Values.Sink.EchoRay (invalid userdata for Engine.Vector3)"},
        {"Test.Values.Sink.EchoEase(Tweening.LoopType.Yoyo)", "bad argument #1 to Test.Values.Sink.EchoEase (invalid userdata for Tweening.Ease)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(LuaTest, EnumerationValuePushedTwiceIsTheSameLuaValue) {
    // The same value is pushed from C++ twice, separately. Since rawequal ignores any __eq
    // metamethod, the checks below pass only if both pushes yield one and the same Lua object.
    Env().Globals().Set("a", tw::Ease::InSine);
    Env().Globals().Set("b", tw::Ease::InSine);
    EXPECT_TRUE(Eval<bool>("return rawequal(a, b) and rawequal(a, Tweening.Ease.InSine)"));
    EXPECT_TRUE(Eval<bool>("return rawequal(Test.Values.Sink.EchoEase(3), Tweening.Ease.OutSine)"));  // a number converts
    EXPECT_EQ(Eval<std::string>("return tostring(a) .. ' ' .. a.value .. ' ' .. Tweening.Ease.FromInt(1).name"),
              "InSine 2 Linear");
    EXPECT_EQ(Eval<tw::Ease>("return Tweening.Ease.OutBounce"), tw::Ease::OutBounce);
}

TEST_F(LuaTest, BlocksAreCopiesWithFieldsOperatorsAndWriteBack) {
    // Assigning v to w shares one block, while passing v through Echo3 creates another. That is
    // why the later change to v.x shows in w but not in c.
    Run("v = Engine.Vector3(1, 2, 3); w = v; c = Test.Values.Sink.Echo3(v)");
    Run("v.x = 10");
    EXPECT_EQ(Eval<float>("return w.x"), 10.f);  // the same block
    EXPECT_EQ(Eval<float>("return c.x"), 1.f);   // a copy crossed the boundary
    Run("v:Set(0, 3, 4)");                         // a changing method writes back into the block
    // The length of (0, 3, 4) is the square root of 9 + 16, which is 5. Normalizing then divides
    // by it, giving 0.6 and 0.8.
    EXPECT_EQ(Eval<float>("return v.magnitude"), 5.f);
    Run("v:Normalize()");
    EXPECT_EQ(Eval<Vector3>("return v"), Vector3(0, 0.6f, 0.8f));
    EXPECT_EQ(Eval<Vector3>("return (Engine.Vector3(1, 1, 1) + Engine.Vector3.up) * 2 - Engine.Vector3.one"),
              Vector3(1, 3, 1));
    EXPECT_TRUE(Eval<bool>("return Engine.Vector3(1, 2) == Engine.Vector3(1, 2, 0) and 2 * Engine.Vector2(1, 1) == Engine.Vector2(2, 2)"));
    // The box is one unit wide around the origin, so its near face is at z = -0.5. A ray starting
    // at z = -5 meets it after 4.5 units. The method returns the hit and the distance as two
    // results, after pcall's own status.
    EXPECT_EQ(Eval<std::string>("local ok, hit, d = pcall(function() return Engine.Bounds(Engine.Vector3(), Engine.Vector3.one):IntersectRay(Engine.Ray(Engine.Vector3(0, 0, -5), Engine.Vector3.forward)) end) return tostring(hit) .. ' ' .. d"),
              "true 4.5");
    EXPECT_NE(ErrorOf("Engine.Vector3.Set({}, 1, 2, 3)").find("attempt to call a nil value (field 'Set')"),
              std::string::npos);  // instance methods are not on the class table
}

// The __newindex function is taken from the metatable and called directly, because an ordinary
// assignment to a plain table would never reach it.
TEST_F(LuaTest, UpdatingSomethingOtherThanABlockRaises) {
    // Write-back needs a block: a table self converts but cannot be updated.
    EXPECT_NE(ErrorOf("local set = debug.getmetatable(Engine.Vector3()).__newindex; set({x = 1}, 'x', 2)")
                  .find("try to update a data with lua type:LUA_TTABLE"),
              std::string::npos);
}

TEST_F(LuaTest, NativeArrayElementsAreCopiesUntilStoredBack) {
    // The test and the script share this vector, so changes made through the array can be checked
    // directly in C++.
    auto points = std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    Env().Globals().Set("arr", lua::NativeArray::Of(points));
    Run("e = arr[2]; e.x = 9");
    EXPECT_EQ((*points)[2], Vector3(3, 3, 3));  // the copy changed, the array did not
    Run("arr[2] = e");
    EXPECT_EQ((*points)[2], Vector3(9, 3, 3));
    // Storing a table replaces the whole element: fields it does not mention become zero instead
    // of keeping the old 1.
    Run("arr[0] = {y = 5}");
    EXPECT_EQ((*points)[0], Vector3(0, 5, 0));
    // Both ways of asking for the length must give 3. Indexes run from 0 to 2, so 3 is already
    // outside.
    EXPECT_EQ(Eval<int>("return arr.Length + #arr"), 6);
    EXPECT_NE(ErrorOf("return arr[3]").find("index 3 is outside the array (length 3)"), std::string::npos);
    EXPECT_NE(ErrorOf("arr[-1] = e").find("outside the array"), std::string::npos);
    EXPECT_NE(ErrorOf("arr[1] = Engine.Color()").find("invalid userdata for Engine.Vector3"), std::string::npos);

    auto names = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
    Env().Globals().Set("names", lua::NativeArray::Of(names));
    Run("names[1] = 'z'");
    EXPECT_EQ((*names)[1], "z");
    // ToTable is called with a dot, so the array is passed explicitly. The result must be an
    // ordinary table starting at index 1 for table.concat to join it.
    EXPECT_EQ(Eval<std::string>("return table.concat(names.ToTable(names), ',')"), "a,z");
}

}  // namespace
