// Verify-then-install with packages made by tar and signed by minisign: a genuine package
// replaces the program's folder; everything else leaves it exactly as it was.
#include "updater/package_install.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "updater/updater.h"

namespace oriel::update {
namespace {

using updater_test::MinisignKey;
using updater_test::TempDir;

// Each test gets a fresh folder holding the installed program, a release folder with a changed
// layout, the release packed by tar, and a key pair. program_ and key_ are declared after dir_
// because both are built inside it.
class PackageInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed program: version 2.0.5.
    updater_test::write_file(program_ / "solvaren", "old program");
    updater_test::write_file(program_ / "nextjs-server" / "server.js", "old server");
    updater_test::write_file(program_ / "obsolete.txt", "gone after the update");
    // The new program's folder, packed with tar as a release would be.
    updater_test::write_file(dir_ / "release" / "solvaren", "new program");
    updater_test::write_file(dir_ / "release" / "nextjs-server" / "server.js", "new server");
    updater_test::write_file(dir_ / "release" / "nextjs-server" / "public" / "logo.svg", "<svg/>");
    // Gives the new executable mode 0755, so the snapshot comparison also checks that modes come
    // through the install.
    std::filesystem::permissions(dir_ / "release" / "solvaren", std::filesystem::perms(0755));
    // tar -C release . packs the folder's contents, so entry names start with ./ and the package
    // has no top folder.
    auto packed = updater_test::run_program({"tar", "-czf", (dir_ / "package.tar.gz").string(),
                                             "-C", (dir_ / "release").string(), "."});
    // A failed ASSERT in SetUp stops the test before its body runs.
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
    package_ = updater_test::read_file(dir_ / "package.tar.gz");
  }

  // Builds settings from a placeholder endpoint and this key. The installed version is 2.0.5,
  // older than the 2.1.0 being offered.
  Updater updater_for(const MinisignKey& key) const {
    auto settings = parse_update_settings(
        updater_test::settings_for("https://updates.example.org/latest.json", key));
    // Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value. A
    // failure here still marks the test as failed.
    EXPECT_TRUE(settings) << settings.error();
    return Updater(*settings, *Version::parse("2.0.5"));
  }

  // Verifies, and installs only what verified (as the facility does).
  Expected<void> verify_and_install(const Updater& updater, std::string bytes,
                                    const std::string& signature) const {
    auto verified = updater.verify_package(std::move(bytes), signature, *Version::parse("2.1.0"));
    // Returning early means install never sees bytes that failed verification.
    if (!verified) return fail(verified.error());
    // The executable's path tells install which folder to replace.
    return updater.install(*verified, program_ / "solvaren");
  }

  TempDir dir_;
  const std::filesystem::path program_ = dir_ / "program";
  std::string package_;
  MinisignKey key_{dir_ / "key"};
};

TEST_F(PackageInstallTest, GenuinePackageReplacesTheFolderInBothSigningModes) {
  // The second pass installs over what the first pass installed, so replacing an already-updated
  // folder is covered too.
  for (bool legacy : {false, true}) {
    // Signing writes package.tar.gz.minisig beside the package, which is why that name is in the
    // expected list.
    const std::string signature = key_.sign(dir_ / "package.tar.gz", legacy);
    auto installed = verify_and_install(updater_for(key_), package_, signature);
    ASSERT_TRUE(installed) << installed.error();
    // The result must equal the release exactly, so obsolete.txt is gone and logo.svg is present.
    EXPECT_EQ(updater_test::snapshot(program_), updater_test::snapshot(dir_ / "release"));
    // Nothing is left beside the folder.
    EXPECT_EQ(updater_test::folder_names(dir_.path()),
              (std::vector<std::string>{"key", "package.tar.gz", "package.tar.gz.minisig",
                                        "program", "release"}));
  }
}

struct BadPackage {
  const char* name;
  // alter receives the package bytes, the signature text and the test folder, in which it may
  // create files.
  void (*alter)(std::string& package, std::string& signature, const std::filesystem::path& dir);
};

class PackageInstallRefused : public PackageInstallTest,
                              public ::testing::WithParamInterface<BadPackage> {};

