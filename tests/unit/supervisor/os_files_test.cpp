// Files of the Linux OS layer: the log's create and append modes and the temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "temp_folder.h"

namespace solvaren {
namespace {

using testing::read_file;
using testing::TempFolder;

TEST(OsFilesTest, CreateEmptiesAndEveryHandleAppends) {
  TempFolder folder;
  std::filesystem::path path = folder.path() / "solvaren.log";
  {
    std::ofstream old(path);
    old << "from an earlier run\n";
  }
  os::Result<os::File> created = os::create_truncate(path);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(read_file(path), "");

  os::Result<os::File> other = os::open_append(path);
  ASSERT_TRUE(other.has_value());
  created->write_all("one\n");
  other->write_all("two\n");
  created->write_all("three\n");
  EXPECT_EQ(read_file(path), "one\ntwo\nthree\n");
}

TEST(OsFilesTest, OpenAppendNeverCreates) {
  TempFolder folder;
  std::filesystem::path path = folder.path() / "missing.log";
  os::Result<os::File> file = os::open_append(path);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().description, "No such file or directory (os error 2)");
  append_log_line(path, "lost");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OsFilesTest, CreateInAFolderThatIsNotThereFails) {
  TempFolder folder;
  os::Result<LogFile> log = LogFile::create(folder.path() / "no" / "solvaren.log");
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(log.error().description, "No such file or directory (os error 2)");
}

TEST(OsFilesTest, ExistsForFoldersAndFiles) {
  TempFolder folder;
  EXPECT_TRUE(os::exists(folder.path()));
  EXPECT_FALSE(os::exists(folder.path() / "nope"));
  std::ofstream(folder.path() / "file") << "x";
  EXPECT_TRUE(os::exists(folder.path() / "file"));
}

TEST(OsFilesTest, TempDirFollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  std::string saved_value = saved ? saved : "";
  ::setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/some/where"));
  EXPECT_EQ(log_file_path(), std::filesystem::path("/some/where/solvaren.log"));
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/tmp"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/tmp"));
  if (saved) ::setenv("TMPDIR", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace solvaren
