// The compiled-in asset table and its provider.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/generated.h"
#include "oriel/assets.h"

namespace {

std::string read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> compress(const std::string& text) {
  std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// A one-entry table "/index.html" -> `stored`, laid out as the generator lays out one entry.
class OneEntryTable {
 public:
  explicit OneEntryTable(std::vector<uint8_t> stored) : stored_(std::move(stored)) {
    entries_[0] = {"/index.html", stored_};
  }
  oriel::AssetTable table() const {
    return {.assets = {.hash_key = 1, .displacements = displacements_, .entries = entries_},
            .global_hashes = {},
            .page_hashes = {.hash_key = 1, .displacements = {}, .entries = {}}};
  }

 private:
  std::vector<uint8_t> stored_;
  std::pair<uint32_t, uint32_t> displacements_[1] = {{0, 0}};
  oriel::PhfMap<std::span<const uint8_t>>::Entry entries_[1];
};

class CompiledInAssets : public ::testing::Test {
 protected:
  oriel::EmbeddedAssets assets_{solvaren::generated::kAssetTable};
};

TEST_F(CompiledInAssets, GetYieldsTheWholeStartPage) {
  const auto page = assets_.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(as_text(*page), read_text(SOLVAREN_START_PAGE));
}

TEST_F(CompiledInAssets, StartPageHasItsContent) {
  const std::string page = as_text(assets_.get("/index.html").value());
  for (const char* part :
       {"<html lang=\"fr\">", "<meta charset=\"utf-8\">", "<title>Solvaren</title>",
        "background: #0f172a;", "color: #e2e8f0;",
        "font-family: system-ui, -apple-system, sans-serif;", "class=\"container\"",
        "class=\"spinner\"", "border-top-color: #6366f1;", "animation: spin 0.8s linear infinite;",
        "rotate(360deg)", "color: #94a3b8;", "font-size: 14px;",
        "<p>D\xC3\xA9marrage en cours\xE2\x80\xA6</p>",
        "window.location.replace(\"http://localhost:3456/\")", "8000"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

TEST_F(CompiledInAssets, OtherPathsAreAbsent) {
  for (const char* path : {"/index.htm", "index.html", "/", "", "/index.html/", "/INDEX.HTML",
                           "/index.html.br", "//index.html"}) {
    EXPECT_FALSE(assets_.get(path).has_value()) << path;
  }
  EXPECT_FALSE(assets_.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST_F(CompiledInAssets, IterYieldsTheStoredBytes) {
  const auto entries = assets_.iter();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "/index.html");
  const auto& stored = solvaren::generated::kAssetTable.assets.entries[0].value;
  EXPECT_EQ(entries[0].second.data(), stored.data());
  EXPECT_EQ(entries[0].second.size(), stored.size());
  // Stored compressed: smaller than the page.
  EXPECT_LT(entries[0].second.size(), read_text(SOLVAREN_START_PAGE).size());
}

TEST_F(CompiledInAssets, NoPolicyHashes) {
  EXPECT_TRUE(assets_.csp_hashes("/index.html").empty());
  EXPECT_TRUE(assets_.csp_hashes("/other").empty());
}

TEST_F(CompiledInAssets, GetGivesANewBufferEachTime) {
  const auto first = assets_.get("/index.html");
  const auto second = assets_.get("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_NE(first->data(), second->data());
}

TEST(CorruptAssets, DataThatDoesNotDecompressIsAbsent) {
  const std::string page = read_text(SOLVAREN_START_PAGE);
  const std::vector<uint8_t> good = compress(page);
  ASSERT_GT(good.size(), 8u);

  std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0xff;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  const std::vector<std::vector<uint8_t>> broken = {
      {},                                // nothing stored
      {0xff, 0xff, 0xff, 0xff},          // not a stream
      {good.begin(), good.begin() + 1},  // cut after the first byte
      truncated,
      trailing,
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    OneEntryTable table(broken[i]);
    EXPECT_FALSE(oriel::EmbeddedAssets(table.table()).get("/index.html").has_value()) << i;
  }
  // A flipped byte either fails to decode or changes the text; it never passes as the page.
  OneEntryTable flipped_table(flipped);
  const auto from_flipped = oriel::EmbeddedAssets(flipped_table.table()).get("/index.html");
  EXPECT_TRUE(!from_flipped || as_text(*from_flipped) != page);

  OneEntryTable good_table(good);
  EXPECT_EQ(as_text(oriel::EmbeddedAssets(good_table.table()).get("/index.html").value()), page);
}

TEST(LargeAssets, DecodeAcrossManyInputPiecesAndOutputGrowth) {
  // Text that compresses poorly, so the stored stream spans several 4096-byte pieces.
  std::string text;
  uint64_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    text += static_cast<char>('a' + (state >> 59));
  }
  const std::vector<uint8_t> stored = compress(text);
  ASSERT_GT(stored.size(), 3 * 4096u);
  OneEntryTable table(stored);
  const auto decoded = oriel::EmbeddedAssets(table.table()).get("/index.html");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(as_text(*decoded), text);

  std::vector<uint8_t> cut(stored.begin(), stored.begin() + 5000);
  OneEntryTable cut_table(cut);
  EXPECT_FALSE(oriel::EmbeddedAssets(cut_table.table()).get("/index.html").has_value());
}

TEST(EmptyTable, EveryPathIsAbsent) {
  const oriel::AssetTable empty{};
  oriel::EmbeddedAssets assets(empty);
  EXPECT_FALSE(assets.get("/index.html").has_value());
  EXPECT_TRUE(assets.iter().empty());
  EXPECT_TRUE(assets.csp_hashes("/index.html").empty());
}

}  // namespace
