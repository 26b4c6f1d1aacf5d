// Class registration and published functions: names, overloads, errors,
// bases, identity, ownership and destroyed engine objects.
#include <memory>

#include "engine/exceptions.hpp"
#include "engine/object.hpp"
#include "lua/class_builder.hpp"
#include "lua_fixture.hpp"

namespace {

// Publishes small native types under Test.Bind and drives them from Lua text to pin down how
// names, overloads, conversions, errors and object identity behave. The types do very little
// themselves, so a returned string or an error text shows which binding rule was applied.
// Registration blocks stand at global scope between the anonymous namespaces, and the tests reach
// the classes by their full names. Within a test, successive scripts share state through Lua
// globals such as t and sq.
struct Printer {
    static std::string Log(const std::string& s) { return "one:" + s; }
    // Rest gathers whatever follows the first argument, and an explicit nil counts: Log('f', nil)
    // gives "format:f:1", not 0.
    static std::string LogFormat(const std::string& f, lua::Rest args) {
        return "format:" + f + ":" + std::to_string(args.values.size());
    }
    static std::string LogNumber(double d) { return "number:" + std::to_string(static_cast<int>(d)); }
};

// The virtual destructor also makes Shape polymorphic. Without it a Shape pointer would carry no
// dynamic type, and a Square pushed through one could not be recognised as a Square.
struct Shape {
    virtual ~Shape() = default;
    std::string label = "shape";
    std::string Describe() const { return "a " + label; }
};
struct Square : Shape {
    int side = 2;
    int Area() const { return side * side; }
};
struct Widget {};  // published without constructor
// The three methods throw an engine exception, a plain standard exception and a ScriptError,
// because each kind gives a different error text in Lua.
struct Thrower {
    void Fail() { throw engine::ArgumentException("bad widget"); }
    void FailForeign() { throw std::out_of_range("out of range"); }
    void FailScript() { throw lua::ScriptError("plain text"); }
};
struct Converter {
    static std::string Echo(std::string s, int n, bool b) { return s + "|" + std::to_string(n) + "|" + (b ? "t" : "f"); }
    static std::string Describe(const Shape& s) { return s.Describe(); }
    // A pointer parameter accepts nil and receives null, whereas the reference in Describe makes
    // nil an error.
    static std::string MaybeDescribe(const Shape* s) { return s ? s->Describe() : "none"; }
    // The non-const references are outputs, not arguments: Lua passes only v and gets the bool,
    // half and text back in that order. For 7 that is false, 3 and "v7".
    static bool Split(int v, int& half, std::string& text) {
        half = v / 2;
        text = "v";  // not "v" + ...: GCC 12 warns falsely (-Wrestrict) on that form
        text += std::to_string(v);
        return v % 2 == 0;
    }
    // Handing the same pointer back lets the tests check that a round trip through native code
    // yields the same Lua value.
    static std::shared_ptr<Square> Keep(std::shared_ptr<Square> s) { return s; }
    static int ReadOnly() { return 42; }
};

class Node : public engine::Object {
public:
    using engine::Object::Object;
    const char* TypeName() const override { return "Node"; }
    // Marks the node destroyed while its shared_ptr still keeps the memory alive, so the two
    // states can be tested apart.
    void Kill() { MarkDestroyed(); }
};

}  // namespace

