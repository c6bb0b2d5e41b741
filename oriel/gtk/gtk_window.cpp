/*
 * Builds one GTK toplevel around a WebKit view and relays its toolkit events to the BackendHost.
 * create runs the steps in a fixed order: widgets, signal connections, showing, first load. Every
 * signal enters through WindowSignals, which holds only a weak link, so a signal that fires after
 * the window object is gone is ignored. mark_closed on the shared liveness flag succeeds only
 * once, so only the first of the destroy signal, destroy_silently and the destructor acts on the
 * window's end. Bridge calls arrive as user messages, and their answers leave through the shared
 * AnswerChannels on the main thread.
 */
#include "gtk/gtk_window.h"

#include <cmath>
#include <cstring>

#include <gio/gunixfdlist.h>
#include <glib/gstdio.h>

#include "bridge/bridge_message.h"
#include "core/guarded.h"
#include "gtk/web_extension/bridge_wire.h"
#include "gtk/window_options.h"

namespace oriel::gtk {

// Each signal connection carries its own weak link to the window, freed with the
// connection, so a signal that fires after the window object is gone does nothing.
struct WindowSignals {
  struct Link {
    std::weak_ptr<GtkShellWindow> window;
  };
  static void free_link(gpointer data, GClosure*) { delete static_cast<Link*>(data); }

  template <class Handler>
  static void connect(gpointer instance, const char* signal, Handler handler,
                      const std::shared_ptr<GtkShellWindow>& window) {
    // Each connection gets its own heap Link, and GLib deletes it through free_link when that
    // connection goes, so no Link outlives its closure.
    g_signal_connect_data(instance, signal, handler, new Link{window}, free_link,
                          static_cast<GConnectFlags>(0));
  }
  static std::shared_ptr<GtkShellWindow> lock(gpointer data) {
    return static_cast<Link*>(data)->window.lock();
  }

  // GTK closes the window when this returns false. If on_delete refuses, the window stays open; if
  // the window object is already gone, block stays false and the window closes.
  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    bool block = false;
    detail::guarded([&] {
      if (auto window = lock(data)) block = !window->on_delete();
    });
    return block;
  }
  static void destroy(GtkWidget*, gpointer data) {
    detail::guarded([&] {
      if (auto window = lock(data)) window->on_destroy();
    });
  }
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    detail::guarded([&] {
      if (auto window = lock(data)) window->on_load_changed(event);
    });
  }
  static void uri_changed(GObject*, GParamSpec*, gpointer data) {
    detail::guarded([&] {
      if (auto window = lock(data)) window->on_uri_changed();
    });
  }
  // Returning false lets the toolkit answer the message as unhandled, which is also what happens
  // once the window object is gone.
  static gboolean user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    bool handled = false;
    detail::guarded([&] {
      if (auto window = lock(data)) handled = window->on_user_message(message);
    });
    return handled;
  }
  static gboolean key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    bool handled = false;
    detail::guarded([&] {
      if (auto window = lock(data)) handled = window->on_key_press(event);
    });
    return handled;
  }
  static void realize(GtkWidget*, gpointer data) {
    detail::guarded([&] {
      if (auto window = lock(data)) window->on_realize();
    });
  }
};

