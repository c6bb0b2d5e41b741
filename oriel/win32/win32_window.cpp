/*
 * Ties a top-level Win32 window to a browser view and reports close requests and destruction to
 * the BackendHost. create puts the object under a shared_ptr first. create_native then builds the
 * hidden native window and its view, place sizes it for the window's DPI, and show makes it
 * visible. The static window procedure finds the object through a WindowLink in the window's user
 * data and hands messages to on_message. Native handles live in NativeParts, which is released on
 * the main thread, and the liveness flag, set through mark_closed, decides whether a destruction
 * is reported.
 */
#include "win32/win32_window.h"

#include "core/guarded.h"
#include "win32/wide_text.h"
#include "win32/window_class.h"
#include "win32/window_geometry.h"

namespace oriel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OrielWindow";

// What GWLP_USERDATA holds: a weak link to the window object, freed with the native window.
struct WindowLink {
  // A weak link lets messages that arrive after the object is gone find nothing, instead of a
  // freed object.
  std::weak_ptr<Win32ShellWindow> window;
  // This tells create_native whether WM_NCCREATE took the link. If not, creation failed before
  // that point and create_native deletes the link.
  bool adopted = false;  // taken over by the native window (WM_NCCREATE)
};

DWORD style_for(const WindowConfig& config) {
  DWORD style = WS_CLIPCHILDREN;
  if (config.decorations) {
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (config.maximizable) style |= WS_MAXIMIZEBOX;
    if (config.minimizable) style |= WS_MINIMIZEBOX;
  } else {
    // A popup has no caption or system menu, but resizable still adds a sizing frame.
    style |= WS_POPUP;
  }
  if (config.resizable) style |= WS_THICKFRAME;
  return style;
}

DWORD extended_style_for(const WindowConfig& config) {
  DWORD style = config.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (config.always_on_top) style |= WS_EX_TOPMOST;
  return style;
}

}  // namespace

Win32ShellWindow::NativeParts::~NativeParts() {
  // The view goes first, while its parent window still exists.
  const bool was_open = liveness->mark_closed();
  view.reset();
  if (was_open && window != nullptr) DestroyWindow(window);
  icon.reset();
  if (background != nullptr) DeleteObject(background);
}

Win32ShellWindow::Win32ShellWindow(const detail::WindowSpec& spec, detail::BackendHost& host,
                                   std::shared_ptr<MainThreadQueue> main_thread)
    : label_(spec.config->label),
      closable_(spec.config->closable),
      limits_{spec.config->min_width, spec.config->min_height, spec.config->max_width,
              spec.config->max_height},
      host_(host),
      main_thread_(std::move(main_thread)) {
  // native_ gets its own reference, so the flag outlives the window object when NativeParts is
  // released later on the main thread.
  native_->liveness = liveness_;
}

Expected<std::shared_ptr<Win32ShellWindow>> Win32ShellWindow::create(
    const detail::WindowSpec& spec, detail::BackendHost& host,
    std::shared_ptr<MainThreadQueue> main_thread) {
  // create_native calls weak_from_this, so the object must already be owned by this shared_ptr.
  std::shared_ptr<Win32ShellWindow> window(
      new Win32ShellWindow(spec, host, std::move(main_thread)));
  // On failure the native window made so far goes with the window object; its weak link has
  // expired by then, so its destruction reaches no host.
  if (auto created = window->create_native(spec); !created) return fail(created.error());
  // The window is sized and moved while still hidden. show then makes it visible unless
  // config.visible is false.
  window->place(*spec.config);
  window->show(*spec.config);
  return window;
}

