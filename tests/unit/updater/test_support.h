// Helpers shared by the update facility's tests: temporary folders, running tools, minisign
// keys and signatures made by the real minisign program, folder snapshots and tar packages.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "oriel/json.h"

namespace updater_test {

// A fresh folder under the temporary-files folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  int exit_code = -1;
  std::string output;  // standard output and error together
};

// Runs a program with an argument list (no shell), waiting for it to end.
ProgramResult run_program(const std::vector<std::string>& argv);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);
std::string to_base64(std::string_view bytes);

// A key pair made by `minisign -G` in a folder of its own.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& folder);
  // Text of the public-key file.
  const std::string& public_key_file() const { return public_key_file_; }
  // The settings value: base64 of the public-key file.
  std::string pubkey_setting() const { return to_base64(public_key_file_); }
  // Signs `file` and returns the text of the signature file. Legacy signs the file itself
  // ("Ed"), otherwise its BLAKE2b-512 digest ("ED").
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "") const;

 private:
  std::filesystem::path secret_key_;
  std::string public_key_file_;
};

// Updater settings for one endpoint and key.
oriel::Json settings_for(const std::string& endpoint, const MinisignKey& key);

// Everything under a folder: relative path -> kind, permission bits and content (file
// contents or link target). Equal snapshots mean byte-for-byte equal folders.
struct Node {
  char kind = '?';  // 'f' file, 'd' folder, 'l' symbolic link
  unsigned mode = 0;
  std::string content;
  friend bool operator==(const Node&, const Node&) = default;
};
void PrintTo(const Node& node, std::ostream* out);
using Snapshot = std::map<std::string, Node>;
Snapshot snapshot(const std::filesystem::path& folder);

// The names of the entries directly in `folder`.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

// Builds a gzip-compressed tar in memory, entry by entry, including entries that a safe
// unpacker must refuse.
class TarBuilder {
 public:
  TarBuilder& file(const std::string& name, const std::string& content, unsigned mode = 0644);
  TarBuilder& folder(const std::string& name, unsigned mode = 0755);
  TarBuilder& symlink(const std::string& name, const std::string& target);
  TarBuilder& hardlink(const std::string& name, const std::string& target);
  TarBuilder& device(const std::string& name);
  TarBuilder& fifo(const std::string& name);
  std::string gzip_tar() const;

 private:
  struct Entry {
    std::string name;
    char kind;  // 'f', 'd', 'l' (symlink), 'h' (hard link), 'c' (character device), 'p' (fifo)
    std::string data;  // content or link target
    unsigned mode;
  };
  std::vector<Entry> entries_;
};

}  // namespace updater_test