FERLOW_LUA_CLASS(Printer, "Test.Bind.Printer") {
    c.Static<&Printer::LogFormat>("Log");  // written first, tried after the one-argument form
    c.Static<&Printer::Log>("Log");
    c.Static<&Printer::LogNumber>("Log");
}
FERLOW_LUA_CLASS(Shape, "Test.Bind.Shape") {
    c.Constructor<>();
    c.Field<&Shape::label>("label");
    c.Method<&Shape::Describe>("Describe");
}
FERLOW_LUA_CLASS(Square, "Test.Bind.Square") {
    // The base link makes label and Describe reachable on a Square and lets a Square pass where a
    // Shape is expected.
    c.Base<Shape>();
    c.Constructor<>();
    c.Field<&Square::side>("side");
    // Only a getter is given, so Lua reads sq.Area without parentheses and an assignment to it
    // raises.
    c.Property<&Square::Area>("Area");
}
FERLOW_LUA_CLASS(Widget, "Test.Bind.Widget") { c.Method<[](Widget&) { return 1; }>("One"); }
FERLOW_LUA_CLASS(Thrower, "Test.Bind.Thrower") {
    c.Constructor<>();
    c.Method<&Thrower::Fail>("Fail").Method<&Thrower::FailForeign>("FailForeign");
    c.Method<&Thrower::FailScript>("FailScript");
}
FERLOW_LUA_CLASS(Converter, "Test.Bind.Converter") {
    c.Static<&Converter::Echo>("Echo").Static<&Converter::Describe>("Describe");
    c.Static<&Converter::MaybeDescribe>("MaybeDescribe").Static<&Converter::Split>("Split");
    c.Static<&Converter::Keep>("Keep").StaticProperty<&Converter::ReadOnly>("ReadOnly");
}
FERLOW_LUA_CLASS(Node, "Test.Bind.Node") { c.Property<&Node::Name>("name"); }

namespace {

TEST_F(LuaTest, ClassesAreReachedByFullNameThroughLazyNamespaces) {
    // Looking up the type id does not touch the class from Lua, so it is still not ready two lines
    // below.
    const lua::TypeId square = lua::TypeRegistry::Instance().Find("Test.Bind.Square");
    EXPECT_EQ(Eval<std::string>("return rawget(_G, 'Test') == nil and 'lazy' or 'eager'"), "lazy");
    EXPECT_FALSE(Env().IsClassReady(square));  // its unit runs on first touch
    // Naming the class in a script is the first touch that runs its registration, which is why the
    // readiness check flips right after this line.
    EXPECT_EQ(Eval<std::string>("return tostring(Test.Bind.Square)"), "class Test.Bind.Square");
    EXPECT_TRUE(Env().IsClassReady(square));
    EXPECT_EQ(Eval<bool>("return rawget(Test.Bind, 'Square') == Test.Bind.Square"), true);  // cached
    EXPECT_EQ(Eval<bool>("return Test.Bind.Nothing == nil and Test.Nope == nil"), true);
}

// Expected order for Log: the two one-argument forms come first, string before number as
// registered, then the variadic one. Log(5) therefore skips the string form and ends at
// "number:5", although a lone string parameter elsewhere would accept a number.
TEST_F(LuaTest, OverloadsAreTriedFewestParametersFirstThenInOrder) {
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"Log('x')", "one:x"},             // one string: the one-argument form, though written second
        {"Log(5)", "number:5"},            // one number: the string form does not fit
        {"Log('f', 1, 2)", "format:f:2"},  // more arguments: the variadic form
        {"Log('f', nil)", "format:f:1"},
        {"Log(nil)", "one:"},  // a string parameter takes nil
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval<std::string>(std::string("return Test.Bind.Printer.") + c.call), c.result) << c.call;
    EXPECT_EQ(ErrorOf("Test.Bind.Printer.Log({})"), "invalid arguments to Test.Bind.Printer.Log!");
    // A missing argument is not the same as nil here: Log(nil) fits the string form, but Log()
    // fits none of the forms.
    EXPECT_EQ(ErrorOf("Test.Bind.Printer.Log()"), "invalid arguments to Test.Bind.Printer.Log!");
}

TEST_F(LuaTest, ConstructorErrorTexts) {
    EXPECT_EQ(ErrorOf("Test.Bind.Shape(1)"), "invalid arguments to Test.Bind.Shape constructor!");
    // A class without a constructor has its own message, so it can be told from a constructor
    // called with the wrong arguments.
    EXPECT_EQ(ErrorOf("Test.Bind.Widget()"), "Test.Bind.Widget does not have a constructor!");
    EXPECT_EQ(ErrorOf("Test.Bind.Printer()"), "Test.Bind.Printer does not have a constructor!");
}