Expected<void> Win32ShellWindow::create_native(const detail::WindowSpec& spec) {
  const WindowConfig& config = *spec.config;
  if (!register_window_class(kClassName, window_procedure)) {
    return fail("cannot register the window class: " + system_message(GetLastError()));
  }

  native_->background = CreateSolidBrush(background_colour_of(config.background_color));

  // Made hidden on the primary monitor, so that its DPI is known before it is sized.
  const RECT work = monitor_info(primary_monitor_handle()).rcWork;
  // The link travels as lpCreateParams and is taken over by window_procedure at WM_NCCREATE.
  auto* link = new WindowLink{weak_from_this()};
  const std::wstring title = to_wide(config.title);
  native_->window =
      CreateWindowExW(extended_style_for(config), kClassName, title.c_str(), style_for(config),
                      work.left, work.top, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), link);
  // An adopted link is freed by window_procedure at WM_NCDESTROY.
  if (!link->adopted) delete link;
  if (native_->window == nullptr) {
    return fail("cannot create the window: " + system_message(GetLastError()));
  }

  // Only the system-menu item is greyed. WM_CLOSE still reaches on_close_requested, which keeps
  // the window when closable_ is false.
  if (!config.closable) {
    EnableMenuItem(GetSystemMenu(native_->window, FALSE), SC_CLOSE,
                   MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  }
  if (spec.icon) {
    auto icon = make_icon(*spec.icon);
    if (!icon) return fail(icon.error());
    native_->icon = std::move(*icon);
    SendMessageW(native_->window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(native_->icon.get()));
    SendMessageW(native_->window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(native_->icon.get()));
  }

  auto view = create_browser_view(
      BrowserViewSpec{native_->window, spec.start_url, spec.page_scripts, config.background_color});
  if (!view) return fail(view.error());
  native_->view = std::move(*view);
  return {};
}

void Win32ShellWindow::place(const WindowConfig& config) {
  const UINT dpi = GetDpiForWindow(native_->window);
  const DWORD style = static_cast<DWORD>(this->style());
  const DWORD extended = static_cast<DWORD>(extended_style());
  const SIZE outer = outer_size_for_client(
      SIZE{to_physical(config.width, dpi), to_physical(config.height, dpi)}, style, extended, dpi);
  POINT origin{};
  // The window is centred unless center is false and both x and y are given; x alone still centres
  // it.
  if (config.center || !config.x || !config.y) {
    origin = centred_in(outer, monitor_info(primary_monitor_handle()).rcWork);
  } else {
    origin = POINT{to_physical(*config.x, dpi), to_physical(*config.y, dpi)};
  }
  SetWindowPos(native_->window, nullptr, origin.x, origin.y, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  fit_view();
}

void Win32ShellWindow::show(const WindowConfig& config) {
  if (!config.visible) return;
  int command = config.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
  if (config.maximized) command = SW_SHOWMAXIMIZED;
  ShowWindow(native_->window, command);
  UpdateWindow(native_->window);
}

LONG_PTR Win32ShellWindow::style() const {
  return GetWindowLongPtrW(native_->window, GWL_STYLE);
}

LONG_PTR Win32ShellWindow::extended_style() const {
  return GetWindowLongPtrW(native_->window, GWL_EXSTYLE);
}

Win32ShellWindow::~Win32ShellWindow() {
  // The native window belongs to the main thread; the last owner may be another thread.
  if (main_thread_->is_current()) return;  // released right here, with native_
  main_thread_->post([native = std::move(native_)] {});
}

Expected<void> Win32ShellWindow::navigate(const Url& url) {
  if (!open()) return fail("the window \"" + label_ + "\" is closed");
  // The task holds only a weak pointer, so a queued navigation does not keep the window alive. It
  // re-checks open() because the window may close before the task runs.
  std::weak_ptr<Win32ShellWindow> weak = weak_from_this();
  main_thread_->post([weak, address = url.href()] {
    auto window = weak.lock();
    if (window && window->open()) window->native_->view->navigate(address);
  });
  return {};
}

std::string Win32ShellWindow::url() const {
  return open() ? native_->view->url() : std::string();
}

void Win32ShellWindow::evaluate_script(const std::string& script) {
  if (open()) native_->view->evaluate_script(script);
}

void Win32ShellWindow::close() {
  if (!open()) return;
  // The host's callback may drop its reference, so keep holds the object alive through
  // DestroyWindow.
  auto keep = shared_from_this();
  host_.on_window_close_requested(label_);
  // DestroyWindow sends WM_DESTROY, and on_destroyed then reports the destruction.
  DestroyWindow(native_->window);
}

void Win32ShellWindow::destroy_silently() {
  // The flag is set before DestroyWindow, so on_destroyed meets an already-closed flag and skips
  // the host.
  if (!liveness_->mark_closed()) return;
  DestroyWindow(native_->window);
}

LRESULT CALLBACK Win32ShellWindow::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam) {
  // Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, find no link and get default handling.
  if (message == WM_NCCREATE) {
    auto* link = static_cast<WindowLink*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    link->adopted = true;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
    // The handle is set before CreateWindowExW returns, so handlers of creation-time messages can
    // use native_->window.
    if (auto self = link->window.lock()) self->native_->window = window;
  }
  auto* link = reinterpret_cast<WindowLink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  std::optional<LRESULT> answer;
  if (link != nullptr) {
    // The lock keeps the object alive for the whole handler, even if the handler drops the last
    // other owner.
    if (auto self = link->window.lock()) {
      detail::guarded([&] { answer = self->on_message(message, wparam, lparam); });
    }
    // WM_NCDESTROY is the last message, so the link is freed here and the user data is cleared.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete link;
    }
  }
  return answer ? *answer : DefWindowProcW(window, message, wparam, lparam);
}

