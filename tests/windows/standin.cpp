// A stand-in for a system program (cmd, taskkill, node, CheckNetIsolation): built once and
// copied under each program's name beside the test executables, where the program search
// finds it first. What it does beyond the record depends on the name it runs under.
//
// Every stand-in writes a record of how it was started (its own path, the command line as
// received, the arguments as CommandLineToArgvW splits them, the working directory and the
// environment) as a JSON file into the folder named by SOLVAREN_STANDIN_RECORDS.
// The cmd stand-in then prints the bytes of the file named by SOLVAREN_STANDIN_NETSTAT.
// The node stand-in writes one line to standard output and one to standard error; with
// SOLVAREN_STANDIN_SERVE=1 it then answers HTTP on 127.0.0.1:$PORT until it is killed.
// With SOLVAREN_STANDIN_KILL=1 the taskkill stand-in ends the process named by /PID (exit
// code 1), as the real one does with /F.
// Windows Sockets before the rest of the Windows headers.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lib/os/windows/wide.h"

namespace {

using solvaren::os::windows::to_utf8;
using solvaren::os::windows::to_wide;

std::optional<std::wstring> variable(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

std::wstring module_path() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

nlohmann::json describe_start() {
  nlohmann::json record;
  record["program"] = to_utf8(module_path());
  const wchar_t* command_line = GetCommandLineW();
  record["command_line"] = to_utf8(command_line);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(command_line, &count);
  record["argv"] = nlohmann::json::array();
  for (int i = 0; i < count; ++i) record["argv"].push_back(to_utf8(argv[i]));
  LocalFree(argv);
  std::wstring cwd(32768, L'\0');
  cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
  record["cwd"] = to_utf8(cwd);
  record["env"] = nlohmann::json::array();
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    record["env"].push_back(to_utf8(entry));
  }
  FreeEnvironmentStringsW(strings);
  return record;
}

// Written under a temporary name and renamed, so that readers never see half a record.
void write_record(const nlohmann::json& record) {
  const auto folder = variable(L"SOLVAREN_STANDIN_RECORDS");
  if (!folder) return;
  const std::wstring base = *folder + L"\\" + std::to_wstring(GetCurrentProcessId());
  const std::wstring partial = base + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = record.dump();
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), (base + L".json").c_str(), MOVEFILE_REPLACE_EXISTING);
}

void write_to(DWORD stream, std::string_view bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
            nullptr);
}

void print_netstat_fixture() {
  const auto fixture = variable(L"SOLVAREN_STANDIN_NETSTAT");
  if (!fixture) return;
  HANDLE file = CreateFileW(fixture->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    write_to(STD_OUTPUT_HANDLE, std::string_view(buffer, got));
  }
  CloseHandle(file);
  write_to(STD_ERROR_HANDLE, "stand-in cmd: this goes nowhere\r\n");
}

// Answers every connection with a status line and a short body, until killed.
int serve_http() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
  const auto port = variable(L"PORT");
  if (!port) return 3;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::stoi(*port)));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0) {
    return 4;
  }
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    char request[2048];
    recv(client, request, sizeof(request), 0);
    const std::string_view answer =
        "HTTP/1.1 200 Stand-in OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(client, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(client, SD_SEND);
    closesocket(client);
  }
}

void kill_named_process() {
  if (variable(L"SOLVAREN_STANDIN_KILL") != std::wstring(L"1")) return;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i + 1 < count; ++i) {
    if (lstrcmpiW(argv[i], L"/PID") != 0) continue;
    const DWORD pid = static_cast<DWORD>(wcstoul(argv[i + 1], nullptr, 10));
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process != nullptr) {
      TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
  LocalFree(argv);
}

bool runs_as(const wchar_t* name) {
  std::wstring file = module_path();
  file = file.substr(file.find_last_of(L"\\/") + 1);
  return lstrcmpiW(file.c_str(), name) == 0;
}

}  // namespace

int main() {
  write_record(describe_start());
  if (runs_as(L"cmd.exe")) print_netstat_fixture();
  if (runs_as(L"taskkill.exe")) kill_named_process();
  if (runs_as(L"node.exe")) {
    write_to(STD_OUTPUT_HANDLE, "stand-in node: standard output\n");
    write_to(STD_ERROR_HANDLE, "stand-in node: standard error\n");
    if (variable(L"SOLVAREN_STANDIN_SERVE") == std::wstring(L"1")) return serve_http();
  }
  return 0;
}
