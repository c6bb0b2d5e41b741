/*
 * Finds the executable file a program name stands for. `split_search_path` turns PATH-style values
 * into folder lists, `read_system_text` fetches the system and Windows folders with a growing
 * buffer, and `find_program` joins the folders in a fixed order and returns the first folder/name
 * pair that `is_file` accepts.
 */
#include "lib/os/windows/program_search.h"

#include <windows.h>

#include "win32/wide_text.h"

namespace solvaren::os::windows {
namespace {

bool is_file(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES covers both a missing and an unreadable path; a directory is rejected,
  // so a folder that happens to be called "node.exe" is skipped.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Calls `get(buffer, size)` (which returns the length, or the size it needs) until the
// buffer is large enough.
template <class Get>
std::wstring read_system_text(Get get) {
  // Starts at MAX_PATH wide characters and only grows.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    // Zero means the call failed; the empty result becomes an empty folder, which `find_program`
    // skips.
    if (length == 0) return {};
    // A result at least as large as the buffer is the size the call needs, so the buffer doubles
    // and the call runs again. For example, a 300-character folder gets 301 from the 260-slot
    // buffer, then 300 from the 520-slot buffer, and the buffer is cut to 300.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path own_folder() {
  return std::filesystem::path(oriel::win32::module_path()).parent_path();
}

std::wstring own_path_variable() {
  // With no buffer, the call returns the size including the terminating null.
  const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), needed);
  // On success the second call returns the length without the null. If PATH grew between the two
  // calls, the length is not below `needed` and the value becomes empty.
  value.resize(length < needed ? length : 0);
  return value;
}

bool has_folder(const std::filesystem::path& program) {
  // The colon catches drive-qualified names such as "C:node" as well as names that contain a
  // separator.
  return program.native().find_first_of(L"\\/:") != std::wstring::npos;
}

}  // namespace

std::vector<std::filesystem::path> split_search_path(std::wstring_view value) {
  std::vector<std::filesystem::path> folders;
  std::wstring current;
  bool in_quotes = false;
  for (const wchar_t c : value) {
    // A quote toggles grouping, so `"C:\a;b";D:` yields the two folders `C:\a;b` and `D:`.
    if (c == L'"') {
      in_quotes = !in_quotes;
    } else if (c == L';' && !in_quotes) {
      // Empty entries such as the one between ";;" are dropped.
      if (!current.empty()) folders.emplace_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) folders.emplace_back(current);
  return folders;
}

Result<std::filesystem::path> find_program(const std::filesystem::path& program,
                                           const std::optional<std::wstring>& child_path) {
  if (has_folder(program)) return program;
  std::filesystem::path name = program;
  // "node" becomes "node.exe", while a name that already has an extension, such as "x.cmd", is
  // kept as it is.
  if (!name.has_extension()) name += L".exe";

  std::vector<std::filesystem::path> folders;
  if (child_path) folders = split_search_path(*child_path);
  folders.push_back(own_folder());
  folders.emplace_back(read_system_text(GetSystemDirectoryW));
  folders.emplace_back(read_system_text(GetWindowsDirectoryW));
  for (auto& folder : split_search_path(own_path_variable())) folders.push_back(std::move(folder));

  for (const auto& folder : folders) {
    // Skipped so that a failed directory lookup never turns `candidate` into the bare name
    // relative to the current folder.
    if (folder.empty()) continue;
    const auto candidate = folder / name;
    if (is_file(candidate)) return candidate;
  }
  return oriel::fail(OsError{"program not found"});
}

}  // namespace solvaren::os::windows
