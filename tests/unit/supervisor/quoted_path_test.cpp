// The quoted form in which the log writes paths.
#include <gtest/gtest.h>

#include <string>

#include "lib/quoted_path.h"
#include "lib/unicode_tables.h"

namespace solvaren {
namespace {

// `name` becomes the test name through the naming lambda, `bytes` is the input and `quoted` is the
// exact expected output.
struct QuoteCase {
  const char* name;
  std::string bytes;
  std::string quoted;
};

class QuoteBytesTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteBytesTest, Quotes) {
  EXPECT_EQ(quote_bytes(GetParam().bytes), GetParam().quoted);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Paths, QuoteBytesTest,
    ::testing::Values(QuoteCase{"PlainAscii", "/opt/solvaren", "\"/opt/solvaren\""},
                      QuoteCase{"PrintableNonAsciiUnchanged", "/home/Ä/Straße/日本",
                                "\"/home/Ä/Straße/日本\""},
                      QuoteCase{"EmojiUnchanged", "/tmp/😀", "\"/tmp/😀\""},
                      QuoteCase{"SpaceUnchanged", "/a b", "\"/a b\""},
                      QuoteCase{"BackslashesDoubled", "C:\\Apps\\X", "\"C:\\\\Apps\\\\X\""},
                      QuoteCase{"DoubleQuoteEscaped", "/a\"b", "\"/a\\\"b\""},
                      QuoteCase{"SingleQuoteUnchanged", "/a'b", "\"/a'b\""},
                      QuoteCase{"Tab", "/a\tb", "\"/a\\tb\""},
                      QuoteCase{"CarriageReturnAndLineFeed", "/a\r\nb", "\"/a\\r\\nb\""},
                      QuoteCase{"Nul", "/a\0b"s, "\"/a\\0b\""},
                      QuoteCase{"OtherControlCharacter",
                                "/a\x1b"
                                "b",
                                "\"/a\\u{1b}b\""},
                      QuoteCase{"Delete", "/a\x7f", "\"/a\\u{7f}\""},
                      QuoteCase{"C1Control", "/a\u0085", "\"/a\\u{85}\""},
                      QuoteCase{"NoBreakSpace", "/a\u00a0b", "\"/a\\u{a0}b\""},
                      QuoteCase{"ZeroWidthSpaceIsFormat", "/a\u200bb", "\"/a\\u{200b}b\""},
                      QuoteCase{"LineSeparator", "/a\u2028", "\"/a\\u{2028}\""},
                      QuoteCase{"PrivateUse", "/a\ue000", "\"/a\\u{e000}\""},
                      QuoteCase{"Unassigned", "/a\xcd\xb8", "\"/a\\u{378}\""},
                      QuoteCase{"CombiningMarkIsGraphemeExtend", "/e\u0301", "\"/e\\u{301}\""},
                      QuoteCase{"ZeroWidthJoinerIsGraphemeExtend", "/a\u200d", "\"/a\\u{200d}\""},
                      QuoteCase{"PrecomposedLetterUnchanged", "/\u00e9", "\"/\u00e9\""},
                      QuoteCase{"InvalidByte",
                                "/a\xff"
                                "b",
                                "\"/a\\xffb\""},
                      QuoteCase{"Latin1Byte", "/caf\xe9", "\"/caf\\xe9\""},
                      QuoteCase{"TruncatedSequence", "/\xe2\x82", "\"/\\xe2\\x82\""},
                      QuoteCase{"TruncatedSequenceBeforeAscii",
                                "/\xe2\x82"
                                "A",
                                "\"/\\xe2\\x82A\""},
                      QuoteCase{"OverlongForm", "/\xc0\x80", "\"/\\xc0\\x80\""},
                      QuoteCase{"EncodedSurrogate", "/\xed\xa0\x80", "\"/\\xed\\xa0\\x80\""},
                      QuoteCase{"AboveUnicode", "/\xf4\x90\x80\x80", "\"/\\xf4\\x90\\x80\\x80\""},
                      QuoteCase{"Empty", "", "\"\""}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

// quote_path takes the path's own bytes: the printable Ä stays as it is, and the tab is escaped as
// in quote_bytes.
TEST(QuotePathTest, UsesThePathsOwnBytes) {
  EXPECT_EQ(quote_path(std::filesystem::path("/srv/Ä\tx")), "\"/srv/Ä\\tx\"");
}

TEST(QuoteUtf16Test, PairsAndUnpairedSurrogates) {
  EXPECT_EQ(quote_utf16(u"C:\\Apps\\\u00c4"), "\"C:\\\\Apps\\\\\u00c4\"");
  EXPECT_EQ(quote_utf16(u"\U0001F600"), "\"\U0001F600\"");
  EXPECT_EQ(quote_utf16(std::u16string{u'a', char16_t{0xD800}, u'b'}), "\"a\\u{d800}b\"");
  EXPECT_EQ(quote_utf16(std::u16string{char16_t{0xDC00}}), "\"\\u{dc00}\"");
  EXPECT_EQ(quote_utf16(u"\t"), "\"\\t\"");
}

// Plain space counts as printable while U+3000 does not; this matches the quote cases where U+00A0
// is escaped but ' ' is kept.
TEST(UnicodeTablesTest, SpotChecks) {
  EXPECT_TRUE(unicode::is_printable(U' '));
  EXPECT_TRUE(unicode::is_printable(U'~'));
  EXPECT_TRUE(unicode::is_printable(U'\u00c4'));
  EXPECT_TRUE(unicode::is_printable(U'\u4e00'));  // inside a First/Last block
  EXPECT_TRUE(unicode::is_printable(U'\U00020000'));
  EXPECT_FALSE(unicode::is_printable(U'\u3000'));      // ideographic space (Zs)
  EXPECT_FALSE(unicode::is_printable(U'\U000F0000'));  // private use plane
  EXPECT_FALSE(unicode::is_printable(U'\U0010FFFF'));
  EXPECT_TRUE(unicode::is_grapheme_extend(U'\u0300'));
  EXPECT_TRUE(unicode::is_grapheme_extend(U'\uFE0F'));
  EXPECT_TRUE(unicode::is_grapheme_extend(U'\U000E0100'));
  EXPECT_FALSE(unicode::is_grapheme_extend(U'a'));
}

}  // namespace
}  // namespace solvaren
