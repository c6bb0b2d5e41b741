/*
 * Unpacks a gzip-compressed tar held in memory into a canonicalised destination with libarchive,
 * judging each entry before the disk writer sees it. extract_package resolves the destination and
 * starts a fresh Extractor. Extractor::run reads headers in order and passes each to unpack, which
 * normalises the name and checks it against the EntryLedger's record of earlier names, folders,
 * links and files. unpack then enforces the byte limit, rewrites paths to absolute ones under the
 * root, and writes the header and data. The entry count is limited in run, and the writer is
 * closed only after the last entry.
 */
#include "updater/package_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace oriel::update {
namespace {

// The deleters free the reader and writer on every early return from run.
struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteDeleter>;

// Empty parts and "." are dropped, so "./a//b/" gives {"a", "b"} and "./" gives nothing. ".." is
// kept for the callers to judge.
std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string archive_error(archive* a, std::string_view what) {
  const char* text = archive_error_string(a);
  // libarchive's own message is appended only when it has one.
  return "damaged update package: " + std::string(what) + (text ? std::string(": ") + text : "");
}

// Remembers what has been unpacked so far, to judge links and repeated names.
class EntryLedger {
 public:
  // Checks `name` (normalised) against the entries seen before and records it. A folder
  // made on the way to an earlier entry counts as seen, except for a folder entry.
  Expected<void> admit(const std::string& name, bool is_folder) {
    // A name already admitted fails. A non-folder also fails when an earlier entry's path made
    // that name a folder, e.g. file "a" after "a/b". A folder entry "a" after "a/b" is still
    // accepted.
    if (!seen_.insert(name).second || (!is_folder && folders_.count(name)))
      return fail("\"" + name + "\" appears twice");
    // Each prefix before a slash is a parent: for "a/b/c" the loop checks "a", then "a/b".
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      const std::string parent = name.substr(0, slash);
      // A parent recorded as a link or a file, hard links included, refuses the entry, so nothing
      // is placed below one.
      if (symlinks_.count(parent) || files_.count(parent))
        return fail("\"" + name + "\" lies below a symbolic link or file");
      folders_.insert(parent);
    }
    if (is_folder) folders_.insert(name);
    return {};
  }
  void add_symlink(const std::string& name) { symlinks_.insert(name); }
  void add_file(const std::string& name) { files_.insert(name); }
  bool is_file(const std::string& name) const { return files_.count(name) != 0; }

 private:
  // seen_ holds every admitted name, and folders_ holds parents plus folder entries. symlinks_ and
  // files_ are filled by the Extractor only after admission.
  std::set<std::string> seen_, folders_, symlinks_, files_;
};

class Extractor {
 public:
  Extractor(const std::filesystem::path& root, const ExtractLimits& limits)
      : root_(root), limits_(limits) {}

  Expected<void> run(std::string_view package) {
    ReadArchive reader(archive_read_new());
    WriteArchive writer(archive_write_disk_new());
    if (!reader || !writer) return fail("out of memory");
    // Only the gzip filter and the tar format are enabled; other compressions or formats fail at
    // open or at the first header.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Names are checked before they reach the writer and are then made absolute under the
    // (symlink-free) destination; the writer checks again for ".." and for symbolic links
    // met on the way.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // The reader works straight from the caller's buffer, so `package` must outlive the run.
    if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK)
      return fail(archive_error(reader.get(), "not a gzip-compressed tar file"));

