// Reading the port check's listing: lines, fields, process ids, and which lines count.
#include "lib/os/netstat_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvaren::os {
namespace {

TEST(ListingLines, SplitsAtLineFeedsDropsCarriageReturnsAndKeepsANonEmptyTail) {
  // A CR is dropped only directly before an LF. The empty line between the two LFs is kept, and
  // the text after the last LF becomes a line of its own.
  EXPECT_EQ(listing_lines("a\r\nb\n\nc"), (std::vector<std::u32string>{U"a", U"b", U"", U"c"}));
  // A final LF adds no empty line after it.
  EXPECT_EQ(listing_lines("a\n"), std::vector<std::u32string>{U"a"});
  EXPECT_EQ(listing_lines(""), std::vector<std::u32string>{});
  // Only the CR right before the LF goes, so one CR of "\r\r\n" stays in the line.
  EXPECT_EQ(listing_lines("x\r\r\n"), std::vector<std::u32string>{U"x\r"});
  // A final CR with no LF after it stays in the line.
  EXPECT_EQ(listing_lines("tail\r"), std::vector<std::u32string>{U"tail\r"});
}

TEST(ListingLines, ReplacesInvalidUtf8) {
  // é decodes normally, each of \xff and \xfe becomes one U+FFFD, and the truncated sequence
  // \xe2\x82 at the end becomes a single U+FFFD.
  EXPECT_EQ(listing_lines("caf\xc3\xa9 \xff\xfe x\xe2\x82"),
            std::vector<std::u32string>{U"caf\u00e9 \uFFFD\uFFFD x\uFFFD"});
  // An encoded surrogate is rejected byte by byte, giving three replacement characters instead of
  // one.
  EXPECT_EQ(listing_lines("\xed\xa0\x80"),  // an encoded surrogate
            std::vector<std::u32string>{U"\uFFFD\uFFFD\uFFFD"});
}

TEST(WhitespaceFields, SplitAtRunsOfUnicodeWhiteSpace) {
  // Ideographic space, no-break space, paragraph separator and NEL all separate fields. White
  // space at the start and end yields no empty fields.
  EXPECT_EQ(whitespace_fields(U"  TCP \t 127.0.0.1:3456\u3000\u00a0x\u2029y\u0085z  "),
            (std::vector<std::u32string>{U"TCP", U"127.0.0.1:3456", U"x", U"y", U"z"}));
  // A string of only white space yields no fields at all.
  EXPECT_EQ(whitespace_fields(U" \t\v\f\r "), std::vector<std::u32string>{});
  // Not white space: zero-width space, replacement character.
  EXPECT_EQ(whitespace_fields(U"a\u200bb\uFFFDc"), std::vector<std::u32string>{U"a\u200bb\uFFFDc"});
}

// One parse case: the field as text and the expected id, or nullopt when it must be rejected.
struct PidCase {
  std::u32string field;
  std::optional<uint32_t> pid;
};

class ProcessIdField : public ::testing::TestWithParam<PidCase> {};

TEST_P(ProcessIdField, ParsesAsUnsigned32BitDecimalWithOptionalPlus) {
  EXPECT_EQ(parse_process_id(GetParam().field), GetParam().pid);
}

// Leading zeros and one leading plus are accepted. 4294967295 is the largest value that parses,
// and one more is rejected. A minus sign, a trailing or doubled plus, letters, an empty field and
// a fullwidth digit are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Fields, ProcessIdField,
    ::testing::Values(PidCase{U"0", 0}, PidCase{U"4", 4}, PidCase{U"5", 5}, PidCase{U"+0123", 123},
                      PidCase{U"0004", 4}, PidCase{U"4294967295", 4294967295u},
                      PidCase{U"4294967296", std::nullopt},
                      PidCase{U"99999999999999999999", std::nullopt}, PidCase{U"-5", std::nullopt},
                      PidCase{U"12ab", std::nullopt}, PidCase{U"+", std::nullopt},
                      PidCase{U"++5", std::nullopt}, PidCase{U"", std::nullopt},
                      PidCase{U"\uFF15", std::nullopt}, PidCase{U"5+", std::nullopt}));

struct ListingCase {
  const char* name;
  std::string line;
  std::vector<uint32_t> pids;  // what leftover_pids gives for port 3456
};

class LeftoverPidLine : public ::testing::TestWithParam<ListingCase> {};

TEST_P(LeftoverPidLine, CountsTcpLinesWhoseLocalAddressTakesTheServersPort) {
  // The line is passed as the whole listing, so each case checks the single-line result.
  EXPECT_EQ(leftover_pids(GetParam().line, 3456), GetParam().pids) << GetParam().line;
}

