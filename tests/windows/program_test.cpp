// solvaren.exe as a whole under Wine: a normal start from a copy of its folder (a leftover
// listener on the port, the bundled node.exe answering HTTP), its window, closing it; a
// start without the server folder; start-up failures that end it with exit code 101.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "lib/os/os.h"
#include "lib/os/windows/wide.h"
#include "lib/quoted_path.h"
#include "program_run.h"
#include "support.h"
#include "win32/wide_text.h"

namespace solvaren {
namespace {

using namespace std::chrono_literals;
using testing::ProcessObserver;
using testing::ProgramRun;
using testing::ScopedVariable;
using testing::window_text;

constexpr auto kStartLimit = 60s;

// The lines the program writes itself, without the stand-in server's output.
std::vector<std::string> own_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> own;
  for (const auto& line : lines) {
    if (!line.starts_with("stand-in node:")) own.push_back(line);
  }
  return own;
}

uint32_t number_after(const std::string& line, const std::string& prefix) {
  return static_cast<uint32_t>(std::stoul(line.substr(prefix.size())));
}

// A stand-in node.exe of the tests' own folder answering HTTP on 127.0.0.1:3456, as a
// server left over from an earlier run would.
os::ChildProcess start_leftover_listener() {
  auto child = os::start(testing::serving_standin(3456));
  EXPECT_TRUE(child.has_value());
  testing::poll([] { return os::TcpStream::connect("127.0.0.1", 3456, 500ms).has_value(); }, 60s,
                100ms);
  return child ? std::move(*child) : os::ChildProcess{};
}

SIZE client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

int scaled(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

TEST(Program, NormalStartShowsTheServerAndClosingEndsBoth) {
  testing::StandinRecords records;
  testing::ScratchDir fixtures;
  os::ChildProcess leftover = start_leftover_listener();
  ProcessObserver leftover_observer(leftover.id());
  const auto netstat = fixtures.path() / "netstat.txt";
  testing::write_file(netstat,
                      "  TCP    127.0.0.1:3456         0.0.0.0:0              LISTENING       " +
                          std::to_string(leftover.id()) + "\r\n");
  ScopedVariable fixture(L"SOLVAREN_STANDIN_NETSTAT", netstat.wstring());
  ScopedVariable kill(L"SOLVAREN_STANDIN_KILL", L"1");
  ScopedVariable serve(L"SOLVAREN_STANDIN_SERVE", L"1");

  ProgramRun program;
  program.start();
  ASSERT_NE(program.pid(), 0u);
  const auto log = own_lines(program.wait_for_log_line("navigate() result: ", kStartLimit));
  ASSERT_EQ(log.size(), 9u) << testing::read_file(program.log_path());
  EXPECT_EQ(log[0], "resource_dir = " + quote_path(program.folder()));
  EXPECT_EQ(log[1], "server_dir exists = true");
  EXPECT_EQ(log[2], "server.js exists = true");
  EXPECT_EQ(log[3], "using bundled node at " + quote_path(program.folder() / "node.exe"));
  EXPECT_EQ(log[4], "killed leftover pid " + std::to_string(leftover.id()));
  ASSERT_TRUE(log[5].starts_with("node spawned OK, pid = ")) << log[5];
  EXPECT_TRUE(std::regex_match(log[6], std::regex("HTTP test after [0-9]+ polls: "
                                                  "HTTP/1.1 200 Stand-in OK")))
      << log[6];
  EXPECT_EQ(log[7], "server still up after 1s wait: true");
  EXPECT_EQ(log[8], "navigate() result: true");
  EXPECT_EQ(leftover_observer.wait_exit_code(10s), 1u);  // killed by the port check

  const uint32_t server_pid = number_after(log[5], "node spawned OK, pid = ");
  ProcessObserver server(server_pid);
  ASSERT_TRUE(server.found());
  bool exemption_requested = false;
  for (const auto& started : records.wait_for(5)) {
    if (started.argv == std::vector<std::string>{"CheckNetIsolation.exe", "LoopbackExempt", "-a",
                                                 "-n=Microsoft.Win32WebViewHost_cw5n1h2txyewy"}) {
      exemption_requested = true;
    }
  }
  EXPECT_TRUE(exemption_requested);

  HWND window = program.wait_for_window(10s);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_text(window), "Solvaren");
  // The browser view's address ends at the server (navigation is carried out on the main
  // thread shortly after the watcher's request).
  HWND view = FindWindowExW(window, nullptr, L"OrielPlaceholderView", nullptr);
  ASSERT_NE(view, nullptr);
  testing::poll([&] { return window_text(view).ends_with("http://localhost:3456/"); }, 5s, 100ms);
  EXPECT_EQ(window_text(view), "This build has no browser view. Address: http://localhost:3456/");

  const UINT dpi = GetDpiForWindow(window);
  const SIZE inner = client_size(window);
  EXPECT_EQ(inner.cx, scaled(1280, dpi));
  EXPECT_EQ(inner.cy, scaled(800, dpi));
  RECT outer{};
  GetWindowRect(window, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);
  EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1);

  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  for (LONG_PTR bit : {WS_THICKFRAME, WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_SYSMENU, WS_CAPTION}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  // (The window's icons are checked in Win32Window: under Wine another process's window
  // icons cannot be read.)

  // Made smaller than allowed, it stops at its minimum inner size.
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const SIZE smallest = client_size(window);
  EXPECT_EQ(smallest.cx, scaled(900, dpi));
  EXPECT_EQ(smallest.cy, scaled(600, dpi));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait_exit_code(30s), 0u);
  EXPECT_EQ(server.wait_exit_code(10s), 1u);  // terminated on the exit event
}

