// The program as a user meets it: the start-page window, its size limits, the move to the
// local server, the command bridge from a served page, and the way the process ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "child_process.h"
#include "files.h"
#include "http_recorder.h"
#include "x11.h"

namespace solvaren::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr uint16_t kServerPort = 3456;
constexpr Rgb kStartPageBackground{15, 23, 42};  // #0f172a

// A page for the window once it moves to the server: it calls the bridge and reports the
// outcomes, and it holds a frame from another origin that tries to reach the bridge too.
const char* kServedPage = R"HTML(<!doctype html>
<html><body style="background:#ffffff">
<iframe src="http://127.0.0.1:3456/frame"></iframe>
<script>
async function settle(call) {
  try { return {ok: true, value: await call()}; }
  catch (error) { return {ok: false, value: error instanceof Error ? 'Error: ' + error.message : error}; }
}
(async () => {
  const report = {};
  report.bridge = typeof window.__oriel__;
  report.kill = await settle(() => window.__oriel__.invoke('kill_server'));
  report.execute = await settle(() => window.__oriel__.invoke('plugin:shell|execute', {program: 'sh'}));
  report.unknown = await settle(() => window.__oriel__.invoke('no_such_command'));
  fetch('/report?top=' + encodeURIComponent(JSON.stringify(report)));
})();
</script></body></html>)HTML";

const char* kFramePage = R"HTML(<!doctype html><script>
(async () => {
  const report = {bridge: typeof window.__oriel__, webkit: typeof window.webkit};
  try {
    const handler = window.webkit.messageHandlers.oriel;
    report.answer = await handler.postMessage(
        JSON.stringify({key: 'guess', command: 'kill_server', args: {}}));
  } catch (error) { report.error = String(error); }
  fetch('/report?frame=' + encodeURIComponent(JSON.stringify(report)));
})();
</script>)HTML";

std::string percent_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

std::optional<Json> report(const HttpRecorder& server, const std::string& name) {
  const std::string prefix = "/report?" + name + "=";
  auto request =
      server.wait_for([&](const RecordedRequest& r) { return r.target.starts_with(prefix); }, 30s);
  if (!request) return std::nullopt;
  return Json::parse(percent_decode(request->target.substr(prefix.size())), nullptr, false);
}

CannedResponse serve_test_pages(const RecordedRequest& request) {
  if (request.target == "/frame") return {200, "text/html; charset=utf-8", kFramePage};
  if (request.target.starts_with("/report")) return {200, "text/plain", ""};
  return {200, "text/html; charset=utf-8", kServedPage};
}

// The program in a folder of its own, with `server_script` as its server when one is given;
// without one no server sits beside it and the test's listener is what answers on the
// server's port.
std::filesystem::path install_program(const TempDir& dir, const char* built,
                                      const char* server_script = nullptr) {
  auto folder = dir.path() / "app";
  std::filesystem::create_directories(folder);
  auto program = folder / std::filesystem::path(built).filename();
  copy_program(built, program);
  if (server_script != nullptr) {
    std::filesystem::create_directories(folder / "nextjs-server");
    std::filesystem::copy_file(server_script, folder / "nextjs-server" / "server.js");
  }
  return program;
}

// Runs the program with the test's folder as its temporary-files folder and its output there.
std::optional<ChildProcess> start_with_own_tmpdir(
    const std::filesystem::path& program, const TempDir& tmp,
    std::map<std::string, std::string> environment = {}) {
  environment["TMPDIR"] = tmp.path().string();
  return ChildProcess::start(
      {program, {}, environment, {}, tmp.path() / "stdout.txt", tmp.path() / "stderr.txt"});
}

// Ends the relay fixture's listening child (named in `pid_file`) when the test ends: it
// outlives the server that started it.
class RelayEnd {
 public:
  explicit RelayEnd(std::filesystem::path pid_file) : pid_file_(std::move(pid_file)) {}
  ~RelayEnd() {
    const std::string pid = read_file(pid_file_);
    if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
  }
  RelayEnd(const RelayEnd&) = delete;
  RelayEnd& operator=(const RelayEnd&) = delete;

 private:
  std::filesystem::path pid_file_;
};

