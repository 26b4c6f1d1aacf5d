/*
 * Feeds byte chunks to a line decoder and checks that it yields the text between line feeds,
 * however the chunks are cut. A helper passes each read to one decoder, gathers the messages from
 * a fresh batch per read, and finally asks for the text still waiting for its line feed. The cases
 * cover split characters, invalid UTF-8, clearing, and the limit on line length. The decoder keeps
 * state between reads, so their order matters.
 */
#include "network/line_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Script::Network::LineDecoder;
using Script::Network::MessageBatch;

namespace {

constexpr size_t kBig = 1 << 20;
// These three bytes are the UTF-8 form of U+FFFD, the replacement character that stands for
// invalid input.
const std::string kFffd = "\xEF\xBF\xBD";

struct Fed {
    std::vector<std::string> messages;
    std::string carried;
    bool fits = true;
};

// Reading stops at the first refused chunk, so fits describes the last read made, and messages
// completed before the refusal are still collected. An empty list of reads leaves fits true.
Fed FeedAll(const std::vector<std::string>& reads, size_t bound = kBig) {
    LineDecoder decoder(bound);
    Fed fed;
    for (const auto& r : reads) {
        MessageBatch batch;
        fed.fits = decoder.Feed(r.data(), r.size(), batch);
        for (auto& m : batch.ToStrings()) fed.messages.push_back(m);
        if (!fed.fits) break;
    }
    fed.carried = decoder.Carried();
    return fed;
}

struct FramingCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> messages;
    std::string carried;
};

class LineDecoderFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(LineDecoderFraming, DeliversCompleteMessagesAndCarriesTheRest) {
    const auto& c = GetParam();
    auto fed = FeedAll(c.reads);
    EXPECT_TRUE(fed.fits);
    EXPECT_EQ(fed.messages, c.messages);
    EXPECT_EQ(fed.carried, c.carried);
}

// The number of replacements depends on how far a sequence was valid. E4 B8 is a correct start cut
// short, so it becomes one replacement; ED cannot be followed by A0, so ED A0 80 becomes three. A
// partial character at the end of a read is not part of the carried text, since it may still be
// completed. The NUL case gives explicit lengths because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineDecoderFraming,
    ::testing::Values(
        FramingCase{"TwoMessagesInOneRead", {"one\ntwo\n"}, {"one", "two"}, ""},
        FramingCase{"OneMessageOverSeveralReads", {"he", "ll", "o\nwor"}, {"hello"}, "wor"},
        FramingCase{"ReadEndingOnLineFeedCarriesNothing", {"abc\n", "def\n"}, {"abc", "def"}, ""},
        FramingCase{"TwoLineFeedsGiveAnEmptyMessage", {"a\n\nb\n"}, {"a", "", "b"}, ""},
        FramingCase{"LineFeedAloneInItsOwnRead", {"a", "\n", "\n"}, {"a", ""}, ""},
        FramingCase{"CrLfKeepsTheCarriageReturn", {"x\r\ny\r\n"}, {"x\r", "y\r"}, ""},
        FramingCase{"TwoByteCharacterSplit", {"\xC3", "\xA9\n"}, {"\xC3\xA9"}, ""},
        FramingCase{"FourByteCharacterSplitThreeWays", {"\xF0\x9F", "\x98", "\x80!\n"}, {"\xF0\x9F\x98\x80!"}, ""},
        FramingCase{"PartialCharacterIsNotCarriedText", {"ok\n\xE4\xB8"}, {"ok"}, ""},
        FramingCase{"StrayContinuationByte", {"a\x80z\n"}, {"a" + kFffd + "z"}, ""},
        FramingCase{"OverlongAndC0C1Bytes", {"\xC0\xAF\xC1\n"}, {kFffd + kFffd + kFffd}, ""},
        FramingCase{"EncodedSurrogateIsOneReplacementPerByte", {"\xED\xA0\x80\n"}, {kFffd + kFffd + kFffd}, ""},
        FramingCase{"PastU10FFFF", {"\xF4\x90\x80\x80\n"}, {kFffd + kFffd + kFffd + kFffd}, ""},
        FramingCase{"F5AndFF", {"\xF5\xFF\n"}, {kFffd + kFffd}, ""},
        FramingCase{"TruncatedSequenceEndsAtItsLineFeed", {"\xE4\xB8\nnext\n"}, {kFffd, "next"}, ""},
        FramingCase{"TruncatedSequenceFollowedByAscii", {"\xF0\x9F", "A\n"}, {kFffd + "A"}, ""},
        FramingCase{"NulBytesAreText", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Wherever a read boundary falls, the messages are the same as for one read.
TEST(LineDecoder, EverySplitPointGivesTheSameMessages) {
    const std::string stream = "h\xC3\xA9llo \xE2\x82\xAC\n\xF0\x9F\x98\x80\r\n\n\xC3(\xED\xA0\x80z\nrest\xE2\x82";
    auto whole = FeedAll({stream});
    // Four line feeds give four messages, one of them empty. Checking the count first keeps the
    // comparisons below from passing on two equally empty results.
    ASSERT_EQ(whole.messages.size(), 4u);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // The second cut starts at the first, so the middle read may be empty, as may the first
        // and last. Empty reads must change nothing.
        for (size_t cut2 = cut; cut2 <= stream.size(); cut2 += 3) {
            auto split = FeedAll({stream.substr(0, cut), stream.substr(cut, cut2 - cut), stream.substr(cut2)});
            ASSERT_EQ(split.messages, whole.messages) << "cuts at " << cut << ", " << cut2;
            ASSERT_EQ(split.carried, whole.carried);
        }
    }
}

TEST(LineDecoder, ClearForgetsCarriedTextAndPartialCharacter) {
    LineDecoder decoder(kBig);
    MessageBatch out;
    decoder.Feed("old\xE2\x82", 5, out);
    decoder.Clear();
    // Without the Clear, this byte would complete E2 82 and the message would be "old" followed by
    // a euro sign.
    decoder.Feed("\xAC\n", 2, out);  // the continuation now stands alone
    EXPECT_EQ(out.ToStrings(), std::vector<std::string>{kFffd});
}

TEST(LineDecoder, CarriedTextPastTheBoundStopsButKeepsEarlierMessages) {
    auto fed = FeedAll({"ok\n" + std::string(11, 'x')}, 10);
    EXPECT_FALSE(fed.fits);
    EXPECT_EQ(fed.messages, std::vector<std::string>{"ok"});

    // Exactly ten bytes are still allowed with a bound of 10, and the line feed that ends them is
    // not counted. Eleven are refused.
    auto atBound = FeedAll({std::string(10, 'x'), "\n"}, 10);
    EXPECT_TRUE(atBound.fits);
    EXPECT_EQ(atBound.messages, std::vector<std::string>{std::string(10, 'x')});

    // A line past the bound is refused whether it arrives in one read or in
    // pieces.
    for (const auto& reads : {std::vector<std::string>{"ok\n" + std::string(11, 'x') + "\n"},
                              std::vector<std::string>{"ok\n" + std::string(6, 'x'), std::string(5, 'x') + "\n"}}) {
        auto longLine = FeedAll(reads, 10);
        EXPECT_FALSE(longLine.fits);
        EXPECT_EQ(longLine.messages, std::vector<std::string>{"ok"});
    }

    // The bound counts decoded bytes: each invalid byte becomes three.
    EXPECT_FALSE(FeedAll({"\xFF\xFF\xFF\xFF"}, 10).fits);
}

}  // namespace
