#include <gtest/gtest.h>

#include <set>
#include <string>

#include "oriel/seeded_hash.h"

namespace {

TEST(SeededHash, OneHasherIsStable) {
  const oriel::SeededHash hash;
  EXPECT_EQ(hash(std::string_view("updater")), hash(std::string("updater")));
}

TEST(SeededHash, EachHasherDrawsItsOwnSeed) {
  // Ten hashers agreeing on a text would mean a fixed seed (a chance of about 2^-576).
  std::set<std::size_t> values;
  for (int i = 0; i < 10; ++i) values.insert(oriel::SeededHash()(std::string_view("shell")));
  EXPECT_GT(values.size(), 1u);
}

}  // namespace