// Listens on the server's port as soon as it is free (the program's port check may still be
// running when the test first tries).
std::unique_ptr<HttpRecorder> listen_on_server_port(HttpRecorder::Responder responder) {
  std::unique_ptr<HttpRecorder> listener;
  wait_until(
      [&] {
        listener = std::make_unique<HttpRecorder>(kServerPort, responder);
        return listener->listening();
      },
      60s);
  return listener;
}

TEST(StartUp, ShowsTheStartPageMovesToTheServerAndEndsWithZeroWhenClosed) {
  TempDir tmp;
  // The program's own server relays every connection to this recorder.
  HttpRecorder server(0, serve_test_pages);
  ASSERT_TRUE(server.listening());
  auto program = install_program(tmp, SOLVAREN_PROGRAM, FIXTURE_SERVER);
  RelayEnd relay_end(tmp.path() / "relay.pid");
  auto child =
      start_with_own_tmpdir(program, tmp,
                            {{"SPINE_RECORDER_PORT", std::to_string(server.port())},
                             {"SPINE_RELAY_PID_FILE", (tmp.path() / "relay.pid").string()}});
  ASSERT_TRUE(child);

  auto window = wait_for_window(child->pid(), "Solvaren", 60s);
  ASSERT_TRUE(window) << read_file(tmp.path() / "stderr.txt");
  EXPECT_EQ(visible_windows_of(child->pid(), "Solvaren").size(), 1u) << "exactly one window";

  // 1280 by 800, centred on the screen.
  auto screen = root_geometry();
  auto frame = window_geometry(*window);
  ASSERT_TRUE(screen && frame);
  EXPECT_EQ(frame->width, 1280);
  EXPECT_EQ(frame->height, 800);
  EXPECT_NEAR(frame->x, (screen->width - 1280) / 2, 1);
  EXPECT_NEAR(frame->y, (screen->height - 800) / 2, 1);

  // The dark start page is painted.
  auto shot = tmp.path() / "screen.png";
  std::optional<Rgb> corner;
  bool dark = wait_until(
      [&] {
        corner = screenshot(shot) ? pixel_at(shot, frame->x + 20, frame->y + 20) : std::nullopt;
        return corner == kStartPageBackground;
      },
      30s);
  EXPECT_TRUE(dark) << "pixel " << (corner ? corner->red : -1) << ","
                    << (corner ? corner->green : -1) << "," << (corner ? corner->blue : -1);

  // It cannot be made smaller than 900 by 600.
  ASSERT_TRUE(resize_window(*window, 500, 300));
  std::optional<Rect> shrunk;
  wait_until(
      [&] {
        shrunk = window_geometry(*window);
        return shrunk && shrunk->width >= 900 && shrunk->height >= 600 && shrunk->width < 1280;
      },
      5s);
  ASSERT_TRUE(shrunk);
  EXPECT_GE(shrunk->width, 900);
  EXPECT_GE(shrunk->height, 600);

  // The window goes to the server's address.
  auto visit = server.wait_for(
      [](const RecordedRequest& r) {
        return r.method == "GET" && r.target == "/" &&
               r.head.find("Host: localhost:3456") != std::string::npos;
      },
      30s);
  ASSERT_TRUE(visit) << "the window never asked for http://localhost:3456/\n"
                     << read_file(tmp.path() / "solvaren.log");

  // The served page reaches the bridge; the frame from another origin does not.
  auto top = report(server, "top");
  ASSERT_TRUE(top && top->is_object());
  EXPECT_EQ((*top)["bridge"], "object");
  EXPECT_EQ((*top)["kill"], (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ((*top)["execute"],
            (Json{{"ok", false}, {"value", "Command plugin:shell|execute not allowed by ACL"}}));
  EXPECT_EQ((*top)["unknown"],
            (Json{{"ok", false}, {"value", "command no_such_command not found"}}));
  auto framed = report(server, "frame");
  ASSERT_TRUE(framed && framed->is_object());
  EXPECT_EQ((*framed)["bridge"], "undefined");
  // The frame finds no script message handler to post to at all: the bridge is set up in
  // top-level documents alone.
  EXPECT_EQ((*framed)["webkit"], "undefined") << *framed;
  EXPECT_FALSE(framed->contains("answer")) << *framed;
  EXPECT_TRUE(framed->contains("error")) << *framed;

  // Closing the only window ends the process with 0.
  ASSERT_TRUE(close_window(*window));
  auto code = child->wait_for_exit(30s);
  ASSERT_TRUE(code) << "still running after its window closed";
  EXPECT_EQ(*code, 0) << read_file(tmp.path() / "stderr.txt");
  EXPECT_EQ(read_file(tmp.path() / "stderr.txt").find("panicked"), std::string::npos);
}

// Hangs up on the readiness watcher's probes (addressed to 127.0.0.1:3456), so that only the
// start page's own timer can move the window; the browser's request gets a page.
CannedResponse hang_up_on_probes(const RecordedRequest& request) {
  CannedResponse response{200, "text/html; charset=utf-8", "<!doctype html><title>served</title>"};
  if (request.head.find("Host: 127.0.0.1:3456") != std::string::npos) {
    response.close_without_answer = true;
  }
  return response;
}

TEST(StartUp, StartPageMovesItselfToTheServerAfterEightSeconds) {
  TempDir tmp;
  auto program = install_program(tmp, SOLVAREN_PROGRAM);
  const auto started = std::chrono::steady_clock::now();
  auto child = start_with_own_tmpdir(program, tmp);
  ASSERT_TRUE(child);
  auto window = wait_for_window(child->pid(), "Solvaren", 60s);
  ASSERT_TRUE(window) << read_file(tmp.path() / "stderr.txt");
  const auto log = tmp.path() / "solvaren.log";
  ASSERT_TRUE(
      wait_until([&] { return read_file(log).find("node spawn") != std::string::npos; }, 30s));
  auto listener = listen_on_server_port(hang_up_on_probes);
  ASSERT_TRUE(listener->listening()) << "port " << kServerPort << " stays taken";

  auto visit = listener->wait_for(
      [](const RecordedRequest& r) {
        return r.method == "GET" && r.target == "/" &&
               r.head.find("Host: localhost:3456") != std::string::npos;
      },
      30s);
  ASSERT_TRUE(visit) << "the start page never moved to http://localhost:3456/";
  // The page's script cannot have run before the process started, so a move by its 8 s timer
  // comes at least that long after the start; the watcher saw no answer and never navigated.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_TRUE(wait_until(
      [&] { return read_file(log).find("polls: (no response)") != std::string::npos; }, 10s))
      << read_file(log);
  EXPECT_EQ(read_file(log).find("navigate() result"), std::string::npos) << read_file(log);

  ASSERT_TRUE(close_window(*window));
  auto code = child->wait_for_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

TEST(StartUp, WithoutTheWebExtensionStartsAndSaysPagesHaveNoBridge) {
  TempDir tmp;
  auto program = install_program(tmp, SOLVAREN_PROGRAM);
  const auto extensions = program.parent_path() / ORIEL_WEB_EXTENSIONS_FOLDER;
  std::filesystem::remove_all(extensions);
  auto child = start_with_own_tmpdir(program, tmp);
  ASSERT_TRUE(child);
  auto window = wait_for_window(child->pid(), "Solvaren", 60s);
  ASSERT_TRUE(window) << read_file(tmp.path() / "stderr.txt");
  const std::string missing = "oriel: pages have no command bridge: " +
                              (extensions / ORIEL_BRIDGE_EXTENSION_FILE).string() + " is missing\n";
  EXPECT_NE(read_file(tmp.path() / "stderr.txt").find(missing), std::string::npos)
      << read_file(tmp.path() / "stderr.txt");
  ASSERT_TRUE(close_window(*window));
  auto code = child->wait_for_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
}

// Runs `program` without a display, with the test's folder as its temporary-files folder and
// its output there; its exit code, or nothing when it did not start or end.
std::optional<int> run_without_display(const std::filesystem::path& program, const TempDir& tmp) {
  auto child = ChildProcess::start({program,
                                    {},
                                    {{"TMPDIR", tmp.path().string()}},
                                    {"DISPLAY", "WAYLAND_DISPLAY"},
                                    tmp.path() / "stdout.txt",
                                    tmp.path() / "stderr.txt"});
  if (!child) return std::nullopt;
  return child->wait_for_exit(60s);
}

TEST(StartUp, FailingContextBuildEndsWith101BeforeAnyWindow) {
  const std::filesystem::path program = SOLVAREN_BAD_CONTEXT_PROGRAM;
  if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
  TempDir tmp;
  // Without a display: a program that got as far as creating its window would fail
  // differently, so the fixed line proves it stopped before.
  auto code = run_without_display(program, tmp);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  std::string stderr_text = read_file(tmp.path() / "stderr.txt");
  const std::string line = "the generated Oriel `Context` panicked during creation\n";
  ASSERT_EQ(line.size(), 55u);
  EXPECT_TRUE(stderr_text.ends_with(line)) << stderr_text;
  EXPECT_NE(stderr_text.find("thread 'oriel generated context creation' panicked at "),
            std::string::npos)
      << stderr_text;
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "solvaren.log"))
      << "nothing of the program's own is left behind";
}

