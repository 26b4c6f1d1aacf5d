/*
 * Tests a formatter for numbered placeholders with optional width and number format, such as {0,8}
 * or {0:F2}. A table covers the accepted forms and a second test the malformed ones, which must
 * throw.
 */
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "framework/composite_format.hpp"

using namespace framework;

TEST(CompositeFormat, PlaceholdersAlignmentFormatsAndBraces) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
    } cases[] = {
        {"{0} and {1}", {std::string("a"), int64_t{2}}, "a and 2"},
        {"[{0,8}]", {std::string("ab")}, "[      ab]"},
        {"[{0,-4}]", {int64_t{7}}, "[7   ]"},
        {"{0:F2}", {3.14159}, "3.14"},
        {"{0:D3}", {int64_t{7}}, "007"},
        {"{0:N0}", {1234567.0}, "1,234,567"},
        {"{{{0}}}", {std::string("x")}, "{x}"},
        {"{0}", {1.5}, "1.5"},
        {"{0}", {1e21}, "1E+21"},  // exponents as the general format writes them
        {"{0}", {1.5e-7}, "1.5E-07"},
        {"{0:G3}", {12345.0}, "1.23E+04"},
        {"{0:g3}", {12345.0}, "1.23e+04"},
        {"{0}", {true}, "True"},
        {"{0}|{0}", {std::monostate{}}, "|"},
    };
    // A positive width pads on the left and a negative one on the right. Doubled braces print one
    // brace, so {{{0}}} with x gives {x}, and an empty argument prints as nothing.
    for (auto& c : cases) EXPECT_EQ(CompositeFormat(c.format, c.args), c.expected) << c.format;
}

TEST(CompositeFormat, TooFewArgumentsOrMalformedFormatRaise) {
    // Indexes start at 0, so {1} needs two arguments.
    EXPECT_THROW(CompositeFormat("{1}", {int64_t{1}}), engine::FormatException);
    EXPECT_THROW(CompositeFormat("{0", {int64_t{1}}), engine::FormatException);
    EXPECT_THROW(CompositeFormat("}", {int64_t{1}}), engine::FormatException);
    EXPECT_THROW(CompositeFormat("{x}", {int64_t{1}}), engine::FormatException);
}
