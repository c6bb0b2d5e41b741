// Unpacking update packages: what a package may hold, and every way out of the folder refused.
#include "updater/package_extract.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace oriel::update {
namespace {

using updater_test::Node;
using updater_test::Snapshot;
using updater_test::TarBuilder;
using updater_test::TempDir;

// One package holds each allowed kind of entry. It has folders with and without their own entries,
// files, links that stay inside the folder, a hard link and a set-user-id file.
TEST(PackageExtract, UnpacksFilesFoldersAndInsideLinks) {
  TempDir dir;
  const std::filesystem::path target = dir / "new";
  std::filesystem::create_directory(target);
  const std::string package = TarBuilder()
                                  .folder("./")
                                  .file("./solvaren", "#!/bin/sh\n", 0755)
                                  .folder("./nextjs-server", 0750)
                                  .file("./nextjs-server/server.js", "serve()", 0644)
                                  .file("lib/deep/data.bin", std::string(100000, '\x7f'))
                                  .symlink("current", "nextjs-server/server.js")
                                  .symlink("lib/deep/up", "../../solvaren")
                                  .hardlink("copy.js", "nextjs-server/server.js")
                                  .file("setuid-tool", "x", 04755)
                                  .gzip_tar();
  auto extracted = extract_package(package, target);
  ASSERT_TRUE(extracted) << extracted.error();
  // The hard link appears as a regular file with its target's content and mode. The 04755 file
  // keeps only 0755.
  const Snapshot expected = {
      {"copy.js", Node{'f', 0644, "serve()"}},
      {"current", Node{'l', 0777, "nextjs-server/server.js"}},
      {"lib", Node{'d', 0755, ""}},
      {"lib/deep", Node{'d', 0755, ""}},
      {"lib/deep/data.bin", Node{'f', 0644, std::string(100000, '\x7f')}},
      {"lib/deep/up", Node{'l', 0777, "../../solvaren"}},
      {"nextjs-server", Node{'d', 0750, ""}},
      {"nextjs-server/server.js", Node{'f', 0644, "serve()"}},
      {"setuid-tool", Node{'f', 0755, "x"}},  // set-user-id dropped
      {"solvaren", Node{'f', 0755, "#!/bin/sh\n"}},
  };
  Snapshot actual = updater_test::snapshot(target);
  // Folders made on the way get the process's default mode; compare the kind only.
  for (const char* implicit : {"lib", "lib/deep"}) actual[implicit].mode = 0755;
  // Symbolic links' own mode bits carry no meaning on Linux.
  for (const char* link : {"current", "lib/deep/up"}) actual[link].mode = 0777;
  EXPECT_EQ(actual, expected);
}

// error_part is text that the refusal message must contain.
struct Refusal {
  const char* name;
  TarBuilder package;
  const char* error_part;
};

class PackageExtractRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(PackageExtractRefused, NothingLeavesTheFolder) {
  TempDir dir;
  const std::filesystem::path target = dir / "new";
  std::filesystem::create_directory(target);
  // The sibling folder and its file stand for what an escape would reach.
  std::filesystem::create_directory(dir / "outside");
  updater_test::write_file(dir / "outside" / "keep.txt", "unchanged");
  const Snapshot before = updater_test::snapshot(dir / "outside");