TEST(StartUp, FailedApplicationBuildEndsWith101WithTheErrorInDebugForm) {
  TempDir tmp;
  // Without a display the browser runtime cannot start, so building the application fails.
  auto code = run_without_display(SOLVAREN_PROGRAM, tmp);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  const std::string stderr_text = read_file(tmp.path() / "stderr.txt");
  const std::string report_start = "thread 'main' panicked at ";
  const std::string message =
      ":\nerror building Oriel application: \"failed to start the browser runtime: GTK could "
      "not be initialised (no display available?)\"\n";
  EXPECT_NE(stderr_text.find(report_start), std::string::npos) << stderr_text;
  EXPECT_TRUE(stderr_text.ends_with(message)) << stderr_text;
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "solvaren.log"));
}

// How a run without a display under an address-space limit ends.
enum class LimitedRun { kLoaderFailed, kThreadRefused, kGotFurther };

LimitedRun run_with_address_space(const TempDir& tmp, uint64_t mebibytes, std::string* stderr_text,
                                  int* exit_code) {
  auto child = ChildProcess::start(
      {"/usr/bin/prlimit",
       {"--as=" + std::to_string(mebibytes * 1024 * 1024), "--", SOLVAREN_PROGRAM},
       {{"TMPDIR", tmp.path().string()}},
       {"DISPLAY", "WAYLAND_DISPLAY"},
       tmp.path() / "stdout.txt",
       tmp.path() / "stderr.txt"});
  if (!child) return LimitedRun::kLoaderFailed;
  *exit_code = child->wait_for_exit(60s).value_or(-1);
  *stderr_text = read_file(tmp.path() / "stderr.txt");
  if (stderr_text->find("unable to create thread with 8MiB stack") != std::string::npos) {
    return LimitedRun::kThreadRefused;
  }
  if (stderr_text->find("error building Oriel application") != std::string::npos ||
      stderr_text->find("panicked during creation") != std::string::npos) {
    return LimitedRun::kGotFurther;
  }
  return LimitedRun::kLoaderFailed;
}