// A line counts when its protocol is TCP in any case and its local address carries the port at
// loopback or the any-address. That address may be IPv4, IPv6 or IPv4-mapped, with hex in either
// case, and the connection state does not matter. Lines where the port is the foreign one, UDP
// lines, other addresses, ids 4 and 0, and lines without an id give nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, LeftoverPidLine,
    ::testing::Values(
        ListingCase{
            "Loopback", "  TCP    127.0.0.1:3456    0.0.0.0:0    LISTENING    1000", {1000}},
        ListingCase{"AnyIpv4", "  TCP    0.0.0.0:3456      0.0.0.0:0    LISTENING    1001", {1001}},
        ListingCase{"LoopbackIpv6", "  TCP    [::1]:3456    [::]:0    LISTENING    1002", {1002}},
        ListingCase{"AnyIpv6", "  TCP    [::]:3456    [::]:0    LISTENING    1003", {1003}},
        ListingCase{"MappedLoopback",
                    "  TCP    [::ffff:127.0.0.1]:3456    [::]:0    LISTENING    1004",
                    {1004}},
        ListingCase{"MappedLoopbackUpperCase",
                    "  TCP    [::FFFF:127.0.0.1]:3456    [::]:0    LISTENING    1005",
                    {1005}},
        ListingCase{
            "LowerCaseProtocol", "  tcp    127.0.0.1:3456    0.0.0.0:0    LISTENING  1006", {1006}},
        ListingCase{"AcceptedConnection",
                    "  TCP    [::1]:3456    [::1]:50000    ESTABLISHED    1007",
                    {1007}},
        ListingCase{"ClientOfThePort",
                    "  TCP    127.0.0.1:50003    127.0.0.1:3456    ESTABLISHED  888",
                    {}},
        ListingCase{
            "ClientOfThePortIpv6", "  TCP    [::1]:50004    [::1]:3456    ESTABLISHED    889", {}},
        ListingCase{"OtherPort", "  TCP    127.0.0.1:34567    0.0.0.0:0    LISTENING    999", {}},
        ListingCase{"OtherPortIpv6", "  TCP    [::1]:34567    [::]:0    LISTENING    998", {}},
        ListingCase{
            "OtherLoopbackAddress", "  TCP    127.0.0.2:3456    0.0.0.0:0    LISTENING  997", {}},
        ListingCase{
            "OtherHostAddress", "  TCP    10.0.0.5:3456    0.0.0.0:0    LISTENING    996", {}},
        ListingCase{
            "OtherIpv6Address", "  TCP    [fe80::1%4]:3456    [::]:0    LISTENING    995", {}},
        ListingCase{"Udp", "  UDP    127.0.0.1:3456    *:*                   994", {}},
        ListingCase{"UdpIpv6", "  UDP    [::1]:3456    *:*                   993", {}},
        ListingCase{"SystemIdFour", "  TCP    0.0.0.0:3456    0.0.0.0:0    LISTENING    4", {}},
        ListingCase{"SystemIdZero", "  TCP    [::]:3456    [::]:0    LISTENING    0", {}},
        ListingCase{"SignedPlus", "  TCP    [::1]:3456    [::]:0    LISTENING    +0123", {123}},
        ListingCase{"NoProcessId", "  TCP    127.0.0.1:3456", {}}, ListingCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

TEST(LeftoverPids, EachProcessOnceInTheOrderOfItsFirstLine) {
  // Header and empty lines give nothing. 777 appears on three counted lines and 31337 on two. The
  // result keeps the order of first appearance: 777, 31337, 123.
  const std::string listing =
      "\r\n"
      "Active Connections\r\n"
      "\r\n"
      "  Proto  Local Address          Foreign Address        State           PID\r\n"
      "  TCP    0.0.0.0:3456           0.0.0.0:0              LISTENING       777\r\n"
      "  TCP    127.0.0.1:3456         127.0.0.1:50003        ESTABLISHED     777\r\n"
      "  TCP    127.0.0.1:50003        127.0.0.1:3456         ESTABLISHED     888\r\n"
      "  TCP    [::]:3456              [::]:0                 LISTENING       31337\r\n"
      "  TCP    [::1]:3456             [::1]:50004            ESTABLISHED     777\r\n"
      "  TCP    [::]:3456              [::]:0                 LISTENING       31337\r\n"
      "  TCP    127.0.0.1:34567        0.0.0.0:0              LISTENING       999\r\n"
      "  TCP    [::1]:3456             [::]:0                 LISTENING       123";
  EXPECT_EQ(leftover_pids(listing, 3456), (std::vector<uint32_t>{777, 31337, 123}));
  // The port must match whole: at 3456 the :34567 line is skipped, and at 34567 only that line
  // counts.
  EXPECT_EQ(leftover_pids(listing, 34567), std::vector<uint32_t>{999});
}

TEST(PortCheckPipeline, FindstrKeepsEveryLineThatNamesThePort) {
  // findstr also passes lines with :34567 or with a foreign :3456, so leftover_pids does the exact
  // filtering afterwards.
  EXPECT_EQ(port_check_pipeline(3456), "netstat -ano | findstr :3456");
}

}  // namespace
}  // namespace solvaren::os
