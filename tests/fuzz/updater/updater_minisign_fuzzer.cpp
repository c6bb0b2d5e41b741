// Fuzzes the minisign key and signature parsers, the verifier and the settings reader.
// The first byte chooses what the rest of the input is fed to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "oriel/json.h"
#include "updater/minisign.h"
#include "updater/update_settings.h"

namespace {

// A real key, so that signatures with its key id reach the Ed25519 checks.
constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key F440CBBE43EE4219\n"
    "RWQZQu5DvstA9IWARptrQqSJiqgE95tS1fyWA5vsdDDr1lMzVdEYjCBG\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)oriel::update::parse_public_key_file(text);
      break;
    case 1: {
      static const oriel::update::PublicKey key = *oriel::update::parse_public_key_file(kKeyFile);
      // The signature file, then after a NUL the signed data.
      const std::size_t split = text.find('\0');
      auto signature = oriel::update::parse_signature_file(text.substr(0, split));
      if (signature) {
        const std::string_view signed_data =
            split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
        (void)oriel::update::verify_signature(key, *signature, signed_data);
      }
      break;
    }
    case 2: {
      const oriel::Json settings{{"endpoints", oriel::Json::array({std::string(text)})},
                                 {"pubkey", "UldRWlF1NUR2c3RBOUlXQVJwdHJRcVNKaXFnRTk1dFMx"}};
      (void)oriel::update::parse_update_settings(settings);
      break;
    }
    case 3: {
      const oriel::Json settings{{"endpoints", {"https://updates.example.org/latest.json"}},
                                 {"pubkey", std::string(text)}};
      (void)oriel::update::parse_update_settings(settings);
      break;
    }
  }
  return 0;
}