  auto extracted = extract_package(GetParam().package.gzip_tar(), target);
  ASSERT_FALSE(extracted);
  EXPECT_NE(extracted.error().find(GetParam().error_part), std::string::npos) << extracted.error();
  // The sibling stays exactly as it was.
  EXPECT_EQ(updater_test::snapshot(dir / "outside"), before);
  // The parent still holds only these two folders, so nothing was created beside the target
  // either.
  EXPECT_EQ(updater_test::folder_names(dir.path()), (std::vector<std::string>{"new", "outside"}));
}

// In the escaping-through-symlink case, x's target a/../y has ".." after a name, which
// link_target_stays_inside refuses. In the replacing-folder case, d already exists as a folder
// made for d/x when the symlink d arrives.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageExtractRefused,
    ::testing::Values(
        Refusal{"AbsoluteName", TarBuilder().file("/tmp/evil", "x"), "absolute"},
        Refusal{"DotDot", TarBuilder().file("../outside/keep.txt", "x"), ".."},
        Refusal{"DotDotInside", TarBuilder().file("a/../../outside/x", "x"), ".."},
        Refusal{"SymlinkAbsolute", TarBuilder().symlink("etc", "/etc"), "outside"},
        Refusal{"SymlinkUp", TarBuilder().symlink("out", "../outside"), "outside"},
        Refusal{"SymlinkUpFromDeep", TarBuilder().symlink("a/b/out", "../../../outside"),
                "outside"},
        Refusal{"SymlinkEscapingThroughAnotherSymlink",
                TarBuilder().symlink("a", ".").symlink("x", "a/../y"), "outside"},
        Refusal{"SymlinkReplacingAFolderOnTheWay", TarBuilder().file("d/x", "1").symlink("d", "."),
                "twice"},
        Refusal{"EntryBelowAFile", TarBuilder().file("f", "1").file("f/x", "2"), "below"},
        Refusal{"WriteThroughSymlink", TarBuilder().symlink("dir", ".").file("dir/x", "y"),
                "below a symbolic link"},
        Refusal{"SymlinkThenFileOfSameName", TarBuilder().symlink("x", "y").file("x", "z"),
                "twice"},
        Refusal{"DuplicateFile", TarBuilder().file("x", "1").file("x", "2"), "twice"},
        Refusal{"HardlinkOutside", TarBuilder().hardlink("pw", "/etc/passwd"), "hard link"},
        Refusal{"HardlinkUp", TarBuilder().hardlink("pw", "../outside/keep.txt"), "hard link"},
        Refusal{"HardlinkToUnknown", TarBuilder().hardlink("a", "b"), "hard link"},
        Refusal{"HardlinkToSymlink",
                TarBuilder().symlink("l", "f").file("f", "x").hardlink("h", "l"), "hard link"},
        Refusal{"CharacterDevice", TarBuilder().device("null"), "not a file, folder or link"},
        Refusal{"Fifo", TarBuilder().fifo("pipe"), "not a file, folder or link"},
        Refusal{"Empty", TarBuilder(), "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageExtract, DamagedArchivesAreRefused) {
  // A genuine archive, later cut in half for the truncated case.
  const std::string good = TarBuilder().file("a", std::string(5000, 'a')).gzip_tar();
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"not gzip", "plain text, not an archive"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"empty", ""},
  };
  // Each input gets its own new folder. Only the refusal is checked, not the message.
  for (const auto& [name, bytes] : damaged) {
    TempDir dir;
    std::filesystem::create_directory(dir / "new");
    auto extracted = extract_package(bytes, dir / "new");
    EXPECT_FALSE(extracted) << name;
  }
}

TEST(PackageExtract, SizeLimitsAreKept) {
  TempDir dir;
  std::filesystem::create_directory(dir / "new");
  const std::string package =
      TarBuilder().file("a", std::string(3000, 'a')).file("b", "bb").gzip_tar();
  // The first limit value, 2000, is below the size of the 3000-byte file.
  EXPECT_FALSE(extract_package(package, dir / "new", ExtractLimits{2000, 100}));
  // Gives the second call an empty folder, as the first call had.
  std::filesystem::remove_all(dir / "new");
  std::filesystem::create_directory(dir / "new");
  // The second limit value is 1, against a package of two files. The first value, 1 << 20 =
  // 1048576, leaves room for the content.
  EXPECT_FALSE(extract_package(package, dir / "new", ExtractLimits{1 << 20, 1}));
}

TEST(PackageExtract, EntryNamesAndLinkTargets) {
  // Empty components and "." are dropped, and the trailing slash is removed.
  EXPECT_EQ(*normalise_entry_name("./a//b/./c/"), "a/b/c");
  // "./" names the target folder itself and is given as the empty name.
  EXPECT_EQ(*normalise_entry_name("./"), "");
  EXPECT_FALSE(normalise_entry_name(""));
  EXPECT_FALSE(normalise_entry_name("/a"));
  EXPECT_FALSE(normalise_entry_name("a/.."));
  // Targets are judged from the link's folder. From a/b, two ".." steps reach the top, which is
  // allowed; the same two from a go above it and are refused further down.
  EXPECT_TRUE(link_target_stays_inside("a/b/link", "../../x"));
  EXPECT_TRUE(link_target_stays_inside("a/link", "./../x/./y"));
  EXPECT_FALSE(link_target_stays_inside("link", "./x/../y"));  // ".." after a name
  EXPECT_FALSE(link_target_stays_inside("a/link", "../../x"));
  EXPECT_FALSE(link_target_stays_inside("link", "x/../../y"));
  // Absolute targets and empty targets are both refused.
  EXPECT_FALSE(link_target_stays_inside("link", "/x"));
  EXPECT_FALSE(link_target_stays_inside("link", ""));
}

}  // namespace
}  // namespace oriel::update
