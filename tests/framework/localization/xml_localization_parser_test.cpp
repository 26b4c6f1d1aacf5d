/*
 * Feeds XML text to ParseLocalizationDocument and checks the table it returns or the error it
 * throws. One sample document with all the kinds of entry serves the tests of reading, of turning
 * values back into text and of typed access with defaults. A table of faulty documents covers the
 * errors, each of which must begin with the file name passed in and then tell the place or the
 * reason. The file name is used only for messages; nothing is read from disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.hpp"
#include "framework/localization/xml_localization_parser.hpp"

using framework::LocalizationKind;
using framework::LocalizationTable;
using framework::ParseLocalizationDocument;

namespace {

const char* const kFile = "/pkg/Resources/LuaLocalizations/default/ui.xml";

// Sixteen entries in all; tests below rely on this count and on the exact values. Groups are not
// entries themselves, they only prefix the keys inside them, so the innermost int is stored as
// ui.menu.items.
const char* const kAllKinds = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- every kind of entry -->
<resources>
  <string name="greeting">Hello, &lt;b&gt;world&lt;/b&gt; &amp; co</string>
  <string name="space"> </string>
  <string name="empty"></string>
  <string name="cdata"><![CDATA[a <tag> & "quotes"]]></string>
  <string name="multi">line one
line two</string>
  <string name="chinese">你好</string>
  <int name="max"> 3 </int>
  <int name="negative">-9000000000</int>
  <float name="speed">1.5</float>
  <bool name="on">true</bool>
  <bool name="off">false</bool>
  <color name="tint">#FF8000C0</color>
  <color name="opaque">#336699</color>
  <vector2 name="offset">1.5, -2</vector2>
  <group name="ui">
    <string name="title">Title</string>
    <group name="menu"><int name="items">4</int></group>
  </group>
</resources>)";

}  // namespace

TEST(XmlLocalizationParser, ReadsEveryKindAndNestedGroups) {
    LocalizationTable t = ParseLocalizationDocument(kAllKinds, kFile);
    EXPECT_EQ(t.GetString("greeting"), "Hello, <b>world</b> & co");
    // The fallback "x" tells an entry that is present but blank or empty from an absent one.
    // Whitespace in a string is kept, while the int " 3 " below is trimmed before it is parsed.
    EXPECT_EQ(t.GetString("space", "x"), " ");
    EXPECT_EQ(t.GetString("empty", "x"), "");
    EXPECT_EQ(t.GetString("cdata"), "a <tag> & \"quotes\"");
    EXPECT_EQ(t.GetString("multi"), "line one\nline two");
    EXPECT_EQ(t.GetString("chinese"), "你好");
    EXPECT_EQ(t.GetInt("max"), 3);
    // This value does not fit in 32 bits, so ints must be stored and returned with a wider type.
    EXPECT_EQ(t.GetInt("negative"), -9000000000LL);
    EXPECT_DOUBLE_EQ(t.GetFloat("speed"), 1.5);
    EXPECT_TRUE(t.GetBool("on"));
    EXPECT_FALSE(t.GetBool("off", true));
    // The digits run red, green, blue, alpha: FF is 255, 80 is 128, 00 is 0 and C0 is 192, each
    // divided by 255. With six digits the alpha is taken as full.
    EXPECT_EQ(t.GetColor("tint"), engine::Color(1.0f, 128 / 255.0f, 0.0f, 192 / 255.0f));
    EXPECT_EQ(t.GetColor("opaque").a, 1.0f);
    EXPECT_EQ(t.GetVector2("offset"), engine::Vector2(1.5f, -2.0f));
    EXPECT_EQ(t.GetString("ui.title"), "Title");
    EXPECT_EQ(t.GetInt("ui.menu.items"), 4);
    // A nested entry is reachable only by its full dotted key, and a group name alone is no key.
    EXPECT_FALSE(t.Contains("title"));
    EXPECT_FALSE(t.Contains("ui"));
    EXPECT_EQ(t.Count(), 16u);
}

// The text is rebuilt in one normal form, not copied from the document: " 3 " comes back as "3",
// "#336699" gains its alpha as "#336699FF", and "1.5, -2" loses the space. GetString accepts any
// kind and gives this same text.
TEST(XmlLocalizationParser, TypedValuesReadBackAsTheirDocumentText) {
    LocalizationTable t = ParseLocalizationDocument(kAllKinds, kFile);
    const std::pair<const char*, const char*> cases[] = {
        {"max", "3"},          {"speed", "1.5"},         {"on", "true"},
        {"tint", "#FF8000C0"}, {"opaque", "#336699FF"},  {"offset", "1.5,-2"},
    };
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(t.Get(key), text) << key;
        EXPECT_EQ(t.GetString(key), text) << key;
    }
    EXPECT_EQ(t.Get("absent"), std::nullopt);
}

// An absent key and a key of another kind are treated differently: the first quietly gives the
// caller's default, the second throws, so a wrong type in a document is not hidden by a fallback.
TEST(XmlLocalizationParser, TypedReadsGiveDefaultsForAbsentKeysAndRefuseOtherKinds) {
    LocalizationTable t = ParseLocalizationDocument(kAllKinds, kFile);
    EXPECT_EQ(t.GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(t.GetInt("absent", 7), 7);
    EXPECT_DOUBLE_EQ(t.GetFloat("absent", 2.5), 2.5);
    EXPECT_TRUE(t.GetBool("absent", true));
    EXPECT_EQ(t.GetColor("absent", engine::Color::red()), engine::Color::red());
    // Widening works in this direction only; reading the float "speed" as an int is refused
    // further down.
    EXPECT_DOUBLE_EQ(t.GetFloat("max"), 3.0);  // an int widens to a float

    try {
        t.GetInt("greeting");
        ADD_FAILURE() << "a string read as an int";
    } catch (const engine::InvalidCastException& e) {
        EXPECT_STREQ(e.what(), "The localization entry \"greeting\" is a string, not an int.");
    }
    EXPECT_THROW(t.GetBool("max"), engine::InvalidCastException);
    EXPECT_THROW(t.GetInt("speed"), engine::InvalidCastException);
    EXPECT_THROW(t.GetVector2("tint"), engine::InvalidCastException);
}

namespace {
// Builds depth groups inside one another, all named g and with no entries. The root tag takes 11
// characters and each opening group tag 16, which fixes the columns that the nesting case expects.
std::string Groups(int depth) {
    std::string xml = "<resources>";
    for (int i = 0; i < depth; ++i) xml += "<group name=\"g\">";
    for (int i = 0; i < depth; ++i) xml += "</group>";
    return xml + "</resources>";
}
}  // namespace

TEST(XmlLocalizationParser, FaultsNameTheFileThePlaceAndTheReason) {
    struct Case {
        const char* what;
        std::string xml;
        std::string expected;  // a part of the message after the file name
    };
    const Case cases[] = {
        {"mismatched tags", "<resources>\n<string name=\"a\">x</strin>\n</resources>",
         "malformed XML at offset 32 (line 2, column 21): Start-end tags mismatch"},
        {"empty document", "", "malformed XML at offset 0 (line 1, column 1): No document element found"},
        {"wrong root", "<strings><string name=\"a\">x</string></strings>",
         "the root element must be <resources>, not <strings>"},
        {"unknown kind", "<resources>\n\n<double name=\"d\">1</double></resources>",
         "(line 3, column 2): unknown element <double>"},
        {"no name", "<resources><string>x</string></resources>", "<string> has no name"},
        {"unnamed group", "<resources><group><string name=\"a\">x</string></group></resources>",
         "<group> has no name"},
        {"duplicate key", "<resources><string name=\"a\">x</string><int name=\"a\">1</int></resources>",
         "duplicate key \"a\""},
        {"group key clashes with a dotted name",
         "<resources><string name=\"ui.title\">x</string>"
         "<group name=\"ui\"><string name=\"title\">y</string></group></resources>",
         "duplicate key \"ui.title\""},
        {"bad int", "<resources><int name=\"n\">3x</int></resources>", "\"3x\" is not a valid int for \"n\""},
        {"int overflow", "<resources><int name=\"n\">99999999999999999999</int></resources>", "is not a valid int"},
        {"empty int", "<resources><int name=\"n\"> </int></resources>", "\"\" is not a valid int for \"n\""},
        {"bad float", "<resources><float name=\"f\">inf</float></resources>", "\"inf\" is not a valid float"},
        {"bad bool", "<resources><bool name=\"b\">yes</bool></resources>", "\"yes\" is not a valid bool"},
        {"short color", "<resources><color name=\"c\">#FFF</color></resources>", "\"#FFF\" is not a valid color"},
        {"bad color digit", "<resources><color name=\"c\">#GG0000</color></resources>", "not a valid color"},
        {"one coordinate", "<resources><vector2 name=\"v\">1.5</vector2></resources>", "not a valid vector2"},
        {"markup inside a string", "<resources><string name=\"s\">Hi <b>there</b></string></resources>",
         "<string name=\"s\"> holds an element <b>"},
        {"stray text", "<resources>oops<string name=\"a\">x</string></resources>", "text outside an entry"},
        {"groups nested 130,000 deep", Groups(130000), "(line 1, column 4109): groups are nested deeper than 256 levels"},
    };
    // An exception of another type is not caught and ends the whole test, while a document that is
    // wrongly accepted is reported by its label and the loop goes on.
    for (const auto& c : cases) {
        try {
            ParseLocalizationDocument(c.xml, kFile);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const engine::FormatException& e) {
            std::string msg = e.what();
            EXPECT_TRUE(msg.starts_with(kFile)) << c.what << ": " << msg;
            EXPECT_NE(msg.find(c.expected), std::string::npos) << c.what << ": " << msg;
        }
    }
}
