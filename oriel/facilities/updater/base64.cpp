#include "updater/base64.h"

#include <sodium.h>

namespace oriel::update {

Expected<std::string> decode_base64(std::string_view text, std::size_t max_bytes) {
  if (text.empty()) return fail("empty base64 text");
  // Three bytes for every four characters; the bound keeps the buffer small for huge inputs.
  if (text.size() / 4 * 3 > max_bytes + 2) return fail("base64 text too long");
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("invalid base64 text");
  }
  if (length > max_bytes) return fail("base64 text too long");
  bytes.resize(length);
  return bytes;
}

}  // namespace oriel::update
