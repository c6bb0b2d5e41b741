/*
 * Generates the C++ source of the compiled-in asset table from a folder. pack_folder lists every
 * regular file, sorts the paths and Brotli-compresses each one. asset_table_source then builds a
 * perfect-hash layout over the "/"-prefixed relative paths and emits one byte array per slot, plus
 * the entry and displacement tables of an oriel::PhfMap. slot_of_key maps each key's index to its
 * slot, so arrays are numbered and listed in slot order rather than path order. Any failure in
 * listing, reading, compressing or hashing stops generation and is returned.
 */
#include "asset_source.h"

#include <brotli/encode.h>

#include <algorithm>
#include <vector>

#include "cpp_text.h"
#include "output_file.h"
#include "phf_builder.h"

namespace solvaren::tools {
namespace {

// One file ready for embedding: its lookup key and its Brotli-compressed content.
struct PackedFile {
  std::string path;  // "/index.html"
  std::vector<uint8_t> compressed;
};

oriel::Expected<std::vector<uint8_t>> brotli_compress(std::string_view data) {
  // The buffer is sized to Brotli's worst-case bound, so one-shot compression cannot run out of
  // room. `size` goes in as the capacity and comes back as the bytes written, which is why the
  // buffer is shrunk afterwards.
  std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()));
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             out.data())) {
    return oriel::fail("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Every regular file under the folder, in path order so the output is reproducible.
oriel::Expected<std::vector<PackedFile>> pack_folder(const std::filesystem::path& dir) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // The error_code overloads report failures through `error` instead of throwing. The loop stops
  // at the first failure, and the check below turns it into an error message.
  for (std::filesystem::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (error) return oriel::fail("cannot list " + dir.string() + ": " + error.message());
  // recursive_directory_iterator visits entries in an unspecified order, so the list is sorted
  // before anything is compressed or hashed.
  std::sort(files.begin(), files.end());

  std::vector<PackedFile> packed;
  for (const auto& file : files) {
    auto content = read_file(file);
    if (!content) return oriel::fail(content.error());
    auto compressed = brotli_compress(*content);
    if (!compressed) return oriel::fail(compressed.error());
    // The key is the path relative to the folder with generic separators. For example,
    // "pages/css/app.css" under dir "pages" becomes "/css/app.css" on every platform.
    packed.push_back({"/" + file.lexically_relative(dir).generic_string(), std::move(*compressed)});
  }
  return packed;
}

}  // namespace

oriel::Expected<std::string> asset_table_source(const std::filesystem::path& pages_dir) {
  auto files = pack_folder(pages_dir);
  if (!files) return oriel::fail(files.error());

  std::vector<std::string_view> keys;
  for (const auto& file : *files) keys.push_back(file.path);
  auto layout = build_phf_layout(keys);
  if (!layout) return oriel::fail(layout.error());
  // Entries in slot order.
  std::vector<const PackedFile*> by_slot(files->size());
  // by_slot has exactly files->size() places, so every slot in slot_of_key must be below that
  // count. Each place is filled with the file the layout hashed there.
  for (size_t i = 0; i < files->size(); ++i) by_slot[layout->slot_of_key[i]] = &(*files)[i];

  std::string out = generated_banner(pages_dir.filename().string() + "/");
  out += "#include \"context/generated.h\"\n\nnamespace solvaren::generated {\nnamespace {\n\n";
  for (size_t slot = 0; slot < by_slot.size(); ++slot) {
    // A comment naming the file is emitted above its byte array in the generated source.
    out += "// " + by_slot[slot]->path + "\n";
    out += "constexpr uint8_t kAsset" + std::to_string(slot) + "[] = {" +
           cpp_byte_list(by_slot[slot]->compressed) + "};\n\n";
  }
  // With an empty folder no arrays are emitted, so both tables are written as "{}". Otherwise they
  // name the arrays generated just below.
  std::string entries = "{}", displacements = "{}";
  if (!by_slot.empty()) {
    out += "constexpr oriel::PhfMap<std::span<const uint8_t>>::Entry kAssetEntries[] = {\n";
    for (size_t slot = 0; slot < by_slot.size(); ++slot) {
      out += "    {" + cpp_string_literal(by_slot[slot]->path) + ", kAsset" + std::to_string(slot) +
             "},\n";
    }
    out += "};\n\nconstexpr std::pair<uint32_t, uint32_t> kAssetDisplacements[] = {\n";
    for (const auto& [d1, d2] : layout->displacements) {
      out += "    {" + std::to_string(d1) + "U, " + std::to_string(d2) + "U},\n";
    }
    out += "};\n\n";
    entries = "kAssetEntries";
    displacements = "kAssetDisplacements";
  }
  // The hash key is emitted even when the table is empty, and the page-hash map reuses it.
  const std::string hash_key = cpp_u64(layout->hash_key);
  out += "}  // namespace\n\n";
  // No content security policy: no global hashes and an empty per-page map.
  out += "constinit const oriel::AssetTable kAssetTable = {\n";
  out += "    .assets = {.hash_key = " + hash_key + ", .displacements = " + displacements +
         ", .entries = " + entries + "},\n";
  out += "    .global_hashes = {},\n";
  out += "    .page_hashes = {.hash_key = " + hash_key + ", .displacements = {}, .entries = {}},\n";
  out += "};\n\n}  // namespace solvaren::generated\n";
  return out;
}

}  // namespace solvaren::tools