std::optional<LRESULT> Win32ShellWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      fill_size_limits(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_SIZE:
      fit_view();
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(native_->window, &client);
      // The whole client area is filled with the window's background brush, and returning 1 tells
      // the system the background is erased.
      FillRect(reinterpret_cast<HDC>(wparam), &client, native_->background);
      return 1;
    }
    case WM_DPICHANGED: {
      // Keep the logical size on the new monitor: the system suggests the new rectangle.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(native_->window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // The message is answered without DefWindowProcW, whose default would destroy the window;
      // on_close_requested decides instead.
      on_close_requested();
      return 0;
    case WM_DESTROY:
      on_destroyed();
      return 0;
    default:
      return std::nullopt;
  }
}

void Win32ShellWindow::on_close_requested() {
  // The user asks to close: announce it; a window that is not closable stays.
  host_.on_window_close_requested(label_);
  if (closable_) DestroyWindow(native_->window);
}

void Win32ShellWindow::on_destroyed() {
  // This returns early when the flag was already set, as after destroy_silently.
  if (!liveness_->mark_closed()) return;
  auto keep = shared_from_this();  // the host drops its reference
  host_.on_window_destroyed(label_);
}

void Win32ShellWindow::fill_size_limits(MINMAXINFO& info) const {
  const UINT dpi = GetDpiForWindow(native_->window);
  // The outer size of an empty client area is the frame alone. Limits are client sizes, so the
  // frame is added: a minimum width of 400 becomes to_physical(400, dpi) + frame.cx.
  const SIZE frame = outer_size_for_client(SIZE{0, 0}, static_cast<DWORD>(style()),
                                           static_cast<DWORD>(extended_style()), dpi);
  if (limits_.min_width) info.ptMinTrackSize.x = to_physical(*limits_.min_width, dpi) + frame.cx;
  if (limits_.min_height) info.ptMinTrackSize.y = to_physical(*limits_.min_height, dpi) + frame.cy;
  if (limits_.max_width) info.ptMaxTrackSize.x = to_physical(*limits_.max_width, dpi) + frame.cx;
  if (limits_.max_height) info.ptMaxTrackSize.y = to_physical(*limits_.max_height, dpi) + frame.cy;
}

void Win32ShellWindow::fit_view() {
  // WM_SIZE can arrive during CreateWindowExW, before the view exists.
  if (!native_->view) return;
  RECT client{};
  GetClientRect(native_->window, &client);
  native_->view->set_bounds(client);
}

}  // namespace oriel::win32
