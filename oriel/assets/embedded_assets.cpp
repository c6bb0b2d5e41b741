// The asset provider over the compiled-in table: pages are stored Brotli-compressed and
// decompressed into a new buffer on every request.
#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "oriel/assets.h"

namespace oriel {
namespace {

// Compressed input is fed to the decoder in pieces of at most this many bytes.
constexpr size_t kInputPiece = 4096;
// Smallest output buffer, for tiny compressed entries.
constexpr size_t kMinRoom = 64;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Decodes a complete Brotli stream; nothing when the stream is corrupt, truncated or
// followed by stray bytes.
std::optional<std::vector<uint8_t>> decompress(std::span<const uint8_t> compressed) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The buffer starts with room for as many bytes as the compressed data and doubles when the
  // decoder runs out of space.
  std::vector<uint8_t> output(compressed.size());
  size_t written = 0;

  size_t consumed = 0;
  size_t available_in = 0;
  const uint8_t* next_in = nullptr;
  while (true) {
    if (available_in == 0 && consumed < compressed.size()) {
      available_in = std::min(kInputPiece, compressed.size() - consumed);
      next_in = compressed.data() + consumed;
      consumed += available_in;
    }
    if (written == output.size()) output.resize(std::max<size_t>(2 * output.size(), kMinRoom));
    size_t available_out = output.size() - written;
    uint8_t* next_out = output.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = output.size() - available_out;

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // The stream is complete; bytes after its end make the entry corrupt.
        if (available_in != 0 || consumed != compressed.size()) return std::nullopt;
        output.resize(written);
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace

void EmbeddedAssets::prepare(AppHandle&) {}

std::optional<std::vector<uint8_t>> EmbeddedAssets::get(std::string_view path) const {
  const std::span<const uint8_t>* stored = table_.assets.find(path);
  if (stored == nullptr) return std::nullopt;
  return decompress(*stored);
}

std::vector<std::pair<std::string_view, std::span<const uint8_t>>> EmbeddedAssets::iter() const {
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> entries;
  entries.reserve(table_.assets.entries.size());
  for (const auto& entry : table_.assets.entries) entries.emplace_back(entry.key, entry.value);
  return entries;
}

std::vector<CspHash> EmbeddedAssets::csp_hashes(std::string_view page_path) const {
  std::vector<CspHash> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
  if (const auto* page = table_.page_hashes.find(page_path)) {
    hashes.insert(hashes.end(), page->begin(), page->end());
  }
  return hashes;
}

}  // namespace oriel