namespace {

// Runs `source` at the start of every top-level document, in the page's world.
void add_top_frame_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

// Only plain settings are copied here. The widgets and signals come later because they need
// shared_from_this, which works only once create has put the object in a shared_ptr.
GtkShellWindow::GtkShellWindow(const detail::WindowSpec& spec, detail::BackendHost& host,
                               MainThread main_thread)
    : label_(spec.config->label),
      maximizable_(spec.config->maximizable),
      minimizable_(spec.config->minimizable),
      closable_(spec.config->closable),
      always_on_top_(spec.config->always_on_top),
      zoom_hotkeys_(spec.config->zoom_hotkeys_enabled),
      host_(host),
      main_thread_(main_thread) {}

Expected<std::shared_ptr<GtkShellWindow>> GtkShellWindow::create(const detail::WindowSpec& spec,
                                                                 WebKitWebContext* web_context,
                                                                 detail::BackendHost& host,
                                                                 MainThread main_thread) {
  std::shared_ptr<GtkShellWindow> window(new GtkShellWindow(spec, host, main_thread));
  window->build_widgets(spec, web_context);
  // A view that fails to come up means no window at all: returning the error drops the only
  // shared_ptr, and the destructor releases the toplevel that was already built.
  if (!window->view_) return fail("the browser view could not be created");
  // Signals are connected before show_window, so realize and the other handlers are in place when
  // the window first emits them.
  window->connect_signals();
  show_window(GTK_WINDOW(window->window_.get()), window->view_.get(), *spec.config);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(window->view_.get()), spec.start_url.c_str());
  return window;
}

void GtkShellWindow::build_widgets(const detail::WindowSpec& spec, WebKitWebContext* web_context) {
  const WindowConfig& config = *spec.config;
  // retain takes a reference of our own, so the widget object stays valid until window_ lets it
  // go, even after the toplevel is destroyed.
  window_ = GObjectRef<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_options(GTK_WINDOW(window_.get()), config, spec.icon);

  // Each window has its own content manager, so windows that share a web context can still carry
  // different page scripts.
  content_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // Top-level documents only: frames get neither the bridge (which the web context's
  // extension sets up) nor the facilities' scripts.
  for (const std::string& source : spec.page_scripts) add_top_frame_script(content_.get(), source);

  view_ = GObjectRef<GtkWidget>::retain(
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                              "user-content-manager", content_.get(), nullptr)));
  // An empty view_ stops set-up here, and create then reports the failure.
  if (!view_) return;
  apply_view_options(WEBKIT_WEB_VIEW(view_.get()), config);
  if (!config.resizable) {
    // A window that cannot be resized takes its size from its content.
    gtk_widget_set_size_request(view_.get(), static_cast<int>(std::lround(config.width)),
                                static_cast<int>(std::lround(config.height)));
  }
  place_view(GTK_WINDOW(window_.get()), view_.get());
}

void GtkShellWindow::connect_signals() {
  // self is only the source of each connection's weak link, so no signal keeps the window alive.
  auto self = shared_from_this();
  WindowSignals::connect(window_.get(), "delete-event", G_CALLBACK(WindowSignals::delete_event),
                         self);
  WindowSignals::connect(window_.get(), "destroy", G_CALLBACK(WindowSignals::destroy), self);
  WindowSignals::connect(window_.get(), "realize", G_CALLBACK(WindowSignals::realize), self);
  WindowSignals::connect(view_.get(), "load-changed", G_CALLBACK(WindowSignals::load_changed),
                         self);
  WindowSignals::connect(view_.get(), "notify::uri", G_CALLBACK(WindowSignals::uri_changed), self);
  WindowSignals::connect(view_.get(), "key-press-event", G_CALLBACK(WindowSignals::key_press),
                         self);
  WindowSignals::connect(view_.get(), "user-message-received",
                         G_CALLBACK(WindowSignals::user_message), self);
}

GtkShellWindow::~GtkShellWindow() {
  // The toolkit objects belong to the main thread; the last owner may be another thread.
  struct Widgets {
    // Moves the toolkit references, the answer channels and the liveness flag out of the dying
    // window, so they can be released apart from it.
    Widgets(GtkShellWindow& owner)
        : window(std::move(owner.window_)),
          view(std::move(owner.view_)),
          content(std::move(owner.content_)),
          answers(std::move(owner.answers_)),
          liveness(owner.liveness_) {}
    Widgets(const Widgets&) = delete;
    Widgets& operator=(const Widgets&) = delete;
    ~Widgets() {
      // The toplevel is destroyed here only if neither the destroy signal nor destroy_silently has
      // already marked the window closed.
      if (liveness->mark_closed() && window) gtk_widget_destroy(window.get());
    }
    GObjectRef<GtkWidget> window, view;
    GObjectRef<WebKitUserContentManager> content;
    std::shared_ptr<AnswerChannels> answers;
    std::shared_ptr<detail::WindowLiveness> liveness;
  };
  auto widgets = std::make_shared<Widgets>(*this);
  if (main_thread_.is_current()) return;  // released right here
  // Off the main thread, the queued task holds a reference to the widgets, and the main loop drops
  // it when it frees the task after running it.
  post_to_main([widgets] {});
}