TEST_P(PackageInstallRefused, LeavesTheProgramFolderUnchanged) {
  const auto before = updater_test::snapshot(program_);
  const auto names_before = updater_test::folder_names(dir_.path());
  std::string package = package_;
  // The trusted comment holds 2.1.0 so that the comment-tampering case can find it.
  std::string signature = key_.sign(dir_ / "package.tar.gz", false, "solvaren 2.1.0");
  GetParam().alter(package, signature, dir_.path());
  auto installed = verify_and_install(updater_for(key_), package, signature);
  EXPECT_FALSE(installed);
  EXPECT_EQ(updater_test::snapshot(program_), before);
  // Files left by signing, and the stranger folder made by OtherKey, are removed or ignored, so
  // the remaining names show whether install left anything behind.
  std::filesystem::remove(dir_ / "package.tar.gz.minisig");
  std::vector<std::string> names = names_before;
  std::erase(names, "package.tar.gz.minisig");
  std::vector<std::string> names_after = updater_test::folder_names(dir_.path());
  std::erase(names_after, "stranger");
  EXPECT_EQ(names_after, names);
}

void flip_in_line(std::string& file, int line, std::size_t offset) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  char& c = file[start + offset];
  c = c == 'A' ? 'B' : 'A';
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackageInstallRefused,
    ::testing::Values(
        BadPackage{"OtherKey",
                   [](std::string&, std::string& signature, const std::filesystem::path& dir) {
                     MinisignKey stranger(dir / "stranger");
                     signature = stranger.sign(dir / "package.tar.gz");
                   }},
        BadPackage{"FlippedPackageByte",
                   [](std::string& package, std::string&, const std::filesystem::path&) {
                     package[package.size() / 2] ^= 0x20;
                   }},
        BadPackage{"FlippedSignatureByte",
                   [](std::string&, std::string& signature, const std::filesystem::path&) {
                     flip_in_line(signature, 1, 30);
                   }},
        BadPackage{"TamperedTrustedComment",
                   [](std::string&, std::string& signature, const std::filesystem::path&) {
                     const std::size_t at = signature.find("2.1.0");
                     // Keeps the file's length and layout, so only the content of the trusted
                     // comment differs.
                     signature.replace(at, 5, "9.9.9");
                   }},
        BadPackage{"FlippedGlobalSignatureByte",
                   [](std::string&, std::string& signature, const std::filesystem::path&) {
                     flip_in_line(signature, 3, 10);
                   }},
        BadPackage{"NoSignature", [](std::string&, std::string& signature,
                                     const std::filesystem::path&) { signature.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageInstallTest, SignedButDamagedArchiveLeavesTheFolderUnchanged) {
  const auto before = updater_test::snapshot(program_);
  // Dropping the last 40 bytes breaks the archive. Signing the cut bytes lets verification pass,
  // so the refusal must come from unpacking.
  const std::string damaged = package_.substr(0, package_.size() - 40);
  updater_test::write_file(dir_ / "damaged.tar.gz", damaged);
  const std::string signature = key_.sign(dir_ / "damaged.tar.gz");
  auto installed = verify_and_install(updater_for(key_), damaged, signature);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("damaged update package"), std::string::npos)
      << installed.error();
  EXPECT_EQ(updater_test::snapshot(program_), before);
  // No temporary or backup folder is left beside program.
  EXPECT_EQ(updater_test::folder_names(dir_.path()),
            (std::vector<std::string>{"damaged.tar.gz", "damaged.tar.gz.minisig", "key",
                                      "package.tar.gz", "program", "release"}));
}

TEST_F(PackageInstallTest, SignedPackageWithAnEscapingEntryLeavesTheFolderUnchanged) {
  const auto before = updater_test::snapshot(program_);
  const std::string evil = updater_test::TarBuilder()
                               .file("solvaren", "new program")
                               .symlink("escape", "../../etc")
                               .gzip_tar();
  updater_test::write_file(dir_ / "evil.tar.gz", evil);
  // The package is validly signed, so it is the extraction's link check that must refuse
  // ../../etc.
  auto installed = verify_and_install(updater_for(key_), evil, key_.sign(dir_ / "evil.tar.gz"));
  ASSERT_FALSE(installed);
  EXPECT_EQ(updater_test::snapshot(program_), before);
}

// The list holds nextjs-server, the folder that the layout errors below expect beside the program.
InstalledProgram shipped_program(const std::filesystem::path& executable) {
  return InstalledProgram{executable, {"nextjs-server"}};
}

TEST(PackageInstall, SharedSystemFoldersAndMissingFoldersAreRefused) {
  const std::string package = updater_test::TarBuilder().file("a", "b").gzip_tar();
  for (const char* folder : {"/", "/usr/bin", "/usr/local/bin"}) {
    // install_package is called directly, without verification, and must still refuse because of
    // where the executable lies.
    auto installed = install_package(package, shipped_program(std::filesystem::path(folder) / "x"));
    ASSERT_FALSE(installed) << folder;
    EXPECT_NE(installed.error().find("shared system folder"), std::string::npos)
        << installed.error();
  }
  // A folder that does not exist is refused too. Its message is not checked.
  EXPECT_FALSE(install_package(package, shipped_program("/nonexistent/oriel-update-test/x")));
}

// Folders that hold the program but are not laid out as it is shipped.
struct ForeignLayout {
  const char* name;
  void (*make)(const std::filesystem::path& folder, const std::filesystem::path& elsewhere);
  // fault is the text expected inside the parentheses of the layout error.
  const char* fault;
};

class PackageInstallForeignLayout : public PackageInstallTest,
                                    public ::testing::WithParamInterface<ForeignLayout> {};

TEST_P(PackageInstallForeignLayout, IsRefusedAndLeftByteIdentical) {
  const std::filesystem::path folder = dir_ / "bin";
  const std::filesystem::path elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directories(folder);
  // elsewhere holds a complete layout for the link cases to point at.
  updater_test::write_file(elsewhere / "nextjs-server" / "server.js", "a server elsewhere");
  updater_test::write_file(elsewhere / "solvaren", "the program elsewhere");
  GetParam().make(folder, elsewhere);
  const std::string signature = key_.sign(dir_ / "package.tar.gz");
  const auto before = updater_test::snapshot(folder);
  const auto names_before = updater_test::folder_names(dir_.path());

  // Verification must pass, so the refusal below is due to the folder's layout alone.
  auto verified = updater_for(key_).verify_package(package_, signature, *Version::parse("2.1.0"));
  ASSERT_TRUE(verified) << verified.error();
  auto installed = updater_for(key_).install(*verified, folder / "solvaren");
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("not laid out as the program is shipped (" +
                                   std::string(GetParam().fault) + ")"),
            std::string::npos)
      << installed.error();
  EXPECT_EQ(updater_test::snapshot(folder), before);
  // No temporary folder or moved copy is left in the test folder.
  EXPECT_EQ(updater_test::folder_names(dir_.path()), names_before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackageInstallForeignLayout,
    ::testing::Values(
        ForeignLayout{"AloneAmongOtherPrograms",
                      [](const std::filesystem::path& folder, const std::filesystem::path&) {
                        // The program sits among unrelated files, with no nextjs-server beside it.
                        updater_test::write_file(folder / "solvaren", "old program");
                        updater_test::write_file(folder / "other-tool", "another program");
                        updater_test::write_file(folder / "share" / "notes.txt", "notes");
                      },
                      "the folder nextjs-server is not beside the program"},
        ForeignLayout{"ServerFolderIsAFile",
                      [](const std::filesystem::path& folder, const std::filesystem::path&) {
                        updater_test::write_file(folder / "solvaren", "old program");
                        // A plain file stands where the server folder should be.
                        updater_test::write_file(folder / "nextjs-server", "a file");
                      },
                      "the folder nextjs-server is not beside the program"},
        ForeignLayout{
            "ServerFolderIsALink",
            [](const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
              updater_test::write_file(folder / "solvaren", "old program");
              // A link to a real server folder is not accepted as the folder itself.
              std::filesystem::create_directory_symlink(elsewhere / "nextjs-server",
                                                        folder / "nextjs-server");
            },
            "the folder nextjs-server is not beside the program"},
        ForeignLayout{
            "ProgramIsALink",
            [](const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
              // The program is a link to a copy elsewhere, which counts as the program not being
              // there.
              std::filesystem::create_symlink(elsewhere / "solvaren", folder / "solvaren");
              std::filesystem::create_directory(folder / "nextjs-server");
            },
            "the program solvaren is not there"},
        ForeignLayout{"ProgramIsMissing",
                      [](const std::filesystem::path& folder, const std::filesystem::path&) {
                        // The server folder is present but the program is not.
                        updater_test::write_file(folder / "other-tool", "another program");
                        std::filesystem::create_directory(folder / "nextjs-server");
                      },
                      "the program solvaren is not there"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageInstallTest, TheFolderKeepsItsPermissions) {
  // 0751 is set so the check can tell the folder's own mode apart from the mode a freshly created
  // folder would get.
  std::filesystem::permissions(program_, std::filesystem::perms(0751));
  const std::string signature = key_.sign(dir_ / "package.tar.gz");
  ASSERT_TRUE(verify_and_install(updater_for(key_), package_, signature));
  EXPECT_EQ(std::filesystem::status(program_).permissions(), std::filesystem::perms(0751));
}

}  // namespace
}  // namespace oriel::update
