// startup_probe: starts a program and reports how long it takes until a screen pixel turns a
// given colour (the start page's background), for scripts/bench-startup.sh.
//
//   startup_probe <x> <y> <rrggbb> <timeout ms> -- <program> [args...]
//
// Prints "<pid> <ms>" on standard output once the pixel has the colour, and leaves the program
// running; prints "<pid> timeout" if it never does, and "<pid> exited" if the program ends first.
// The program's standard output goes to /dev/null; its standard error is the probe's. The
// program gets the probe's time zero (monotonic clock, ns) in STARTUP_PROBE_T0_NS, for the
// timeline library that scripts/bench-startup.sh --timeline preloads.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// The pixel's colour as 0xRRGGBB, or nothing when it cannot be read.
long read_pixel(Display* display, int x, int y) {
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap));
  XSetErrorHandler(previous);
  if (!image) return -1;
  const unsigned long pixel = XGetPixel(image.get(), 0, 0);
  return static_cast<long>(pixel & 0xffffff);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || std::string(argv[5]) != "--") {
    std::fprintf(stderr,
                 "usage: startup_probe <x> <y> <rrggbb> <timeout ms> -- <program> [args...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const long colour = std::strtol(argv[3], nullptr, 16);
  const auto timeout = std::chrono::milliseconds(std::atol(argv[4]));

  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    const auto t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch());
    setenv("STARTUP_PROBE_T0_NS", std::to_string(t0.count()).c_str(), 1);
    // The program's output must not hold the reader of ours open.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    execv(argv[6], argv + 6);
    std::perror("startup_probe: exec");
    _exit(127);
  }

  while (true) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (read_pixel(display.get(), x, y) == colour) {
      std::printf("%d %lld\n", pid,
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
      return 0;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::printf("%d exited\n", pid);
      return 1;
    }
    if (elapsed > timeout) {
      std::printf("%d timeout\n", pid);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
