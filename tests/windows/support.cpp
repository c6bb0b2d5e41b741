#include "support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "lib/os/windows/wide.h"

namespace solvaren::testing {

using os::windows::to_utf8;

std::filesystem::path own_folder() {
  // Sized for the longest Windows path. The resize keeps only the count GetModuleFileNameW
  // returns, which leaves out the terminating null, so a failed call (0) yields an empty path.
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return std::filesystem::path(path).parent_path();
}

os::StartSpec serving_standin(uint16_t port) {
  os::StartSpec spec;
  spec.program = own_folder() / "node.exe";
  spec.extra_env = {{"PORT", std::to_string(port)}, {"SOLVAREN_STANDIN_SERVE", "1"}};
  return spec;
}

ScratchDir::ScratchDir() {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  // The first free name of this process's series.
  for (unsigned attempt = 0;; ++attempt) {
    path_ =
        std::filesystem::path(temp) /
        ("solvaren-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
    // Any failure of CreateDirectoryW, not only a taken name, moves on to the next attempt number,
    // e.g. from solvaren-test-1234-0 to solvaren-test-1234-1.
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::wstring> variable(const wchar_t* name) {
  // With no buffer the call returns the needed size including the terminator, e.g. 3 for "ab", or
  // 0 when the variable is absent.
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  // Filled, the call returns the length without the terminator (2 for "ab"), so the resize drops
  // the trailing null.
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

ScopedVariable::ScopedVariable(std::wstring name, std::optional<std::wstring> value)
    : name_(std::move(name)), earlier_(variable(name_.c_str())) {
  SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
}

ScopedVariable::~ScopedVariable() {
  // Puts back the value seen at construction, or deletes the variable when it had none.
  SetEnvironmentVariableW(name_.c_str(), earlier_ ? earlier_->c_str() : nullptr);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits on '\n' only, so a preceding '\r' stays in the line. A final newline adds no empty line
// but inner blank lines stay, e.g. "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {

std::vector<StartRecord> read_records(const std::filesystem::path& folder) {
  std::vector<std::pair<unsigned long, StartRecord>> found;
  // Every .json file must parse and hold all five fields, and its stem must be a number for stoul;
  // otherwise the call throws.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    const auto json = nlohmann::json::parse(read_file(entry.path()));
    StartRecord record;
    record.program = json.at("program").get<std::string>();
    record.command_line = json.at("command_line").get<std::string>();
    record.argv = json.at("argv").get<std::vector<std::string>>();
    record.cwd = json.at("cwd").get<std::string>();
    record.env = json.at("env").get<std::vector<std::string>>();
    found.emplace_back(std::stoul(entry.path().stem().string()), std::move(record));
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StartRecord> records;
  for (auto& [pid, record] : found) records.push_back(std::move(record));
  return records;
}

}  // namespace

std::vector<StartRecord> wait_for_records(const std::filesystem::path& folder, size_t count) {
  std::vector<StartRecord> records;
  poll(
      [&] {
        records = read_records(folder);
        // Each poll rereads the whole folder. When the minute runs out, the last and possibly
        // short snapshot is returned, so callers check its size.
        return records.size() >= count;
      },
      std::chrono::minutes(1), std::chrono::milliseconds(50));
  return records;
}

StandinRecords::StandinRecords() : variable_(L"SOLVAREN_STANDIN_RECORDS", dir_.path().wstring()) {}

// Synchronize and limited query rights suffice to wait and read the exit code. A process that
// cannot be opened leaves process_ null, which found() reports.
ProcessObserver::ProcessObserver(DWORD pid)
    : process_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {}

ProcessObserver::~ProcessObserver() {
  if (process_ != nullptr) CloseHandle(process_);
}

std::optional<DWORD> wait_exit_code(HANDLE process, std::chrono::milliseconds limit) {
  if (process == nullptr) return std::nullopt;
  // The limit is cut to a DWORD of milliseconds; a timeout and a failed wait both give nothing.
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process, &exit_code)) return std::nullopt;
  return exit_code;
}

std::optional<DWORD> ProcessObserver::wait_exit_code(std::chrono::milliseconds limit) const {
  return testing::wait_exit_code(process_, limit);
}

}  // namespace solvaren::testing
