// The browser view of this build, which has no browser engine on Windows: a child window
// that keeps the address it was told to show and draws one line saying so on the window's
// background. It loads nothing and runs no page script, so no page can reach the command
// bridge. Its window text is the line it draws.
#include <string_view>

#include "core/guarded.h"
#include "win32/browser_view.h"
#include "win32/wide_text.h"
#include "win32/window_class.h"

namespace oriel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrielPlaceholderView";
constexpr std::string_view kNotice = "This build has no browser view. Address: ";

// Dark text on a light background, light text on a dark one.
COLORREF text_colour_for(COLORREF background) {
  const int luminance =
      (GetRValue(background) * 299 + GetGValue(background) * 587 + GetBValue(background) * 114) /
      1000;
  return luminance >= 128 ? RGB(32, 32, 32) : RGB(235, 235, 235);
}

class PlaceholderView final : public BrowserView {
 public:
  explicit PlaceholderView(std::optional<Color> background)
      : background_(background_colour_of(background)), brush_(CreateSolidBrush(background_)) {}
  PlaceholderView(const PlaceholderView&) = delete;
  PlaceholderView& operator=(const PlaceholderView&) = delete;
  ~PlaceholderView() override {
    if (window_ != nullptr && IsWindow(window_)) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    DeleteObject(brush_);
  }

  Expected<void> create(HWND parent) {
    if (!register_window_class(kClassName, window_procedure)) {
      return fail("cannot register the view's window class: " + system_message(GetLastError()));
    }
    RECT client{};
    GetClientRect(parent, &client);
    window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                              client.right, client.bottom, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) {
      return fail("cannot create the view's window: " + system_message(GetLastError()));
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return {};
  }

  void navigate(const std::string& address) override {
    address_ = address;
    const std::wstring line = to_wide(std::string(kNotice) + address_);
    SetWindowTextW(window_, line.c_str());
    InvalidateRect(window_, nullptr, TRUE);
  }

  std::string url() const override { return address_; }

  void evaluate_script(const std::string&) override {}  // no script engine

  void set_bounds(const RECT& bounds) override {
    MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
  }

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    auto* view = reinterpret_cast<PlaceholderView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view != nullptr) {
      if (message == WM_ERASEBKGND) return 1;  // painted whole in WM_PAINT
      if (message == WM_PAINT) {
        detail::guarded([&] { view->paint(); });
        return 0;
      }
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    RECT area{};
    GetClientRect(window_, &area);
    FillRect(dc, &area, brush_);
    const std::wstring line = window_text(window_);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text_colour_for(background_));
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old_font);
    EndPaint(window_, &paint);
  }

  COLORREF background_;
  HBRUSH brush_;
  HWND window_ = nullptr;
  std::string address_;
};

}  // namespace

Expected<std::unique_ptr<BrowserView>> create_browser_view(const BrowserViewSpec& spec) {
  auto view = std::make_unique<PlaceholderView>(spec.background);
  if (auto created = view->create(spec.parent); !created) return fail(created.error());
  view->navigate(spec.start_url);
  return std::unique_ptr<BrowserView>(std::move(view));
}

}  // namespace oriel::win32
