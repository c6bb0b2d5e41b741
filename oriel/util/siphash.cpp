// SipHash with one compression round and three finalisation rounds (SipHash-1-3).
#include "oriel/siphash.h"

#include <bit>
#include <cstring>

namespace oriel {
namespace {

struct SipState {
  uint64_t v0, v1, v2, v3;

  // The wide flag selects the 128-bit output variant, which changes v1 before any input is
  // absorbed.
  SipState(uint64_t k0, uint64_t k1, bool wide)
      : v0(k0 ^ 0x736f6d6570736575ULL),
        v1(k1 ^ 0x646f72616e646f6dULL),
        v2(k0 ^ 0x6c7967656e657261ULL),
        v3(k1 ^ 0x7465646279746573ULL) {
    if (wide) v1 ^= 0xee;
  }

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(uint64_t m) {
    v3 ^= m;
    round();  // c = 1
    v0 ^= m;
  }

  uint64_t finish(uint8_t marker) {
    v2 ^= marker;
    round();
    round();
    round();  // d = 3
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

uint64_t load_le64(const uint8_t* p) {
  uint64_t value = 0;
  // Bytes are read from p[7] down so that p[0] lands in the low byte, whatever the host byte
  // order.
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Compresses the message, including the final block with the length byte.
void compress(SipState& state, std::span<const uint8_t> data) {
  // The length is rounded down to a multiple of 8: 13 bytes give 8 whole bytes and a 5-byte tail.
  const size_t whole = data.size() & ~size_t{7};
  for (size_t i = 0; i < whole; i += 8) state.absorb(load_le64(data.data() + i));
  // The final word holds the length mod 256 in its top byte and the tail bytes below it. For 13
  // bytes that is 0x0d << 56 plus bytes 8 to 12. Empty input still absorbs one word holding just
  // the zero length.
  uint64_t last = static_cast<uint64_t>(data.size() & 0xff) << 56;
  for (size_t i = whole; i < data.size(); ++i) last |= uint64_t{data[i]} << (8 * (i - whole));
  state.absorb(last);
}

}  // namespace

uint64_t siphash13_64(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) {
  SipState state(k0, k1, false);
  compress(state, data);
  return state.finish(0xff);
}

Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) {
  SipState state(k0, k1, true);
  compress(state, data);
  // The first half comes from the 0xee marker. Then 0xdd goes into v1 and three more rounds give
  // the second half.
  const uint64_t h1 = state.finish(0xee);
  state.v1 ^= 0xdd;
  state.round();
  state.round();
  state.round();
  const uint64_t h2 = state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
  return {h1, h2};
}

}  // namespace oriel