TEST(StartUp, ThreadThatCannotBeCreatedEndsWith101) {
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is not installed";
  TempDir tmp;
  std::string stderr_text;
  int exit_code = -1;
  // The smallest address space (in MiB) with which start-up gets past the thread: found by
  // bisection, since it depends on the size of the libraries the program loads.
  uint64_t low = 1, high = 16384;
  ASSERT_EQ(run_with_address_space(tmp, high, &stderr_text, &exit_code), LimitedRun::kGotFurther)
      << stderr_text;
  while (high - low > 1) {
    uint64_t middle = (low + high) / 2;
    if (run_with_address_space(tmp, middle, &stderr_text, &exit_code) == LimitedRun::kGotFurther) {
      high = middle;
    } else {
      low = middle;
    }
  }
  // Just below it the libraries still load but there is no room for an 8 MiB stack.
  for (uint64_t limit = high - 1; limit + 16 >= high && limit > 0; --limit) {
    if (run_with_address_space(tmp, limit, &stderr_text, &exit_code) ==
        LimitedRun::kThreadRefused) {
      EXPECT_EQ(exit_code, 101);
      EXPECT_NE(stderr_text.find("thread 'main' panicked at "), std::string::npos) << stderr_text;
      EXPECT_NE(stderr_text.find("unable to create thread with 8MiB stack: Os { code: "),
                std::string::npos)
          << stderr_text;
      return;
    }
  }
  ADD_FAILURE() << "no address-space limit made the thread fail alone; last run:\n" << stderr_text;
}

}  // namespace
}  // namespace solvaren::test