Expected<void> GtkShellWindow::navigate(const Url& url) {
  // The call is refused at once if the window is closed. Because the window may close before the
  // queued load runs, the task checks again.
  if (!open()) return fail("the window \"" + label_ + "\" is closed");
  std::weak_ptr<GtkShellWindow> weak = weak_from_this();
  std::string address = url.href();
  post_to_main([weak, address] {
    auto window = weak.lock();
    if (window && window->open()) {
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(window->view_.get()), address.c_str());
    }
  });
  return {};
}

void GtkShellWindow::evaluate_script(const std::string& script) {
  if (!open()) return;
  // Answers given after this script wait until it has run in the page.
  answers_->hold();
  // The callback receives a heap weak_ptr to the channels and frees it. Whatever the script
  // returned, it releases the hold, unless the channels are already gone.
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(view_.get()), script.c_str(), static_cast<gssize>(script.size()), nullptr,
      nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<AnswerChannels>> answers(
            static_cast<std::weak_ptr<AnswerChannels>*>(data));
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value != nullptr) g_object_unref(value);
        if (auto open = answers->lock()) open->release();
      },
      new std::weak_ptr<AnswerChannels>(answers_));
}

void GtkShellWindow::close() {
  if (!open()) return;
  // keep holds the window alive across the host callback, which may drop the host's reference.
  // Destroying the widget then emits destroy, and on_destroy reports it to the host.
  auto keep = shared_from_this();
  host_.on_window_close_requested(label_);
  gtk_widget_destroy(window_.get());
}

void GtkShellWindow::destroy_silently() {
  // Marking the window closed first makes the destructor skip its own destroy. The destroy handler
  // is also disconnected, so the host never hears of this destruction.
  if (!liveness_->mark_closed()) return;
  g_signal_handlers_disconnect_matched(window_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(WindowSignals::destroy), nullptr);
  gtk_widget_destroy(window_.get());
}

bool GtkShellWindow::on_delete() {
  // The user asks to close: announce it; a window that is not closable stays.
  host_.on_window_close_requested(label_);
  // When closable_ is false, delete_event blocks the close; the request is announced either way.
  return closable_;
}

void GtkShellWindow::on_destroy() {
  // This runs only for the first close, so the host hears of each window's destruction at most
  // once.
  if (!liveness_->mark_closed()) return;
  auto keep = shared_from_this();  // the host drops its reference
  host_.on_window_destroyed(label_);
}

void GtkShellWindow::on_load_changed(WebKitLoadEvent event) {
  // The view goes on the screen with its first page (or once that page has failed). Until
  // then its web process is still starting, and while the set-up hook holds the main thread
  // a drawing that waited for that process would only time out.
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) reveal_view(view_.get());
  // provisional_ stays set from the request until the commit, so on_uri_changed and bridge calls
  // ignore the address of a page that is not yet shown.
  if (event == WEBKIT_LOAD_STARTED) provisional_ = true;
  if (event == WEBKIT_LOAD_COMMITTED) {
    provisional_ = false;
    // Document numbers start at 1 for the first committed page.
    ++document_;
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_.get()));
    committed_uri_ = uri != nullptr ? uri : "";
  }
}

void GtkShellWindow::on_uri_changed() {
  // Same-document navigations (history API, fragments) change the address without a load.
  if (provisional_) return;
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_.get()));
  committed_uri_ = uri != nullptr ? uri : "";
}

