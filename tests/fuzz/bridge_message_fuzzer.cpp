// Fuzz target: the command bridge's message reader. Whatever a page sends, the depth-bounded
// reader agrees with the JSON library on every text within the bound, refuses deeper ones
// only when they really are deeper, and a message it accepts answers back as valid JSON.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/bounded_json.h"
#include "bridge/bridge_message.h"

namespace {

constexpr std::size_t kBound = 16;

// How deeply containers nest in `value`, counted without recursion.
std::size_t depth_of(const oriel::Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const oriel::Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& inner : *item) pending.emplace_back(&inner, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The library's own reader builds without recursion and destroys without it too.
  const oriel::Json reference = oriel::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  auto bounded = oriel::parse_bounded_json(text, kBound);
  if (bounded) {
    if (reference.is_discarded() || depth_of(*bounded) > kBound || *bounded != reference) {
      std::abort();
    }
  } else if (bounded.error() == oriel::JsonRefusal::kMalformed) {
    if (!reference.is_discarded()) std::abort();
  } else if (!reference.is_discarded() && depth_of(reference) <= kBound) {
    std::abort();
  }

  auto message = oriel::detail::parse_bridge_message(text);
  if (message) {
    auto reply = oriel::detail::bridge_answer(true, message->args);  // args: always an object
    if (!reply) std::abort();
    const oriel::Json answer = oriel::Json::parse(*reply, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object() || answer.value("ok", false) != true) std::abort();
  }
  return 0;
}
