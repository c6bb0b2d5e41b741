// Reading the port check's listing: lines, fields, process ids, and which lines count.
#include "lib/os/netstat_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvaren::os {
namespace {

TEST(ListingLines, SplitsAtLineFeedsDropsCarriageReturnsAndKeepsANonEmptyTail) {
  EXPECT_EQ(listing_lines("a\r\nb\n\nc"), (std::vector<std::u32string>{U"a", U"b", U"", U"c"}));
  EXPECT_EQ(listing_lines("a\n"), std::vector<std::u32string>{U"a"});
  EXPECT_EQ(listing_lines(""), std::vector<std::u32string>{});
  EXPECT_EQ(listing_lines("x\r\r\n"), std::vector<std::u32string>{U"x\r"});
  EXPECT_EQ(listing_lines("tail\r"), std::vector<std::u32string>{U"tail\r"});
}

TEST(ListingLines, ReplacesInvalidUtf8) {
  EXPECT_EQ(listing_lines("caf\xc3\xa9 \xff\xfe x\xe2\x82"),
            std::vector<std::u32string>{U"caf\u00e9 \uFFFD\uFFFD x\uFFFD"});
  EXPECT_EQ(listing_lines("\xed\xa0\x80"),  // an encoded surrogate
            std::vector<std::u32string>{U"\uFFFD\uFFFD\uFFFD"});
}

TEST(WhitespaceFields, SplitAtRunsOfUnicodeWhiteSpace) {
  EXPECT_EQ(whitespace_fields(U"  TCP \t 127.0.0.1:3456\u3000\u00a0x\u2029y\u0085z  "),
            (std::vector<std::u32string>{U"TCP", U"127.0.0.1:3456", U"x", U"y", U"z"}));
  EXPECT_EQ(whitespace_fields(U" \t\v\f\r "), std::vector<std::u32string>{});
  // Not white space: zero-width space, replacement character.
  EXPECT_EQ(whitespace_fields(U"a\u200bb\uFFFDc"), std::vector<std::u32string>{U"a\u200bb\uFFFDc"});
}

struct PidCase {
  std::u32string field;
  std::optional<uint32_t> pid;
};

class ProcessIdField : public ::testing::TestWithParam<PidCase> {};

TEST_P(ProcessIdField, ParsesAsUnsigned32BitDecimalWithOptionalPlus) {
  EXPECT_EQ(parse_process_id(GetParam().field), GetParam().pid);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ProcessIdField,
    ::testing::Values(PidCase{U"0", 0}, PidCase{U"4", 4}, PidCase{U"5", 5}, PidCase{U"+0123", 123},
                      PidCase{U"0004", 4}, PidCase{U"4294967295", 4294967295u},
                      PidCase{U"4294967296", std::nullopt},
                      PidCase{U"99999999999999999999", std::nullopt}, PidCase{U"-5", std::nullopt},
                      PidCase{U"12ab", std::nullopt}, PidCase{U"+", std::nullopt},
                      PidCase{U"++5", std::nullopt}, PidCase{U"", std::nullopt},
                      PidCase{U"\uFF15", std::nullopt}, PidCase{U"5+", std::nullopt}));

TEST(LeftoverPids, OnlyLinesWhoseLocalAddressIsTheLoopbackPort) {
  const std::string listing =
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       +0123\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       -5\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       12ab\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       4294967296\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50000        ESTABLISHED     4\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50001        TIME_WAIT       0\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50002        ESTABLISHED     5\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       777\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50003        ESTABLISHED     777\r\n"
      "  TCP    127.0.0.1:50003        127.0.0.1:3456         ESTABLISHED     888\r\n"
      "  TCP    127.0.0.1:34567        0.0.0.0:0              LISTENING       999\r\n"
      "  TCP    0.0.0.0:3456           0.0.0.0:0              LISTENING       1000\r\n"
      "  TCP    127.0.0.1:3456\r\n"
      "  UDP    127.0.0.1:3456         *:*                                    4242\r\n"
      "\r\n"
      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       31337";
  EXPECT_EQ(leftover_pids(listing, 3456), (std::vector<uint32_t>{123, 5, 777, 777, 4242, 31337}));
  EXPECT_EQ(leftover_pids(listing, 34567), std::vector<uint32_t>{999});
  EXPECT_EQ(leftover_pids("", 3456), std::vector<uint32_t>{});
}

}  // namespace
}  // namespace solvaren::os
