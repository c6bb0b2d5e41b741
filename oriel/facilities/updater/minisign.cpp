/*
 * Parses minisign public-key and signature files into fixed-size structs and checks signatures
 * with libsodium. Each parser uses split_lines to demand an exact line count. It then decodes the
 * base64 payload lines and copies fields from fixed offsets: two algorithm bytes, eight key-id
 * bytes, then the key or signature. verify_signature calls ensure_sodium before any libsodium
 * call. It then compares key ids, verifies the file signature over the data or its BLAKE2b-512
 * digest, and only then verifies the global signature that covers the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "updater/base64.h"

namespace oriel::update {
namespace {

// Only the presence of the untrusted prefix is checked; the text after it is never read.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// minisign's own bound for a comment line.
constexpr std::size_t kMaxLineLength = 8192;
// The payload is two algorithm bytes and an eight-byte key id, followed by the 32-byte key or the
// 64-byte signature. That puts the key or signature at offset 10 and makes the sizes 42 and 74.
constexpr std::size_t kKeyPayloadSize = 2 + 8 + 32;
constexpr std::size_t kSignaturePayloadSize = 2 + 8 + 64;

// Splits a file into lines ended by "\n" (a "\r" before it is dropped). The last line may
// lack its line feed; nothing may follow it but blank lines.
Expected<std::vector<std::string_view>> split_lines(std::string_view text, std::size_t count) {
  std::vector<std::string_view> lines;
  // Reading stops once `count` lines are taken. With count 2, "a\nb\n" and "a\r\nb" both give
  // {"a", "b"}, while "a\nb\nc" fails below because "c" is left over.
  while (!text.empty() && lines.size() < count) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed takes the rest of the text, so the loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The length is checked after the "\r" is dropped, so a line of 8192 characters ended by
    // "\r\n" passes.
    if (line.size() > kMaxLineLength) return fail("line too long");
    lines.push_back(line);
  }
  // An empty text, or one with fewer lines than asked for, fails here.
  if (lines.size() != count) return fail("too few lines");
  // Only CR and LF may remain. Trailing blank lines pass, but any other character after the last
  // counted line fails, even a space.
  if (text.find_first_not_of("\r\n") != std::string_view::npos)
    return fail("unexpected text after the last line");
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// The static local runs sodium_init once per process, on the first call; its result is not
// examined.
void ensure_sodium() {
  // sodium_init is thread-safe and may be called any number of times.
  static const int initialized = sodium_init();
  (void)initialized;
}

bool ed25519_verify(const std::array<uint8_t, 64>& signature, const unsigned char* message,
                    std::size_t length, const std::array<uint8_t, 32>& key) {
  // The call returns 0 only when the 64-byte signature verifies for exactly these bytes under this
  // 32-byte key.
  return crypto_sign_verify_detached(signature.data(), message, length, key.data()) == 0;
}

}  // namespace

// Bytes are walked from last to first, so the byte stored last is printed first. {01,02,…,08}
// prints as "0807060504030201", and each byte gives two upper-case digits, high nibble first (0xAB
// gives "AB").
std::string key_id_hex(const KeyId& id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    hex += kDigits[*it >> 4];
    hex += kDigits[*it & 0x0f];
  }
  return hex;
}

Expected<PublicKey> parse_public_key_file(std::string_view text) {
  auto lines = split_lines(text, 2);
  if (!lines) return fail("malformed minisign public key: " + lines.error());
  if (!starts_with((*lines)[0], kUntrustedPrefix))
    return fail("malformed minisign public key: the first line is not an untrusted comment");
  auto payload = decode_base64((*lines)[1], kKeyPayloadSize);
  // The size is checked again because the fields below are copied from fixed offsets, which a
  // shorter payload could not supply.
  if (!payload || payload->size() != kKeyPayloadSize)
    return fail("malformed minisign public key: the key line is not 42 bytes of base64");
  // Only "Ed" keys are accepted. The key id is then bytes 2 to 9 and the key bytes 10 to 41.
  if (payload->compare(0, 2, "Ed") != 0)
    return fail("unsupported minisign public key: the algorithm is not Ed25519");
  PublicKey key;
  std::memcpy(key.key_id.data(), payload->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), payload->data() + 10, key.key.size());
  return key;
}

Expected<Signature> parse_signature_file(std::string_view text) {
  auto lines = split_lines(text, 4);
  if (!lines) return fail("malformed minisign signature: " + lines.error());
  if (!starts_with((*lines)[0], kUntrustedPrefix))
    return fail("malformed minisign signature: the first line is not an untrusted comment");
  auto payload = decode_base64((*lines)[1], kSignaturePayloadSize);
  if (!payload || payload->size() != kSignaturePayloadSize)
    return fail("malformed minisign signature: the signature line is not 74 bytes of base64");
  Signature signature;
  // "Ed" means the signature covers the file bytes, and "ED" means it covers their BLAKE2b-512
  // digest; any other pair is refused.
  std::string_view algorithm = std::string_view(*payload).substr(0, 2);
  if (algorithm == "Ed") {
    signature.algorithm = SignatureAlgorithm::kPlain;
  } else if (algorithm == "ED") {
    signature.algorithm = SignatureAlgorithm::kPrehashed;
  } else {
    return fail("unsupported minisign signature algorithm");
  }
  std::memcpy(signature.key_id.data(), payload->data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), payload->data() + 10, signature.signature.size());
  if (!starts_with((*lines)[2], kTrustedPrefix))
    return fail("malformed minisign signature: the third line is not a trusted comment");
  // Everything after the prefix is kept untrimmed, because the global signature covers exactly
  // this text. split_lines has already removed the line end.
  signature.trusted_comment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64((*lines)[3], signature.global_signature.size());
  if (!global || global->size() != signature.global_signature.size())
    return fail("malformed minisign signature: the global signature is not 64 bytes of base64");
  std::memcpy(signature.global_signature.data(), global->data(), global->size());
  return signature;
}

Expected<void> verify_signature(const PublicKey& key, const Signature& signature,
                                std::string_view data) {
  ensure_sodium();
  // Key ids are compared first, so a signature from another key gives an error naming both ids
  // rather than a bare mismatch.
  if (signature.key_id != key.key_id) {
    return fail("the signature was made with another key (key id " + key_id_hex(signature.key_id) +
                ", expected " + key_id_hex(key.key_id) + ")");
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool valid = false;
  if (signature.algorithm == SignatureAlgorithm::kPrehashed) {
    // In prehashed mode the signed message is the 64-byte unkeyed BLAKE2b digest of the data (no
    // key, length 0), not the data itself.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    static_assert(crypto_generichash_BYTES_MAX == 64);
    if (crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0) != 0)
      return fail("could not hash the signed file");
    valid = ed25519_verify(signature.signature, digest.data(), digest.size(), key.key);
  } else {
    valid = ed25519_verify(signature.signature, bytes, data.size(), key.key);
  }
  if (!valid) return fail("the signature does not match the file");

  // The global message is the 64 signature bytes followed by the trusted comment without prefix or
  // line end. It is checked only after the file signature passes, so success needs both.
  std::vector<unsigned char> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_verify(signature.global_signature, global_message.data(), global_message.size(),
                      key.key)) {
    return fail("the signature's trusted comment has been altered");
  }
  return {};
}

}  // namespace oriel::update
