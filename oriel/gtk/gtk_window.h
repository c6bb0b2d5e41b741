// A GTK window holding one WebKit browser view, labelled as its window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/backend.h"
#include "core/window_liveness.h"
#include "gtk/answer_channels.h"
#include "gtk/gobject_ref.h"
#include "gtk/main_thread.h"
#include "oriel/window.h"

namespace oriel::gtk {

class GtkShellWindow final : public Window, public std::enable_shared_from_this<GtkShellWindow> {
 public:
  // Creates, configures and shows the window and starts loading its first page.
  static Expected<std::shared_ptr<GtkShellWindow>> create(const detail::WindowSpec& spec,
                                                          WebKitWebContext* web_context,
                                                          detail::BackendHost& host,
                                                          MainThread main_thread);
  ~GtkShellWindow() override;

  const std::string& label() const override { return label_; }
  Expected<void> navigate(const Url& url) override;

  std::string url() const override;
  void evaluate_script(const std::string& script) override;
  std::string title() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  double scale_factor() const override;
  bool is_fullscreen() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  bool is_maximizable() const override { return open() && maximizable_; }
  bool is_minimizable() const override { return open() && minimizable_; }
  bool is_closable() const override { return open() && closable_; }
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override;
  std::optional<Theme> theme() const override;
  void toggle_maximize() override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> available_monitors() const override;
  std::optional<Monitor> monitor_from_point(double x, double y) const override;
  PhysicalPosition cursor_position() const override;
  void close() override;
  void* native_handle() const override { return window_.get(); }

  // Destroys the toolkit window now, without run events (used at shutdown).
  void destroy_silently();

 private:
  GtkShellWindow(const detail::WindowSpec& spec, detail::BackendHost& host, MainThread main_thread);
  void build_widgets(const detail::WindowSpec& spec, WebKitWebContext* web_context);
  void connect_signals();
  bool open() const { return liveness_->open(); }
  GdkWindow* gdk_window() const;

  // Signal handlers.
  friend struct WindowSignals;
  bool on_delete();
  void on_destroy();
  void on_load_changed(WebKitLoadEvent event);
  void on_uri_changed();
  bool on_user_message(WebKitUserMessage* message);
  bool on_answer_channel(WebKitUserMessage* message);
  bool on_bridge_call(WebKitUserMessage* message);
  bool on_key_press(const GdkEventKey* event);
  void on_realize();

  std::string label_;
  bool maximizable_, minimizable_, closable_, always_on_top_, zoom_hotkeys_;
  detail::BackendHost& host_;
  MainThread main_thread_;
  // Whether the toolkit window still exists; shared with navigation requests from any thread.
  std::shared_ptr<detail::WindowLiveness> liveness_ = std::make_shared<detail::WindowLiveness>();
  GObjectRef<GtkWidget> window_;
  GObjectRef<GtkWidget> view_;
  GObjectRef<WebKitUserContentManager> content_;
  // The address of the document that is committed in the view; while a new page is only
  // being requested, its address is not yet the caller's.
  std::string committed_uri_;
  bool provisional_ = false;
  // Numbers the documents committed in the view, for the command bridge (BackendHost).
  uint64_t document_ = 0;
  // Where the bridge's answers go; shared with answers given on other threads.
  std::shared_ptr<AnswerChannels> answers_ = std::make_shared<AnswerChannels>();
};

}  // namespace oriel::gtk
