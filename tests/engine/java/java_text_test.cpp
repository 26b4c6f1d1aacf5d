// Text and class names as the bridge hands them to Java; no VM needed.
#include <gtest/gtest.h>

#include "engine/java/java_bridge.hpp"
#include "engine/java/java_string.hpp"

using namespace engine;

namespace {

struct Utf8Case {
    const char* name;
    // std::string and std::u16string carry their length, so a case can contain NUL.
    std::string utf8;
    std::u16string utf16;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, ConvertsAndReplacesEachBadSequenceOnce) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// A bad sequence gives one U+FFFD, however many bytes it spans: E2 82 before A becomes one, and
// the A survives. C0 AF gives two, since C0 can start no sequence and AF is a stray continuation.
// The literal "\x82" "A" is split because A would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(Utf8Case{"Ascii", "abc", u"abc"},
                      Utf8Case{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      Utf8Case{"TwoAndThreeBytes", "h\xC3\xA9\xE2\x82\xAC", u"h\u00E9\u20AC"},
                      Utf8Case{"OutsideBmpBecomesSurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"StrayContinuation", "a\x80z", u"a\uFFFDz"},
                      Utf8Case{"TruncatedThenAscii", "\xE2\x82" "A", u"\uFFFDA"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
                      Utf8Case{"TruncatedAtEnd", "ok\xF0\x9F", u"ok\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8Test, RoundTripsEveryPlaneAndReplacesLoneSurrogates) {
    // Covers NUL and sequences of one, two, three and four bytes; the last needs a surrogate pair
    // in between.
    std::string text = std::string("a\0", 2) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    // A high surrogate without its partner becomes EF BF BD, the UTF-8 form of U+FFFD, and the x
    // after it is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDE00))), "\xEF\xBF\xBD");
}

struct NameCase {
    // Kept apart from the name under test, since gtest does not allow dots or slashes in test
    // names.
    const char* label;
    std::string name;
    bool valid;
};

class ClassNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ClassNameTest, AcceptsOnlyDottedJavaIdentifiers) {
    EXPECT_EQ(JavaBridge::IsValidClassName(GetParam().name), GetParam().valid) << GetParam().name;
}

// Validity here is a matter of spelling, so no listed class needs to exist. 70000 characters
// exceed the 65535 bytes a Java class file can hold in one name. The split literal after \xBC
// keeps the following c from being read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, ClassNameTest,
    ::testing::Values(NameCase{"Dotted", "java.lang.String", true}, NameCase{"Nested", "a.b.Outer$Inner", true},
                      NameCase{"UnderscoreDollarDigit", "_x.$y9", true}, NameCase{"NoPackage", "Top", true},
                      // Java identifiers may use letters of any script.
                      NameCase{"NonAsciiLetters", "de.st\xC3\xBC" "ck.Klasse", true},
                      NameCase{"Empty", "", false}, NameCase{"Slashes", "java/lang/String", false},
                      NameCase{"ArrayDescriptor", "[I", false}, NameCase{"ObjectArray", "[Ljava.lang.String;", false},
                      NameCase{"LeadingDot", ".a", false}, NameCase{"TrailingDot", "a.", false},
                      NameCase{"EmptySegment", "a..b", false}, NameCase{"DigitFirst", "a.1b", false},
                      NameCase{"Space", "a b", false}, NameCase{"Nul", std::string("a\0b", 3), false},
                      NameCase{"BrokenUtf8", "a\xC3", false}, NameCase{"Dash", "a-b", false},
                      NameCase{"TooLong", std::string(70000, 'a'), false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