TEST_F(LuaTest, NativeExceptionsBecomeLuaErrorsWithThePrefix) {
    Run("t = Test.Bind.Thrower()");
    // Where the script made the call, then the exception's type and message.
    EXPECT_EQ(ErrorOf("\n\nt:Fail()"), "[string \"test\"]:3: native exception: ArgumentException: bad widget");
    // The concrete type out_of_range is not named; a non-engine exception is reported as
    // std::exception with its message.
    EXPECT_EQ(ErrorOf("t:FailForeign()"), "[string \"test\"]:1: native exception: std::exception: out of range");
    // A ScriptError passes its text on unchanged, with neither a position nor the native exception
    // prefix.
    EXPECT_EQ(ErrorOf("t:FailScript()"), "plain text");
    // pcall calls t.Fail directly, so no Lua line is the caller and the position prefix is absent.
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(t.Fail, t); return e"), "native exception: ArgumentException: bad widget");
}

// With one form there is nothing to choose between, so values are converted where Log would reject
// them: 12 becomes "12", '7' becomes 7, and 2.9 is cut to 2. Missing arguments take empty values
// instead of raising.
TEST_F(LuaTest, SingleFormArgumentsConvertLeniently) {
    struct Case {
        const char* args;
        const char* result;
    } cases[] = {
        {"'a', 3, true", "a|3|t"},
        {"", "|0|f"},            // missing string: none; missing number: 0
        {"'', 'x', 0", "|0|t"},  // a word is no number; 0 is true in Lua
        {"12, '7', nil", "12|7|f"},
        {"'a', 2.9", "a|2|f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval<std::string>(std::string("return Test.Bind.Converter.Echo(") + c.args + ")"), c.result) << c.args;
}

// Objects get no such leniency, since there is no sensible default for a reference. The text
// separates nil from no value: Shape().Describe() is called with a dot, so no self is passed at
// all. Keep shows that a base object is not accepted where the derived class is needed.
TEST_F(LuaTest, ObjectArgumentsOfTheWrongKindRaiseNamingMemberAndArgument) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"Test.Bind.Converter.Describe(1)", "bad argument #1 to Test.Bind.Converter.Describe (Test.Bind.Shape expected, got number)"},
        {"Test.Bind.Converter.Describe(nil)", "bad argument #1 to Test.Bind.Converter.Describe (Test.Bind.Shape expected, got nil)"},
        {"Test.Bind.Converter.Describe(Test.Bind.Thrower())", "bad argument #1 to Test.Bind.Converter.Describe (Test.Bind.Shape expected, got Test.Bind.Thrower)"},
        {"Test.Bind.Converter.Keep(Test.Bind.Shape())", "bad argument #1 to Test.Bind.Converter.Keep (Test.Bind.Square expected, got Test.Bind.Shape)"},
        {"Test.Bind.Shape().Describe()", "bad argument #1 to Test.Bind.Shape.Describe (Test.Bind.Shape expected, got no value)"},
        {"Test.Bind.Converter.Describe(io.stdout)", "bad argument #1 to Test.Bind.Converter.Describe (Test.Bind.Shape expected, got userdata)"},
        {"Test.Bind.Converter.Describe(Engine.Vector3())", "bad argument #1 to Test.Bind.Converter.Describe (Test.Bind.Shape expected, got Engine.Vector3)"},
        // Text from a table or a boolean would silently be "".
        {"Test.Bind.Converter.Echo({}, 1, true)", "bad argument #1 to Test.Bind.Converter.Echo (string expected, got table)"},
        {"Test.Bind.Converter.Echo(false)", "bad argument #1 to Test.Bind.Converter.Echo (string expected, got boolean)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
    EXPECT_EQ(Eval<std::string>("return Test.Bind.Converter.MaybeDescribe(nil)"), "none");
}

TEST_F(LuaTest, BaseMembersAreReachableAndDerivedObjectsPassAsBases) {
    Run("sq = Test.Bind.Square(); sq.label = 'square'; sq.side = 3");
    EXPECT_EQ(Eval<std::string>("return sq:Describe()"), "a square");
    // Side was set to 3, so the getter gives 3 * 3 = 9 from the live object.
    EXPECT_EQ(Eval<int>("return sq.Area"), 9);
    EXPECT_EQ(Eval<std::string>("return Test.Bind.Converter.Describe(sq)"), "a square");
    EXPECT_EQ(Eval<bool>("return Test.Bind.Converter.Keep(sq) == sq"), true);
}

TEST_F(LuaTest, StaticsWorkWithDotAndColonAndPropertiesFollowTheirDeclaration) {
    // The colon passes the class itself as an extra first argument. It has to be dropped, or 'c'
    // would land in the integer parameter.
    EXPECT_EQ(Eval<std::string>("return Test.Bind.Converter:Echo('c', 1, false)"), "c|1|f");
    EXPECT_EQ(Eval<int>("return Test.Bind.Converter.ReadOnly"), 42);
    EXPECT_NE(ErrorOf("Test.Bind.Converter.ReadOnly = 1").find("Test.Bind.Converter.ReadOnly is read-only"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Test.Bind.Square().Area = 1").find("Test.Bind.Square.Area is read-only"), std::string::npos);
    // Writing an unknown field raises while reading one gives nil, so a misspelt assignment does
    // not pass unnoticed.
    EXPECT_NE(ErrorOf("Test.Bind.Square().nope = 1").find("Test.Bind.Square has no field nope"), std::string::npos);
    EXPECT_EQ(Eval<bool>("return Test.Bind.Square().nope == nil"), true);
}

TEST_F(LuaTest, OutParametersFollowTheResult) {
    auto r = Env().DoString("return Test.Bind.Converter.Split(7)");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].As<bool>(), false);
    EXPECT_EQ(r[1].As<int>(), 3);
    EXPECT_EQ(r[2].As<std::string>(), "v7");
}

TEST_F(LuaTest, TheSameNativeObjectIsTheSameLuaValue) {
    auto sq = std::make_shared<Square>();
    Env().Globals().Set("a", sq);
    Env().Globals().Set("b", sq);
    Env().Globals().Set("asBase", std::static_pointer_cast<Shape>(sq));
    // rawequal rules out an __eq metamethod, so all three pushes must have produced one Lua value,
    // even the one made through a Shape pointer.
    EXPECT_TRUE(Eval<bool>("return rawequal(a, b) and rawequal(a, asBase)"));
    EXPECT_TRUE(Eval<bool>("return Test.Bind.Converter.Keep(a) == a"));
    // Shape has no Area; the default side of 2 gives 2 * 2 = 4.
    EXPECT_EQ(Eval<int>("return asBase.Area"), 4);  // pushed as its dynamic class
}

TEST_F(LuaTest, EngineObjectsAreHeldWeaklyAndDestroyedOnesRaiseWhenUsed) {
    auto node = std::make_shared<Node>("n1");
    // A raw pointer is pushed, and node remains the only shared owner on the native side.
    Env().Globals().Set("node", node.get());
    EXPECT_EQ(Eval<std::string>("return node.name"), "n1");
    node->Kill();
    EXPECT_EQ(ErrorOf("return node.name"), "bad argument #1 to Test.Bind.Node.name (the Test.Bind.Node has been destroyed)");
    std::weak_ptr<Node> weak = node;
    node.reset();
    EXPECT_TRUE(weak.expired());  // Lua never owned it
    // The memory is gone by now, yet the access still ends in a Lua error, just as it did when the
    // node was only marked destroyed.
    EXPECT_NE(ErrorOf("return node.name").find("has been destroyed"), std::string::npos);
    // A null pointer arrives as nil, not as an object that fails on use.
    Env().Globals().Set("gone", std::shared_ptr<Node>());
    EXPECT_TRUE(Eval<bool>("return gone == nil"));
}

#if FERLOW_LUA_CHECK_STACK
// Pushes two values but reports one result, leaving one value too many for the guard to find.
int Unbalanced(lua_State* L) {
    return lua::Boundary(L, [](lua_State* L) {
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        return 1;
    });
}

TEST_F(LuaTest, DebugGuardCatchesAnUnbalancedPublishedFunction) {
    lua_register(L(), "unbalanced", &Unbalanced);
    // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run.
    EXPECT_DEATH(Run("unbalanced()"), "left the stack unbalanced");
}
#endif

}  // namespace
