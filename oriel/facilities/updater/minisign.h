// minisign public keys and signatures: parsing and verification (Ed25519 and BLAKE2b-512
// through libsodium).
//
// Public-key file:  "untrusted comment: ..." line, then base64 of "Ed" || key id (8) || key (32).
// Signature file:   "untrusted comment: ..." line,
//                   base64 of algorithm ("Ed" plain, "ED" prehashed) || key id (8) || sig (64),
//                   "trusted comment: ..." line,
//                   base64 of the global signature (64) over sig || trusted comment text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "oriel/expected.h"

namespace oriel::update {

using KeyId = std::array<uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
  kPlain,      // "Ed": Ed25519 over the file itself
  kPrehashed,  // "ED": Ed25519 over the BLAKE2b-512 digest of the file
};

struct Signature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::kPrehashed;
  KeyId key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<uint8_t, 64> global_signature{};
};

// The key id as minisign prints it (upper-case hex, most significant byte first).
std::string key_id_hex(const KeyId& id);

// Parses the text of a public-key file.
Expected<PublicKey> parse_public_key_file(std::string_view text);
// Parses the text of a signature file.
Expected<Signature> parse_signature_file(std::string_view text);

// Checks that `signature` was made by `key` over `data`, and that its trusted comment is the
// signer's. Succeeds only when both signatures verify.
Expected<void> verify_signature(const PublicKey& key, const Signature& signature,
                                std::string_view data);

}  // namespace oriel::update
