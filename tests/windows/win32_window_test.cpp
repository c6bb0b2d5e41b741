// The Win32 backend's window in this process: made from the compiled-in window record with
// the default window icon, driven through the message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "context/generated.h"
#include "core/backend.h"
#include "oriel/url.h"

namespace oriel {
namespace {

// Records what the window reports to the shell core.
class RecordingHost final : public detail::BackendHost {
 public:
  // Bridge messages are ignored; close requests and destructions are recorded with the window's
  // label, in arrival order.
  void on_bridge_message(const std::string&, const std::string&, uint64_t, std::string_view,
                         const Responder&) override {}
  void on_window_close_requested(const std::string& label) override {
    events.push_back("close requested " + label);
  }
  void on_window_destroyed(const std::string& label) override {
    events.push_back("destroyed " + label);
  }
  // Answers nothing for every packaged path.
  std::optional<detail::PackagedResponse> serve_packaged(std::string_view) const override {
    return std::nullopt;
  }

  std::vector<std::string> events;
};

// The icon's pixels as RGBA, top row first; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> rgba_of(HICON icon, uint32_t width, uint32_t height) {
  ICONINFO info{};
  // GetIconInfo hands back bitmaps this function must delete, which happens below whether or not
  // the read succeeds.
  if (icon == nullptr || !GetIconInfo(icon, &info)) return std::nullopt;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = static_cast<LONG>(width);
  // A negative height asks for a top-down bitmap, so row 0 of the buffer is the icon's top row.
  format.bmiHeader.biHeight = -static_cast<LONG>(height);
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel: a 32x32 icon needs 32*32*4 = 4096 bytes.
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  HDC screen = GetDC(nullptr);
  const int rows =
      GetDIBits(screen, info.hbmColor, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // GetDIBits returns the number of rows copied; fewer than height counts as unreadable.
  if (rows != static_cast<int>(height)) return std::nullopt;
  // Swaps bytes 0 and 2 of each pixel, turning the bitmap's BGRA order into RGBA.
  for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

class Win32Window : public ::testing::Test {
 protected:
  // Each test gets a fresh backend and a copy of the first window record, which it may change
  // before create().
  Win32Window()
      : backend_(detail::make_platform_backend()),
        config_(solvaren::generated::build_config().app.windows.at(0)),
        icon_(solvaren::generated::default_window_icon()) {}

  std::shared_ptr<Window> create() {
    // EXPECT rather than ASSERT, since this function returns a value; a failed creation returns
    // nullptr for the test's ASSERT_NE to catch.
    EXPECT_TRUE(backend_->start(host_).has_value());
    auto window = backend_->create_window(detail::WindowSpec{&config_,
                                                             "oriel://localhost/index.html",
                                                             "(function () {})",
                                                             {"/* no engine */"},
                                                             {},
                                                             icon_});
    EXPECT_TRUE(window.has_value());
    return window ? *window : nullptr;
  }

  // Runs the message loop until the tasks queued by `body` (and before) have run.
  void run_loop(const std::function<void()>& body) {
    backend_->run_loop([&] {
      body();
      // The quit is queued behind whatever body queued, so the loop ends only after those tasks
      // have run.
      backend_->post([&] { backend_->quit(); });
    });
  }

  RecordingHost host_;
  std::unique_ptr<detail::Backend> backend_;
  WindowConfig config_;
  Icon icon_;
};

TEST_F(Win32Window, FollowsTheWindowRecordAndCarriesTheDefaultIcon) {
  auto window = create();
  ASSERT_NE(window, nullptr);
  auto* native = static_cast<HWND>(window->native_handle());
  EXPECT_EQ(window->title(), "Solvaren");
  const double scale = window->scale_factor();
  // The record's size is logical: at scale 1.5, 1280x800 becomes 1920x1200 pixels.
  EXPECT_EQ(window->inner_size().width, static_cast<uint32_t>(1280 * scale));
  EXPECT_EQ(window->inner_size().height, static_cast<uint32_t>(800 * scale));
  EXPECT_TRUE(window->is_visible());
  EXPECT_TRUE(window->is_decorated());
  EXPECT_TRUE(window->is_resizable());
  EXPECT_TRUE(window->is_maximizable());
  EXPECT_TRUE(window->is_minimizable());
  EXPECT_TRUE(window->is_closable());
  EXPECT_EQ(window->url(), "oriel://localhost/index.html");
  // Sizes follow each monitor's DPI.
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);

  for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
    // Both the big and the small icon must match the default icon's RGBA bytes exactly.
    auto icon = reinterpret_cast<HICON>(SendMessageW(native, WM_GETICON, which, 0));
    auto pixels = rgba_of(icon, icon_.width, icon_.height);
    ASSERT_TRUE(pixels.has_value()) << which;
    EXPECT_TRUE(std::ranges::equal(*pixels, icon_.rgba)) << which;
  }
  backend_->shut_down();
  EXPECT_TRUE(host_.events.empty());  // a shutdown is silent
}

TEST_F(Win32Window, NavigationFromAnotherThreadIsCarriedOutOnTheLoop) {
  auto window = create();
  ASSERT_NE(window, nullptr);
  auto target = Url::parse("http://localhost:3456");
  ASSERT_TRUE(target.has_value());
  run_loop(
      [&] { std::thread([&] { EXPECT_TRUE(window->navigate(*target).has_value()); }).join(); });
  // The address comes back with a trailing slash, as href gives it.
  EXPECT_EQ(window->url(), "http://localhost:3456/");
  // The window's first child is the placeholder view, which shows the address as its text.
  HWND view = FindWindowExW(static_cast<HWND>(window->native_handle()), nullptr, nullptr, nullptr);
  wchar_t text[256] = {};
  GetWindowTextW(view, text, 256);
  EXPECT_STREQ(text, L"This build has no browser view. Address: http://localhost:3456/");
  backend_->shut_down();
}

TEST_F(Win32Window, AWindowThatIsNotClosableStaysUntilTheShellClosesIt) {
  config_.closable = false;
  config_.background_color = Color{10, 20, 30, 255};
  auto window = create();
  ASSERT_NE(window, nullptr);
  auto* native = static_cast<HWND>(window->native_handle());
  // WM_CLOSE only reports a request to the host; with closable false the window stays.
  SendMessageW(native, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(native));
  EXPECT_EQ(host_.events, std::vector<std::string>{"close requested main"});

  // close() reports one more request and then destroys the window, so the host sees two requests
  // and then a destruction.
  window->close();
  EXPECT_FALSE(IsWindow(native));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"close requested main", "close requested main",
                                                    "destroyed main"}));
  auto target = Url::parse("http://localhost:3456");
  EXPECT_FALSE(window->navigate(*target).has_value());  // refused once the window is gone
}

}  // namespace
}  // namespace oriel