bool GtkShellWindow::on_user_message(WebKitUserMessage* message) {
  // Only the top document's bridge sends these (web_extension/bridge_wire.h); the toolkit
  // answers any other message, or one with other parameters, as unhandled.
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, detail::kInvokeMessage) == 0) return on_bridge_call(message);
  if (std::strcmp(name, detail::kAnswersMessage) == 0) return on_answer_channel(message);
  return false;
}

bool GtkShellWindow::on_answer_channel(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
  // A message of ours carries a uint64 channel number and exactly one descriptor; anything else is
  // left unhandled.
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64) ||
      descriptors == nullptr || g_unix_fd_list_get_length(descriptors) != 1) {
    return false;
  }
  const int descriptor = g_unix_fd_list_get(descriptors, 0, nullptr);  // our own copy
  // The message matched, so it counts as handled even when the descriptor or the socket cannot be
  // obtained.
  if (descriptor < 0) return true;
  auto socket = GObjectRef<GSocket>::adopt(g_socket_new_from_fd(descriptor, nullptr));
  if (!socket) {
    // The descriptor is closed here only when no socket took it; on success the socket owns it.
    g_close(descriptor, nullptr);
    return true;
  }
  // The channel is keyed by the number the page sent, which bridge calls later name as their first
  // parameter.
  answers_->open(g_variant_get_uint64(parameters), std::move(socket));
  return true;
}

bool GtkShellWindow::on_bridge_call(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tts)"))) {
    return false;
  }
  guint64 channel = 0, call = 0;
  const char* text = nullptr;
  // The parameters are (channel, call, text). &s borrows text from the message's own data instead
  // of copying it.
  g_variant_get(parameters, "(tt&s)", &channel, &call, &text);
  // The answer may come from any thread; it goes out on the main thread (at once when it is
  // given there).
  Responder responder([answers = std::weak_ptr<AnswerChannels>(answers_), channel, call,
                       main_thread = main_thread_](bool ok, Json value) {
    // The answer is encoded on the thread that gives it, and only the send is queued. The send
    // does nothing if the channels are gone by then.
    auto send = [answers, channel, call, answer = detail::bridge_answer(ok, value)]() mutable {
      if (auto open = answers.lock()) open->answer(channel, call, std::move(answer));
    };
    if (main_thread.is_current()) {
      send();
    } else {
      post_to_main(std::move(send));
    }
  });
  // While a new page is provisional, the call comes from the document still on screen, so its
  // committed address is used instead of url(). For example, after a.html requests b.html, a call
  // made before the commit reports a.html.
  std::string page = provisional_ ? committed_uri_ : url();
  host_.on_bridge_message(label_, page, document_, text, responder);
  return true;
}

bool GtkShellWindow::on_key_press(const GdkEventKey* event) {
  // Only Ctrl combinations act, and only when zoom hotkeys are enabled; every other key goes on to
  // the page.
  if (!zoom_hotkeys_ || (event->state & GDK_CONTROL_MASK) == 0) return false;
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_.get());
  double zoom = webkit_web_view_get_zoom_level(view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      // The level moves in steps of 0.1, capped at 5.0, so from 4.95 it becomes 5.0 rather than
      // 5.05. Zooming out stops at 0.2, so from 0.25 it becomes 0.2.
      webkit_web_view_set_zoom_level(view, std::min(zoom + 0.1, 5.0));
      return true;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      webkit_web_view_set_zoom_level(view, std::max(zoom - 0.1, 0.2));
      return true;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(view, 1.0);
      return true;
    default:
      return false;
  }
}

void GtkShellWindow::on_realize() {
  // These options need a realized window; the resizable state is read back from the window itself.
  apply_realized_options(GTK_WINDOW(window_.get()), maximizable_, minimizable_, closable_,
                         gtk_window_get_resizable(GTK_WINDOW(window_.get())));
}

}  // namespace oriel::gtk
