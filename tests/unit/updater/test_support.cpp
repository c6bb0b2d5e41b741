/*
 * Implements the shared test helpers: temporary folders that clean themselves up, running an
 * outside program with its output captured, file and base64 helpers, minisign key pairs and
 * signatures made by running the minisign tool, folder snapshots for comparison, and an in-memory
 * gzip tar builder. MinisignKey builds on run_program and read_file. Its constructor makes a key
 * pair in a folder and keeps the public-key text, and sign runs the tool again with the stored
 * secret-key path. TarBuilder only records entries, and gzip_tar turns the whole list into bytes
 * in one pass.
 */
#include "test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace updater_test {

// mkdtemp replaces the XXXXXX in place, so the buffer must be writable and afterwards holds the
// created folder's name. canonical then resolves any symbolic link in the temporary-files path.
TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "oriel-update-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = std::filesystem::canonical(pattern);
}

// Every error goes into ignored, so the destructor never throws, even if the folder is already
// gone.
TempDir::~TempDir() {
  std::error_code ignored;
  // Folders made read-only by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Owner read, write and search are added to each folder before the iterator descends into it,
    // because its entries can be neither listed nor removed without them. Symbolic links are
    // skipped because permissions follows them and would change their targets.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

// The child's standard output and error both go to the pipe's write end, and standard input reads
// /dev/null, so a program that asks for input gets end of file instead of waiting. posix_spawnp
// looks argv[0] up on PATH.
ProgramResult run_program(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  std::vector<char*> args;
  // The pointers point into argv's own strings, which outlive the spawn, and the array must end
  // with a null pointer.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end before reading. Otherwise read would never see end of file,
  // because the parent itself would still hold a writer.
  close(pipe_fds[1]);
  ProgramResult result;
  // When the spawn fails, exit_code keeps its default of -1 and output carries the message instead
  // of program output.
  if (spawned != 0) {
    close(pipe_fds[0]);
    result.output = "could not start " + argv[0];
    return result;
  }
  char buffer[4096];
  // Reads until end of file, which comes only once the child has closed or exited with its copies
  // of the write end.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, the same as one that could not be started.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Binary mode returns the bytes unchanged, including NUL bytes and carriage returns.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Missing parent folders are created first, and an existing file is truncated. A failed open or
// write is only detected after the write.
void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string to_base64(std::string_view bytes) {
  // sodium_base64_encoded_len counts the terminating NUL, so 3 bytes give 5 and the last character
  // is cut off to leave 4. A 114-byte file gives 152 characters.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// -W leaves the secret key without a password, so later signing needs no input, which standard
// input from /dev/null could not give. -f overwrites key files already in the folder.
MinisignKey::MinisignKey(const std::filesystem::path& folder) : secret_key_(folder / "key.sec") {
  std::filesystem::create_directories(folder);
  const std::filesystem::path public_key = folder / "key.pub";
  ProgramResult made = run_program(
      {"minisign", "-G", "-W", "-f", "-p", public_key.string(), "-s", secret_key_.string()});
  if (made.exit_code != 0) throw std::runtime_error("minisign -G failed: " + made.output);
  public_key_file_ = read_file(public_key);
}

std::string MinisignKey::sign(const std::filesystem::path& file, bool legacy,
                              const std::string& trusted_comment) const {
  // The signature goes next to the file with ".minisig" appended, overwriting an earlier one. -l
  // selects the legacy form, and an empty trusted comment leaves the tool's own default.
  const std::filesystem::path signature = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S",          "-s", secret_key_.string(),
                                   "-m",       file.string(), "-x", signature.string()};
  if (legacy) argv.push_back("-l");
  if (!trusted_comment.empty()) {
    argv.push_back("-t");
    argv.push_back(trusted_comment);
  }
  ProgramResult signed_file = run_program(argv);
  if (signed_file.exit_code != 0)
    throw std::runtime_error("minisign -S failed: " + signed_file.output);
  return read_file(signature);
}

oriel::Json settings_for(const std::string& endpoint, const MinisignKey& key) {
  return oriel::Json{{"endpoints", oriel::Json::array({endpoint})},
                     {"pubkey", key.pubkey_setting()}};
}

// Google Test calls this to print Node values in failure messages. The mode is shown in octal, and
// content longer than 40 characters is cut and marked with "...".
void PrintTo(const Node& node, std::ostream* out) {
  *out << node.kind << " " << std::oct << node.mode << std::dec << " \""
       << node.content.substr(0, 40) << (node.content.size() > 40 ? "...\"" : "\"");
}

Snapshot snapshot(const std::filesystem::path& folder) {
  Snapshot nodes;
  // lstat is used instead of stat, so a symbolic link is recorded with its target text rather than
  // as whatever it points to.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0) throw std::runtime_error("lstat failed");
    Node node;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    node.mode = info.st_mode & 07777;
    if (S_ISLNK(info.st_mode)) {
      node.kind = 'l';
      node.content = std::filesystem::read_symlink(entry.path()).string();
    } else if (S_ISDIR(info.st_mode)) {
      node.kind = 'd';
    } else if (S_ISREG(info.st_mode)) {
      node.kind = 'f';
      node.content = read_file(entry.path());
    }
    // Keys are relative to the folder, and the sorted map makes equal trees compare equal whatever
    // order the iterator visited them in.
    nodes.emplace(entry.path().lexically_relative(folder).string(), std::move(node));
  }
  return nodes;
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so names are sorted to make results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Each builder method only appends an Entry and returns *this so calls can be chained. Nothing is
// encoded until gzip_tar.
TarBuilder& TarBuilder::file(const std::string& name, const std::string& content, unsigned mode) {
  entries_.push_back({name, 'f', content, mode});
  return *this;
}
TarBuilder& TarBuilder::folder(const std::string& name, unsigned mode) {
  entries_.push_back({name, 'd', "", mode});
  return *this;
}
TarBuilder& TarBuilder::symlink(const std::string& name, const std::string& target) {
  entries_.push_back({name, 'l', target, 0777});
  return *this;
}
// A hard link is stored with only the target name and never carries content of its own.
TarBuilder& TarBuilder::hardlink(const std::string& name, const std::string& target) {
  entries_.push_back({name, 'h', target, 0644});
  return *this;
}
TarBuilder& TarBuilder::device(const std::string& name) {
  entries_.push_back({name, 'c', "", 0666});
  return *this;
}
TarBuilder& TarBuilder::fifo(const std::string& name) {
  entries_.push_back({name, 'p', "", 0644});
  return *this;
}

std::string TarBuilder::gzip_tar() const {
  struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
  };
  struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
  };
  // The whole compressed output must fit in this 4 MiB buffer. used receives the number of bytes
  // actually written.
  std::string buffer(1 << 22, '\0');
  size_t used = 0;
  std::unique_ptr<archive, WriterDeleter> writer(archive_write_new());
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  // A value of 1 stops libarchive from padding the last block to the full block size, so the
  // result ends where the data ends.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("archive_write_open_memory failed");
  for (const Entry& item : entries_) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), item.name.c_str());
    archive_entry_set_perm(entry.get(), item.mode);
    // Every entry gets the same fixed modification time rather than the current time.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    switch (item.kind) {
      case 'f':
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.data.size()));
        break;
      case 'd':
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case 'l':
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.data.c_str());
        break;
      case 'h':
        // A hard-link entry has the regular-file type plus a link target. No data is written for
        // it, because only 'f' entries write data.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.data.c_str());
        break;
      case 'c':
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdev(entry.get(), makedev(1, 3));
        break;
      case 'p':
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
    }
    // A refused header throws with libarchive's own message rather than producing a package that
    // silently lacks the entry.
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
      throw std::runtime_error(std::string("archive_write_header: ") +
                               archive_error_string(writer.get()));
    // The size in a file's header equals data.size(), so exactly that many bytes follow it. Empty
    // files need no data call.
    if (item.kind == 'f' && !item.data.empty())
      archive_write_data(writer.get(), item.data.data(), item.data.size());
  }
  // Closing flushes the final block and the gzip trailer, and only after that does used hold the
  // final length.
  archive_write_close(writer.get());
  buffer.resize(used);
  return buffer;
}

}  // namespace updater_test
