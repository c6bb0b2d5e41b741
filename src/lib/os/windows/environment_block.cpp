/*
 * Builds the environment a Windows child starts with. current_environment copies the calling
 * process's entries. make_child_environment drops each inherited entry whose name matches an added
 * variable without regard to case, then appends the additions and sorts by name. It then joins the
 * entries into one NUL-separated block and records the PATH value for the program search.
 */
#include "lib/os/windows/environment_block.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

namespace solvaren::os::windows {
namespace {

// The name ends at the first "=" after the first character: hidden per-drive entries such as
// "=C:=C:\dir" have names that begin with "=".
std::wstring_view name_of(std::wstring_view entry) {
  // The search starts at index 1, so a leading "=" belongs to the name: "=C:=C:\dir" has the name
  // "=C:", and an entry without "=" is all name.
  const size_t equals = entry.find(L'=', 1);
  return equals == std::wstring_view::npos ? entry : entry.substr(0, equals);
}

// Ordinal comparison with case ignored, so "Path" and "PATH" are one name; the result is one of
// the CSTR_ values.
int compare_names(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return compare_names(a, b) == CSTR_EQUAL;
}

}  // namespace

std::vector<std::wstring> current_environment() {
  std::vector<std::wstring> entries;
  wchar_t* strings = GetEnvironmentStringsW();
  if (strings == nullptr) return entries;
  // The block ends at an empty string, so each step skips the entry and its terminating NUL.
  for (const wchar_t* entry = strings; *entry != L'\0';) {
    std::wstring_view view(entry);
    entries.emplace_back(view);
    entry += view.size() + 1;
  }
  FreeEnvironmentStringsW(strings);
  return entries;
}

ChildEnvironment make_child_environment(
    std::vector<std::wstring> inherited,
    const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
  // Each addition also removes an earlier addition of the same name, so the last one given wins.
  for (const auto& [name, value] : extra) {
    std::erase_if(inherited,
                  [&](const std::wstring& entry) { return same_name(name_of(entry), name); });
    inherited.push_back(name + L"=" + value);
  }
  // A stable sort keeps entries with equal names in their current order.
  std::stable_sort(inherited.begin(), inherited.end(), [](const auto& a, const auto& b) {
    return compare_names(name_of(a), name_of(b)) == CSTR_LESS_THAN;
  });

  ChildEnvironment child;
  for (const auto& entry : inherited) {
    child.block.append(entry);
    child.block.push_back(L'\0');
    const std::wstring_view name = name_of(entry);
    // A name shorter than its entry means an "=" follows, and the value starts after it; with
    // several PATH entries the last one is kept.
    if (name.size() < entry.size() && same_name(name, L"PATH")) {
      child.path = entry.substr(name.size() + 1);
    }
  }
  // With no entries the block still needs two NULs; otherwise each entry's NUL plus this last one
  // end it.
  if (inherited.empty()) child.block.push_back(L'\0');
  child.block.push_back(L'\0');
  return child;
}

}  // namespace solvaren::os::windows
