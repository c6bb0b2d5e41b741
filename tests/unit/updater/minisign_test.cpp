// minisign keys and signatures made by the real minisign program, checked by our verifier.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"

namespace oriel::update {
namespace {

using updater_test::MinisignKey;
using updater_test::TempDir;

// Fixture for the tests below: each test gets a fresh temporary folder and a minisign key pair
// created under dir_/signer.
class MinisignTest : public ::testing::Test {
 protected:
  // Parses the signer's public key file again on each call and dereferences the result, assuming
  // the signer's own key always parses.
  PublicKey key() const { return *parse_public_key_file(signer_.public_key_file()); }
  // Writes the content to one fixed path, replacing any earlier package, and returns that path for
  // minisign to sign.
  std::filesystem::path package(std::string_view content) const {
    updater_test::write_file(dir_ / "package.tar.gz", content);
    return dir_ / "package.tar.gz";
  }

  // Declared before signer_ because members are initialised in declaration order, and the key is
  // created inside this folder.
  TempDir dir_;
  MinisignKey signer_{dir_ / "signer"};
};

// One signing case: legacy is passed to minisign, algorithm is what the parser must then report,
// and an empty trusted_comment leaves the comment unchecked.
struct SigningMode {
  const char* name;
  bool legacy;
  SignatureAlgorithm algorithm;
  const char* trusted_comment;
};

class MinisignModes : public MinisignTest, public ::testing::WithParamInterface<SigningMode> {};

TEST_P(MinisignModes, SignatureMadeByMinisignVerifies) {
  // Ends in control bytes, so the verifier is exercised on binary data and not only on text.
  const std::string content = "the package's bytes\n\x01\x02\x03";
  const std::string signature_file =
      signer_.sign(package(content), GetParam().legacy, GetParam().trusted_comment);
  auto signature = parse_signature_file(signature_file);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->algorithm, GetParam().algorithm);
  // Only a non-empty expected comment is compared with the one minisign wrote.
  if (*GetParam().trusted_comment) {
    EXPECT_EQ(signature->trusted_comment, GetParam().trusted_comment);
  }
  EXPECT_TRUE(verify_signature(key(), *signature, content));
}

// Four cases cover each signing mode with and without a trusted comment. The name lambda turns the
// name field into the test suffix, e.g.
// BothModes/MinisignModes.SignatureMadeByMinisignVerifies/LegacyWithComment.
INSTANTIATE_TEST_SUITE_P(
    BothModes, MinisignModes,
    ::testing::Values(SigningMode{"Prehashed", false, SignatureAlgorithm::kPrehashed, ""},
                      SigningMode{"Legacy", true, SignatureAlgorithm::kPlain, ""},
                      SigningMode{"PrehashedWithComment", false, SignatureAlgorithm::kPrehashed,
                                  "version 2.1.0 for linux-x86_64"},
                      SigningMode{"LegacyWithComment", true, SignatureAlgorithm::kPlain,
                                  "version 2.1.0 for linux-x86_64"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MinisignTest, KeyIdMatchesWhatMinisignPrints) {
  // The key file's comment line ends with the key id as minisign prints it: a hexadecimal
  // number in upper case, without leading zeros.
  const std::string& file = signer_.public_key_file();
  // Only the first line, the untrusted comment, carries the printed id.
  const std::string first_line = file.substr(0, file.find('\n'));
  std::string printed = key_id_hex(key().key_id);
  // Strips leading zeros but keeps at least one digit. "00A1" has its first non-zero digit at 2
  // and becomes "A1". "0000" gives npos, which is capped at size()-1 = 3, leaving "0".
  printed.erase(0, std::min(printed.find_first_not_of('0'), printed.size() - 1));
  // The leading space makes the whole id match, not just the tail of a longer one.
  EXPECT_TRUE(first_line.ends_with(" " + printed)) << first_line;
}

TEST_F(MinisignTest, SignatureFromAnotherKeyIsRefused) {
  MinisignKey stranger(dir_ / "stranger");
  const std::string content = "package";
  // Both signing modes must be refused, each with an error that mentions another key.
  for (bool legacy : {false, true}) {
    auto signature = parse_signature_file(stranger.sign(package(content), legacy));
    ASSERT_TRUE(signature);
    auto verified = verify_signature(key(), *signature, content);
    ASSERT_FALSE(verified);
    EXPECT_NE(verified.error().find("another key"), std::string::npos) << verified.error();
  }
}

TEST_F(MinisignTest, SignatureFromAnotherKeyWithTheSameIdIsRefused) {
  MinisignKey stranger(dir_ / "stranger");
  const std::string content = "package";
  auto signature = parse_signature_file(stranger.sign(package(content)));
  ASSERT_TRUE(signature);
  signature->key_id = key().key_id;  // claims to be ours
  // The id check now passes, so only the signature itself can cause the refusal.
  EXPECT_FALSE(verify_signature(key(), *signature, content));
}

// Each alteration of a genuine package or signature must make verification fail.
struct Tampering {
  const char* name;
  // Changes the content or the parsed signature in place, after the genuine pair has verified.
  void (*alter)(std::string& content, Signature& signature);
};

// The parameters are one alteration and whether minisign signs in legacy mode.
class MinisignTampering : public MinisignTest,
                          public ::testing::WithParamInterface<std::tuple<Tampering, bool>> {};

TEST_P(MinisignTampering, IsDetected) {
  const auto& [tampering, legacy] = GetParam();
  // 10000 bytes, so that index 4321, used by the PackageByte alteration, lies inside the content.
  std::string content(10000, 'x');
  auto signature = parse_signature_file(signer_.sign(package(content), legacy, "release 2.1.0"));
  ASSERT_TRUE(signature);
  // Checked first, so a later failure can only come from the alteration.
  ASSERT_TRUE(verify_signature(key(), *signature, content));
  tampering.alter(content, *signature);
  EXPECT_FALSE(verify_signature(key(), *signature, content));
}

// Combine crosses the eight alterations with both signing modes, giving 16 cases named like
// PackageByteLegacy or KeyIdPrehashed.
INSTANTIATE_TEST_SUITE_P(EveryPart, MinisignTampering,
                         ::testing::Combine(
                             ::testing::Values(Tampering{"PackageByte",
                                                         [](std::string& c, Signature&) {
                                                           c[4321] ^= 0x01;
                                                         }},
                                               Tampering{"PackageTruncated",
                                                         [](std::string& c, Signature&) {
                                                           c.pop_back();
                                                         }},
                                               Tampering{"PackageExtended",
                                                         [](std::string& c, Signature&) {
                                                           c += '\0';
                                                         }},
                                               Tampering{"SignatureByte",
                                                         [](std::string&, Signature& s) {
                                                           s.signature[17] ^= 0x80;
                                                         }},
                                               Tampering{"TrustedComment",
                                                         [](std::string&, Signature& s) {
                                                           // Differs from the "release 2.1.0" comment signed in
                                                           // IsDetected, so the trusted comment must be covered
                                                           // by the global signature.
                                                           s.trusted_comment = "release 9.9.9";
                                                         }},
                                               Tampering{"GlobalSignatureByte",
                                                         [](std::string&, Signature& s) {
                                                           s.global_signature[3] ^= 0x04;
                                                         }},
                                               Tampering{"KeyId",
                                                         [](std::string&,
                                                            Signature& s) { s.key_id[0] ^= 0x01; }},
                                               Tampering{"AlgorithmSwapped",
                                                         [](std::string&, Signature& s) {
                                                           // Claiming the other algorithm must fail, whichever
                                                           // mode did the signing.
                                                           s.algorithm =
                                                               s.algorithm ==
                                                                       SignatureAlgorithm::kPlain
                                                                   ? SignatureAlgorithm::kPrehashed
                                                                   : SignatureAlgorithm::kPlain;
                                                         }}),
                             ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Legacy" : "Prehashed");
                         });

TEST_F(MinisignTest, FlippedCharacterInTheSignatureFileIsRefused) {
  const std::string content = "package";
  const std::string genuine = signer_.sign(package(content), false, "release");
  // Flip one character in each of the four lines (within base64 a different valid letter).
  std::size_t line_start = 0;
  for (int line = 0; line < 4; ++line) {
    std::string altered = genuine;
    const std::size_t at = line_start + (line == 0 ? 0 : 20);
    // Swapping A and B keeps a base64 line decodable, so a refusal must come from checking, not
    // from decoding.
    altered[at] = altered[at] == 'A' ? 'B' : 'A';
    auto signature = parse_signature_file(altered);
    // A changed prefix must fail parsing. For the other lines, either parsing or verification may
    // refuse.
    if (line == 0) {
      EXPECT_FALSE(signature) << "untrusted comment prefix altered";
    } else {
      EXPECT_FALSE(signature && verify_signature(key(), *signature, content)) << "line " << line;
    }
    // Moves to the start of the next line of the unaltered text. genuine never changes, so the
    // offsets stay valid.
    line_start = genuine.find('\n', line_start) + 1;
  }
}

TEST(MinisignParse, MalformedPublicKeysAreRefused) {
  const std::string good_line = "RWRdvvCWY+ngbcHCG5yeaaiIHQeWwBIvmatZoFgiTNZHziXvBOXrJRGw";
  // The well-formed key is accepted first, so each bad text below fails for its own defect.
  ASSERT_TRUE(parse_public_key_file("untrusted comment: k\n" + good_line + "\n"));
  // good_line is 56 characters. The bad cases are: nothing at all, no key line, no comment line, a
  // wrong comment prefix, 52 and 60 characters, a non-base64 last character, a changed second
  // character, and an extra trailing line.
  const std::vector<std::string> bad = {
      "",
      "untrusted comment: k\n",
      good_line + "\n",
      "comment: k\n" + good_line + "\n",
      "untrusted comment: k\n" + good_line.substr(0, 52) + "\n",   // too short
      "untrusted comment: k\n" + good_line + "AAAA\n",             // too long
      "untrusted comment: k\n" + good_line.substr(0, 55) + "*\n",  // not base64
      "untrusted comment: k\nRXRdvvCWY+ngbcHCG5yeaaiIHQeWwBIvmatZoFgiTNZHziXvBOXrJRGw\n",  // "Et"
      "untrusted comment: k\n" + good_line + "\nextra line\n",
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse_public_key_file(text)) << text;
}

TEST(MinisignParse, MalformedSignaturesAreRefused) {
  const std::string sig_line =
      "RUQZQu5DvstA9F2qnMpWVzM0mpdfIccjy81YjX/54QeQ33lYtrycWRlJUEAlFohwGTG+tPho7LwNV1/Dp2Vuca+9+"
      "lLb7tzmrQA=";
  const std::string global =
      "GyeTcqtr/a6PXvQsvAwx5xRED9VVurx9mm3MQe9NsruGis51L3KjOGmm5akyAfUli6LIa5NGvtx0X/8LMEXJDA==";
  // Joins four lines, each ending in a newline, which is the layout of a minisign signature file.
  const auto file = [&](std::string a, std::string b, std::string c, std::string d) {
    return a + "\n" + b + "\n" + c + "\n" + d + "\n";
  };
  // The unaltered four-line file must parse, so each bad text below fails for its own defect.
  ASSERT_TRUE(
      parse_signature_file(file("untrusted comment: s", sig_line, "trusted comment: t", global)));
  // Each bad text differs from the accepted one in one way. The cases are: a wrong prefix on
  // either comment, and the signature line cut to 96 characters or with its first two characters
  // changed. The others are the global signature cut to 84 characters or made four longer, the
  // global line missing, and an extra line after it.
  const std::vector<std::string> bad = {
      "",
      file("untrusted: s", sig_line, "trusted comment: t", global),
      file("untrusted comment: s", sig_line, "comment: t", global),
      file("untrusted comment: s", sig_line.substr(0, 96), "trusted comment: t", global),
      file("untrusted comment: s", "RX" + sig_line.substr(2), "trusted comment: t", global),
      file("untrusted comment: s", sig_line, "trusted comment: t", global.substr(0, 84)),
      file("untrusted comment: s", sig_line, "trusted comment: t", global + "AAAA"),
      "untrusted comment: s\n" + sig_line + "\ntrusted comment: t\n",
      file("untrusted comment: s", sig_line, "trusted comment: t", global) + "more\n",
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse_signature_file(text)) << text;
}

}  // namespace
}  // namespace oriel::update
