// The smallest GTK + WebKitGTK program that shows a page from a file in a 1280x800 window,
// for comparing start-up time and memory with the real program (scripts/bench-startup.sh).
// With SOLVAREN_REPORT_LOAD=1 it writes "load-finished <ms since start>" to standard error when
// the first page has loaded.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Run {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool report = false;
  bool reported = false;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !run->report || run->reported) return;
  run->reported = true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - run->start);
  std::fprintf(stderr, "load-finished %lld\n", static_cast<long long>(elapsed.count()));
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  const char* report = std::getenv("SOLVAREN_REPORT_LOAD");
  run.report = report != nullptr && std::strcmp(report, "1") == 0;
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_webview <page.html>\n");
    return 2;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(argv[1], nullptr, &error);
  if (uri == nullptr) {
    std::fprintf(stderr, "bare_webview: %s\n", error->message);
    g_error_free(error);
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Solvaren");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
