// The perfect-hash layouts the generator builds, read back through PhfMap::find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oriel/assets.h"
#include "phf_builder.h"

namespace {

// A map from each key to its position in `keys`, laid out by the builder.
struct BuiltMap {
  std::vector<std::string> keys;
  std::vector<std::pair<uint32_t, uint32_t>> displacements;
  std::vector<oriel::PhfMap<int>::Entry> entries;
  oriel::PhfMap<int> map;

  explicit BuiltMap(std::vector<std::string> texts) : keys(std::move(texts)) {
    std::vector<std::string_view> views(keys.begin(), keys.end());
    auto layout = solvaren::tools::build_phf_layout(views);
    EXPECT_TRUE(layout) << layout.error();
    displacements = layout->displacements;
    entries.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) entries[layout->slot_of_key[i]] = {keys[i], int(i)};
    map = {layout->hash_key, displacements, entries};
  }
};

TEST(PhfLayout, PlacesEveryKeyOfManySizes) {
  for (size_t count : {1u, 2u, 3u, 5u, 6u, 17u, 100u, 1000u}) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) keys.push_back("/page/" + std::to_string(i) + ".html");
    BuiltMap built(keys);
    for (size_t i = 0; i < count; ++i) {
      const int* found = built.map.find(keys[i]);
      ASSERT_NE(found, nullptr) << keys[i];
      EXPECT_EQ(*found, static_cast<int>(i));
    }
    EXPECT_EQ(built.map.find("/page/missing.html"), nullptr);
    EXPECT_EQ(built.map.find(""), nullptr);
  }
}

TEST(PhfLayout, OneKeyUsesTheZeroDisplacement) {
  std::vector<std::string_view> keys = {"/index.html"};
  auto layout = solvaren::tools::build_phf_layout(keys);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->displacements.size(), 1u);
  EXPECT_EQ(layout->displacements[0], (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST(PhfLayout, SameInputSameLayout) {
  std::vector<std::string_view> keys = {"/a", "/b", "/c", "/d", "/e", "/f", "/g"};
  auto first = solvaren::tools::build_phf_layout(keys);
  auto second = solvaren::tools::build_phf_layout(keys);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->hash_key, second->hash_key);
  EXPECT_EQ(first->displacements, second->displacements);
  EXPECT_EQ(first->slot_of_key, second->slot_of_key);
}

TEST(PhfLayout, DuplicateKeysAreRefused) {
  std::vector<std::string_view> keys = {"/a", "/b", "/a"};
  EXPECT_FALSE(solvaren::tools::build_phf_layout(keys));
}

TEST(PhfLayout, EmptyMapFindsNothing) {
  auto layout = solvaren::tools::build_phf_layout({});
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->displacements.empty());
  oriel::PhfMap<int> map{layout->hash_key, {}, {}};
  EXPECT_EQ(map.find("/index.html"), nullptr);
}

}  // namespace