TEST(Program, WithoutServerFolderTheStartFailsAndTheProgramRunsOn) {
  ProgramRun program({.server_folder = false});
  program.start();
  const auto log = own_lines(program.wait_for_log_line("node spawn FAILED: ", kStartLimit));
  ASSERT_EQ(log.size(), 5u) << testing::read_file(program.log_path());
  EXPECT_EQ(log[0], "resource_dir = " + quote_path(program.folder()));
  EXPECT_EQ(log[1], "server_dir exists = false");
  EXPECT_EQ(log[2], "server.js exists = false");
  EXPECT_EQ(log[3], "using bundled node at " + quote_path(program.folder() / "node.exe"));
  std::smatch failure;
  ASSERT_TRUE(std::regex_match(log[4], failure,
                               std::regex("node spawn FAILED: (.+) \\(os error ([0-9]+)\\)")))
      << log[4];
  EXPECT_EQ(failure[1].str(), oriel::win32::system_message(std::stoul(failure[2].str())));

  ASSERT_NE(program.wait_for_window(10s), nullptr);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(program.running());
  PostMessageW(program.wait_for_window(1s), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait_exit_code(30s), 0u);
}

TEST(Program, ALogThatCannotBeCreatedEndsTheStart) {
  ProgramRun program;
  std::filesystem::create_directory(program.log_path());  // a folder where the file would be
  program.start();
  EXPECT_EQ(program.wait_exit_code(kStartLimit), 101u);
  EXPECT_NE(program.standard_error().find("failed to create log: "), std::string::npos)
      << program.standard_error();
}

TEST(Program, AContextThatFailsToBuildEndsTheStartBeforeAnyWindow) {
  ProgramRun program({.program = L"solvaren_badcontext.exe"});
  program.start();
  EXPECT_EQ(program.wait_exit_code(kStartLimit), 101u);
  EXPECT_TRUE(program.standard_error().ends_with(
      "the generated Oriel `Context` panicked during creation\n"))
      << program.standard_error();
  EXPECT_FALSE(std::filesystem::exists(program.log_path()));
}

}  // namespace
}  // namespace solvaren
