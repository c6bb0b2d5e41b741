// SipHash-1-3 against published reference values.
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "oriel/siphash.h"

namespace {

// The reference key 00 01 .. 0f, as two little-endian words.
constexpr uint64_t kRefK0 = 0x0706050403020100ULL;
constexpr uint64_t kRefK1 = 0x0f0e0d0c0b0a0908ULL;

// The bytes 00 01 .. (length-1), the reference messages.
std::vector<uint8_t> counting_bytes(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Published 64-bit SipHash-1-3 values, low 32 bits, for the reference key and messages of
// length 0 to 63 (the test vectors of a widely used kernel's hash-table variant, which is
// SipHash-1-3 truncated to 32 bits on 64-bit machines).
constexpr std::array<uint32_t, 64> kLow32ByLength = {
    0x050fc4dc, 0x7d57ca93, 0x4dc7d44d, 0xe7ddf7fb, 0x88d38328, 0x49533b67, 0xc59f22a7, 0x9bb11140,
    0x8d299a8e, 0x6c063de4, 0x92ff097f, 0xf94dc352, 0x57b4d9a2, 0x1229ffa7, 0xc0f95d34, 0x2a519956,
    0x7d908b66, 0x63dbd80c, 0xb473e63e, 0x8d297d1c, 0xa6cce040, 0x2b45f844, 0xa320872e, 0xdae6c123,
    0x67349c8c, 0x705b0979, 0xca9913a5, 0x4ade3b35, 0xef6cd00d, 0x4ab1e1f4, 0x43c5e663, 0x8c21d1bc,
    0x16a7b60d, 0x7a8ff9bf, 0x1f2a753e, 0xbf186b91, 0xada26206, 0xa3c33057, 0xae3a36a1, 0x7b108392,
    0x99e41531, 0x3f1ad944, 0xc8138825, 0xc28949a6, 0xfaf8876b, 0x9f042196, 0x68b1d623, 0x8b5114fd,
    0xdf074c46, 0x12cc86b3, 0x0a52098f, 0x9d292f9a, 0xa2f41f12, 0x43a71ed0, 0x73f0bce6, 0x70a7e980,
    0x243c6d75, 0xfdb71513, 0xa67d8a08, 0xb7e8f148, 0xf7a644ee, 0x0f1837f2, 0x4b6694e0, 0xb7bbb3a8,
};

TEST(SipHash13, SixtyFourBitMatchesPublishedValuesForEveryLengthUpTo63) {
  for (size_t length = 0; length < kLow32ByLength.size(); ++length) {
    const auto message = counting_bytes(length);
    EXPECT_EQ(static_cast<uint32_t>(oriel::siphash13_64(kRefK0, kRefK1, message)),
              kLow32ByLength[length])
        << "length " << length;
  }
}

TEST(SipHash13, SixtyFourBitWithZeroKey) {
  struct Case {
    std::string_view message;
    uint64_t expected;
  };
  const Case cases[] = {
      {"", 0xd1fba762150c532cULL},
      {"siphash", 0x8264ceeccb16bcbeULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oriel::siphash13_64(0, 0, bytes_of(c.message)), c.expected) << c.message;
  }
}

TEST(SipHash13, OneTwentyEightBitOfTheEmptyMessage) {
  // Published output bytes e7 7e bc b2 27 88 a5 be | fd 62 db 6a dd 30 30 01, read as two
  // little-endian words.
  const oriel::Hash128 hash = oriel::siphash13_128(kRefK0, kRefK1, std::span<const uint8_t>{});
  EXPECT_EQ(hash.h1, 0xbea58827b2bc7ee7ULL);
  EXPECT_EQ(hash.h2, 0x013030dd6adb62fdULL);
}

TEST(SipHash13, TextOverloadHashesTheSameBytes) {
  const std::string_view text = "/index.html";
  const auto a = oriel::siphash13_128(1, 2, text);
  const auto b = oriel::siphash13_128(1, 2, bytes_of(text));
  EXPECT_EQ(a.h1, b.h1);
  EXPECT_EQ(a.h2, b.h2);
}

}  // namespace
