// Files of the Linux OS layer: the log's create and append modes and the temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "lib/log_file.h"
#include "lib/os/os.h"
#include "temp_folder.h"

namespace solvaren {
namespace {

using testing::read_file;
using testing::TempFolder;

// An existing file is emptied on create.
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
  // Both handles write at the current end, so interleaved writes land in call order instead of
  // overwriting each other.
  other->write_all("two\n");
  created->write_all("three\n");
  EXPECT_EQ(read_file(path), "one\ntwo\nthree\n");
}

TEST(OsFilesTest, OpenAppendNeverCreates) {
  TempFolder folder;
  std::filesystem::path path = folder.path() / "missing.log";
  os::Result<os::File> file = os::open_append(path);
  ASSERT_FALSE(file.has_value());
  // A missing file is never created. The OS error text comes back, and append_log_line then drops
  // its line without creating the file.
  EXPECT_EQ(file.error().description, "No such file or directory (os error 2)");
  append_log_line(path, "lost");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OsFilesTest, CreateInAFolderThatIsNotThereFails) {
  TempFolder folder;
  // Missing parent folders are not made.
  os::Result<LogFile> log = LogFile::create(folder.path() / "no" / "solvaren.log");
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(log.error().description, "No such file or directory (os error 2)");
}

std::filesystem::perms mode_of(const std::filesystem::path& path) {
  // Masks everything but the permission bits, so a comparison sees only a mode such as 0600.
  return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

TEST(OsFilesTest, TheLogIsCreatedForItsOwnerOnly) {
  TempFolder folder;
  std::filesystem::path fresh = folder.path() / "solvaren.log";
  ASSERT_TRUE(LogFile::create(fresh).has_value());
  // A fresh log is readable and writable by its owner only.
  EXPECT_EQ(mode_of(fresh), std::filesystem::perms(0600));

  // A log of an earlier version, readable by everyone, is narrowed too.
  std::filesystem::path earlier = folder.path() / "earlier.log";
  std::ofstream(earlier) << "old lines\n";
  std::filesystem::permissions(earlier, std::filesystem::perms(0644));
  ASSERT_TRUE(LogFile::create(earlier).has_value());
  // An existing 0644 log is both narrowed to 0600 and emptied.
  EXPECT_EQ(mode_of(earlier), std::filesystem::perms(0600));
  EXPECT_EQ(read_file(earlier), "");
}

// What stands at the log's path instead of a regular file, and the reason for the refusal.
struct NotALog {
  // Suffix of the generated test name.
  const char* name;
  // Builds the non-log at the first path, possibly pointing at the second.
  void (*make)(const std::filesystem::path& at, const std::filesystem::path& outside);
  // Exact error description both opens must report.
  const char* reason;
};

class NotALogTest : public ::testing::TestWithParam<NotALog> {};

// Neither the creating nor the appending open follows it, waits on it or writes through it.
TEST_P(NotALogTest, IsRefusedAndNothingOutsideIsTouched) {
  TempFolder folder;
  const std::filesystem::path at = folder.path() / "solvaren.log";
  // The outside file is what the non-log may lead to. Afterwards its content and its 0644 mode
  // must be unchanged.
  const std::filesystem::path outside = folder.path() / "precious.txt";
  std::ofstream(outside) << "keep me\n";
  std::filesystem::permissions(outside, std::filesystem::perms(0644));
  GetParam().make(at, outside);

  // Both the creating and the appending open must fail with the same description.
  os::Result<LogFile> created = LogFile::create(at);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().description, GetParam().reason);
  os::Result<os::File> appended = os::open_append(at);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().description, GetParam().reason);
  // append_log_line runs too, and the final checks show it wrote nothing outside.
  append_log_line(at, "lost");

  EXPECT_EQ(read_file(outside), "keep me\n");
  EXPECT_EQ(mode_of(outside), std::filesystem::perms(0644));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotALogTest,
    ::testing::Values(
        NotALog{"SymbolicLink",
                [](const std::filesystem::path& at, const std::filesystem::path& outside) {
                  std::filesystem::create_symlink(outside, at);
                },
                "Too many levels of symbolic links (os error 40)"},
        NotALog{"DanglingSymbolicLink",
                [](const std::filesystem::path& at, const std::filesystem::path& outside) {
                  // A dangling link gets the same error as a live one, so the refusal does not
                  // depend on the target existing.
                  std::filesystem::create_symlink(outside.parent_path() / "not-yet", at);
                },
                "Too many levels of symbolic links (os error 40)"},
        NotALog{"Folder",
                [](const std::filesystem::path& at, const std::filesystem::path&) {
                  std::filesystem::create_directory(at);
                },
                "Is a directory (os error 21)"},
        NotALog{"Fifo",
                [](const std::filesystem::path& at, const std::filesystem::path&) {
                  // With no reader, the fifo is refused as not a regular file instead of blocking
                  // the open.
                  ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                },
                "not a regular file"},
        NotALog{"FifoWithAReader",
                [](const std::filesystem::path& at, const std::filesystem::path&) {
                  // With a reader present, a write-only open of a fifo would succeed. The refusal
                  // must therefore come from the file type, not from the missing reader.
                  ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                  // Left open for the rest of the test process: a reader that never reads.
                  ASSERT_GE(::open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), 0);
                },
                "not a regular file"},
        NotALog{"Socket",
                [](const std::filesystem::path& at, const std::filesystem::path&) {
                  // Binding a Unix socket leaves a socket file at the path even after the
                  // descriptor is closed.
                  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
                  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                  ::close(fd);
                },
                "not a regular file"},
        NotALog{"HardLink",
                [](const std::filesystem::path& at, const std::filesystem::path& outside) {
                  // A hard link shares the outside file's data under a second name. Refusing it
                  // keeps truncation and mode changes away from outside.
                  std::filesystem::create_hard_link(outside, at);
                },
                "the file has other names (hard links)"}),
    [](const ::testing::TestParamInfo<NotALog>& info) { return std::string(info.param.name); });

TEST(OsFilesTest, ExistsForFoldersAndFiles) {
  TempFolder folder;
  // Folders count as existing, not only files.
  EXPECT_TRUE(os::exists(folder.path()));
  EXPECT_FALSE(os::exists(folder.path() / "nope"));
  std::ofstream(folder.path() / "file") << "x";
  EXPECT_TRUE(os::exists(folder.path() / "file"));
}

TEST(OsFilesTest, TempDirFollowsTmpdir) {
  // TMPDIR is saved and restored. A set value is used verbatim, and log_file_path is built under
  // it.
  const char* saved = std::getenv("TMPDIR");
  std::string saved_value = saved ? saved : "";
  ::setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/some/where"));
  EXPECT_EQ(log_file_path(), std::filesystem::path("/some/where/solvaren.log"));
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR, like an unset one, falls back to /tmp.
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/tmp"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(os::temp_dir(), std::filesystem::path("/tmp"));
  // Restore only a value that was there. When none was, the unsetenv above already leaves the
  // environment as before.
  if (saved) ::setenv("TMPDIR", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace solvaren