    uint64_t entries = 0;
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(reader.get(), &entry);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK) return fail(archive_error(reader.get(), "unreadable entry"));
      // The count is checked before unpacking, so a limit of 200000 allows exactly 200000 entries,
      // root entries included.
      if (++entries > limits_.max_entries) return fail("the update package has too many entries");
      if (auto unpacked = unpack(reader.get(), writer.get(), entry); !unpacked) return unpacked;
    }
    // A package with no header at all fails; one holding only root entries passes this check.
    if (entries == 0) return fail("the update package is empty");
    // Closing lets the writer finish its pending work; a failure there fails the whole run.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
      return fail(archive_error(writer.get(), "could not finish unpacking"));
    return {};
  }

 private:
  // The "refused" prefix marks policy refusals, while read and write failures go through
  // archive_error.
  Expected<void> refuse(const std::string& why) { return fail("refused update package: " + why); }

  Expected<void> unpack(archive* reader, archive* writer, archive_entry* entry) {
    const char* raw_name = archive_entry_pathname(entry);
    if (raw_name == nullptr) return refuse("an entry has no name");
    // The normalised name is used for the ledger and for the path, e.g. "./bin//oriel" becomes
    // "bin/oriel".
    auto name = normalise_entry_name(raw_name);
    if (!name) return refuse(name.error());
    const mode_t type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    const char* symlink = archive_entry_symlink(entry);

    // An empty normalised name comes from entries such as "." or "./".
    if (name->empty()) {
      // The folder itself: only a folder entry may name it, and it changes nothing.
      if (type != AE_IFDIR || hardlink != nullptr)
        return refuse("the package's root is not a folder");
      return {};
    }
    // An entry that carries a hard-link target is never treated as a folder, whatever its type.
    const bool is_folder = type == AE_IFDIR && hardlink == nullptr;
    // Admission comes before the type checks, so a repeated name or one below a link is refused
    // whatever its type.
    if (auto admitted = ledger_.admit(*name, is_folder); !admitted) return refuse(admitted.error());

    if (hardlink != nullptr) {
      auto target = normalise_entry_name(hardlink);
      // The target must already be in files_, that is, an earlier regular file or hard link.
      // Forward references and links to folders or symbolic links fail.
      if (!target || !ledger_.is_file(*target))
        return refuse("hard link \"" + *name + "\" does not point to a file of the package");
      // The target is made absolute under the root, like the entry's own name. The size is zeroed
      // and copy_data is skipped for it.
      archive_entry_set_hardlink(entry, (root_ / *target).c_str());
      archive_entry_set_size(entry, 0);
      ledger_.add_file(*name);
    } else if (type == AE_IFLNK) {
      // Only the target is checked; it is written to disk as stored, still relative.
      if (symlink == nullptr || !link_target_stays_inside(*name, symlink))
        return refuse("symbolic link \"" + *name + "\" points outside the program's folder");
      ledger_.add_symlink(*name);
    } else if (type == AE_IFREG) {
      // The file's size is compared with the allowance still left, so the running sum cannot
      // overflow. With a 4 GiB limit and 3 GiB used, a 2 GiB file is refused (2 > 1), so
      // total_bytes_ never passes the limit.
      if (static_cast<uint64_t>(archive_entry_size(entry)) > limits_.max_total_bytes - total_bytes_)
        return refuse("the unpacked files are larger than the limit");
      total_bytes_ += static_cast<uint64_t>(archive_entry_size(entry));
      ledger_.add_file(*name);
    } else if (type != AE_IFDIR) {
      return refuse("\"" + *name + "\" is not a file, folder or link");
    }

    // Masking with 0777 keeps only the read, write and execute bits, which drops set-user-id,
    // set-group-id and sticky.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    // The path is rewritten only after every check, so the writer never sees the name as stored in
    // the package.
    archive_entry_set_pathname(entry, (root_ / *name).c_str());
    if (archive_write_header(writer, entry) != ARCHIVE_OK)
      return fail(archive_error(writer, "could not unpack \"" + *name + "\""));
    // Only regular files that are not hard links have data to copy.
    if (type == AE_IFREG && hardlink == nullptr) {
      if (auto copied = copy_data(reader, writer, *name); !copied) return copied;
    }
    if (archive_write_finish_entry(writer) != ARCHIVE_OK)
      return fail(archive_error(writer, "could not unpack \"" + *name + "\""));
    return {};
  }

  Expected<void> copy_data(archive* reader, archive* writer, const std::string& name) {
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      // Each block is written at the offset the reader reports for it.
      const int status = archive_read_data_block(reader, &block, &size, &offset);
      if (status == ARCHIVE_EOF) return {};
      if (status != ARCHIVE_OK)
        return fail(archive_error(reader, "could not read \"" + name + "\""));
      if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
        return fail(archive_error(writer, "could not write \"" + name + "\""));
    }
  }

  const std::filesystem::path root_;
  const ExtractLimits limits_;
  EntryLedger ledger_;
  // The running sum of the declared sizes of regular files admitted so far.
  uint64_t total_bytes_ = 0;
};

}  // namespace

Expected<std::string> normalise_entry_name(std::string_view name) {
  // An empty name is refused, whereas "./" normalises to "" and means the folder itself.
  if (name.empty()) return fail("an entry has an empty name");
  // Absolute names are refused before splitting, which would otherwise drop the leading slash.
  if (name.front() == '/') return fail("\"" + std::string(name) + "\" is an absolute name");
  std::string normalised;
  for (std::string_view part : split_components(name)) {
    // Any ".." is refused, even in "a/../b", which would stay inside.
    if (part == "..") return fail("\"" + std::string(name) + "\" climbs out with \"..\"");
    if (!normalised.empty()) normalised += '/';
    normalised += part;
  }
  return normalised;
}

bool link_target_stays_inside(std::string_view link_name, std::string_view target) {
  // Empty and absolute targets always count as leaving the folder.
  if (target.empty() || target.front() == '/') return false;
  // Depth of the folder that holds the link, counted from the program's folder. That folder
  // is a real one (no entry lies below a link), so climbing from it is exact.
  long depth = static_cast<long>(split_components(link_name).size()) - 1;
  // The depth is negative only for a link name with no components. For "bin/tool" the depth is 1:
  // "../lib/x" passes, but "../../x" fails.
  if (depth < 0) return false;
  // Only leading ".." are allowed: one after a name could climb out of wherever that name,
  // itself perhaps a link, leads.
  bool descending = false;
  // split_components drops "." and empty parts, so "./../x" still counts as a leading "..".
  for (std::string_view part : split_components(target)) {
    if (part == "..") {
      if (descending || --depth < 0) return false;
    } else {
      descending = true;
    }
  }
  // A target of only ".." parts may reach the program's folder itself, e.g. ".." from "a/link".
  return true;
}

Expected<void> extract_package(std::string_view package, const std::filesystem::path& destination,
                               const ExtractLimits& limits) {
  std::error_code error;
  // The writer refuses symbolic links on the way to an entry, so the destination's own path
  // must be free of them.
  const std::filesystem::path root = std::filesystem::canonical(destination, error);
  if (error) return fail("cannot unpack into " + destination.string() + ": " + error.message());
  // A new Extractor per call starts with an empty ledger and a byte total of zero.
  return Extractor(root, limits).run(package);
}

}  // namespace oriel::update
