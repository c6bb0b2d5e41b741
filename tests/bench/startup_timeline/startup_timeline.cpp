// startup_timeline: preloaded into a GTK + WebKitGTK program (LD_PRELOAD), it writes when the
// steps of the program's start-up happen, for scripts/bench-startup.sh --timeline. It wraps a
// few library calls and watches a few signals; what the program does is unchanged.
//
//   STARTUP_TIMELINE_OUT=<file>   where the lines go: "<ms> <event>", one per line
//   STARTUP_PROBE_T0_NS=<ns>      time zero on the monotonic clock (startup_probe sets it when
//                                 it starts the program); without it, time zero is the load
//
// Most events are written once, at their first occurrence. "main loop blocked" lines say when
// the main thread was away from its event loop for longer than 60 ms, and for how long.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr gint64 kStallMs = 60;
constexpr gint64 kWatchMs = 20000;  // the main loop is watched this long after the start
constexpr long kLongSleepNs = 100'000'000;

struct Timeline {
  int fd = -1;
  long long t0_ns = 0;
  pid_t main_tid = 0;
  std::mutex mutex;
  std::set<std::string> seen;
  long long loaded_ns = 0;
  bool watching = false;  // this process has started GTK: it is the watched program
  bool paused = false;    // a long sleep of the main thread has ended
  long long last_tick_ns = 0;
};

Timeline& timeline() {
  static Timeline* instance = new Timeline;  // never destroyed: used until the process ends
  return *instance;
}

long long now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool on_main_thread() {
  return static_cast<pid_t>(syscall(SYS_gettid)) == timeline().main_tid;
}

void write_line(long long at_ns, const std::string& event) {
  Timeline& t = timeline();
  if (t.fd < 0 || !t.watching) return;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%lld ", (at_ns - t.t0_ns) / 1'000'000);
  std::string line = prefix + event + "\n";
  (void)!::write(t.fd, line.data(), line.size());
}

// Writes the event the first time it happens.
void stamp_once(const std::string& event) {
  long long at = now_ns();
  Timeline& t = timeline();
  {
    std::lock_guard lock(t.mutex);
    if (!t.seen.insert(event).second) return;
  }
  write_line(at, event);
}

// The wrapped library function, looked up once per wrapper.
#define REAL(type, name)                                                          \
  ([] {                                                                           \
    static const auto function = reinterpret_cast<type>(dlsym(RTLD_NEXT, #name)); \
    return function;                                                              \
  }())

// The main loop's heartbeat: a gap between two ticks means the main thread was busy.
gboolean main_loop_tick(gpointer) {
  Timeline& t = timeline();
  long long at = now_ns();
  if (t.last_tick_ns != 0 && (at - t.last_tick_ns) / 1'000'000 > kStallMs) {
    char event[96];
    std::snprintf(event, sizeof event, "main loop blocked %lld ms (since %lld)",
                  (at - t.last_tick_ns) / 1'000'000, (t.last_tick_ns - t.t0_ns) / 1'000'000);
    write_line(at, event);
  }
  t.last_tick_ns = at;
  return (at - t.t0_ns) / 1'000'000 < kWatchMs ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean loop_resumed(gpointer) {
  stamp_once("main loop resumes after the pause");
  return G_SOURCE_REMOVE;
}

bool is_a(gpointer object, const char* type_name) {
  GType type = g_type_from_name(type_name);
  return object != nullptr && type != 0 && G_TYPE_CHECK_INSTANCE_TYPE(object, type);
}

// Signal handlers of the watched window and browser view.
void window_shown(GtkWidget*, gpointer) {
  stamp_once("window shown");
}
void window_realized(GtkWidget*, gpointer) {
  stamp_once("window realized");
}
void window_mapped(GtkWidget*, gpointer) {
  stamp_once("window mapped");
}
void view_mapped(GtkWidget*, gpointer) {
  stamp_once("browser view mapped");
}
gboolean view_draw_begins(GtkWidget*, cairo_t*, gpointer) {
  stamp_once("browser view: first draw begins");
  return FALSE;
}
gboolean view_draw_ends(GtkWidget*, cairo_t*, gpointer) {
  stamp_once("browser view: first draw ends");
  return FALSE;
}
void view_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* names[] = {"load started", "load redirected", "load committed", "load finished"};
  if (event < WEBKIT_LOAD_STARTED || event > WEBKIT_LOAD_FINISHED) return;
  std::string name = names[event];
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    name += std::string(" (") + (uri != nullptr ? uri : "") + ")";
  }
  stamp_once("first " + name);
}

gboolean view_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType type,
                            gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) stamp_once("first navigation policy");
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) stamp_once("first response policy");
  return FALSE;
}

void watch_view(GObject* view) {
  stamp_once("browser view created");
  g_signal_connect(view, "decide-policy", G_CALLBACK(view_decide_policy), nullptr);
  g_signal_connect(view, "map", G_CALLBACK(view_mapped), nullptr);
  g_signal_connect(view, "draw", G_CALLBACK(view_draw_begins), nullptr);
  g_signal_connect_after(view, "draw", G_CALLBACK(view_draw_ends), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(view_load_changed), nullptr);
}

void note_new_object(GObject* object) {
  if (is_a(object, "WebKitWebView")) watch_view(object);
  if (is_a(object, "WebKitWebContext")) stamp_once("web context created");
}

bool ends_with(const char* text, const char* suffix) {
  size_t length = std::strlen(text), suffix_length = std::strlen(suffix);
  return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

void note_open(const char* path, int flags) {
  if (path == nullptr || !on_main_thread()) return;
  if (ends_with(path, "/solvaren.log") && (flags & O_TRUNC) != 0) {
    stamp_once("set-up hook starts (log file created)");
  }
  if (std::strcmp(path, "/proc/net/tcp") == 0) stamp_once("port check starts");
}

void note_sleep_begins(long long duration_ns) {
  if (duration_ns >= kLongSleepNs && on_main_thread()) stamp_once("main thread pause begins");
}

void note_sleep_ends(long long duration_ns) {
  if (duration_ns < kLongSleepNs || !on_main_thread()) return;
  stamp_once("main thread pause ends");
  timeline().paused = true;
  g_idle_add_full(G_PRIORITY_HIGH, loop_resumed, nullptr, nullptr);
}

long long duration_of(const timespec* request) {
  return request == nullptr
             ? 0
             : static_cast<long long>(request->tv_sec) * 1'000'000'000 + request->tv_nsec;
}

__attribute__((constructor)) void start_timeline() {
  Timeline& t = timeline();
  t.main_tid = static_cast<pid_t>(syscall(SYS_gettid));
  const char* t0 = std::getenv("STARTUP_PROBE_T0_NS");
  t.t0_ns = t0 != nullptr ? std::atoll(t0) : now_ns();
  if (const char* out = std::getenv("STARTUP_TIMELINE_OUT")) {
    t.fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  t.loaded_ns = now_ns();
}

// The watched program has started its toolkit. Only this process is watched: neither the
// process that started it nor the browser engine's helper processes, which it starts later.
void gtk_started() {
  Timeline& t = timeline();
  if (t.watching) return;  // gtk_init calls gtk_init_check
  unsetenv("LD_PRELOAD");
  t.watching = true;
  write_line(t.loaded_ns, "process start (libraries loaded)");
  stamp_once("GTK ready");
  g_timeout_add(10, main_loop_tick, nullptr);
}

}  // namespace

extern "C" {

gboolean gtk_init_check(int* argc, char*** argv) {
  gboolean ok = REAL(gboolean(*)(int*, char***), gtk_init_check)(argc, argv);
  gtk_started();
  return ok;
}

void gtk_init(int* argc, char*** argv) {
  REAL(void (*)(int*, char***), gtk_init)(argc, argv);
  gtk_started();
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  GtkWidget* window = REAL(GtkWidget * (*)(GtkWindowType), gtk_window_new)(type);
  if (type == GTK_WINDOW_TOPLEVEL) {
    stamp_once("window created");
    g_signal_connect(window, "show", G_CALLBACK(window_shown), nullptr);
    g_signal_connect(window, "realize", G_CALLBACK(window_realized), nullptr);
    g_signal_connect(window, "map", G_CALLBACK(window_mapped), nullptr);
  }
  return window;
}

void gtk_main() {
  stamp_once("main loop starts");
  timeline().last_tick_ns = now_ns();  // from here on the loop is expected to turn
  REAL(void (*)(), gtk_main)();
}

gpointer g_object_new(GType type, const gchar* first_property, ...) {
  va_list args;
  va_start(args, first_property);
  GObject* object = g_object_new_valist(type, first_property, args);
  va_end(args);
  note_new_object(object);
  return object;
}

GObject* g_object_new_with_properties(GType type, guint n, const char* names[],
                                      const GValue values[]) {
  GObject* object = REAL(GObject * (*)(GType, guint, const char*[], const GValue[]),
                         g_object_new_with_properties)(type, n, names, values);
  note_new_object(object);
  return object;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  stamp_once("first load requested");
  REAL(void (*)(WebKitWebView*, const gchar*), webkit_web_view_load_uri)(view, uri);
}

void webkit_web_view_load_html(WebKitWebView* view, const gchar* content, const gchar* base) {
  stamp_once("first load requested");
  REAL(void (*)(WebKitWebView*, const gchar*, const gchar*), webkit_web_view_load_html)
  (view, content, base);
}

void webkit_web_view_load_bytes(WebKitWebView* view, GBytes* bytes, const gchar* mime,
                                const gchar* encoding, const gchar* base) {
  stamp_once("first load requested");
  REAL(void (*)(WebKitWebView*, GBytes*, const gchar*, const gchar*, const gchar*),
       webkit_web_view_load_bytes)
  (view, bytes, mime, encoding, base);
}

void webkit_web_view_load_request(WebKitWebView* view, WebKitURIRequest* request) {
  stamp_once("first load requested");
  REAL(void (*)(WebKitWebView*, WebKitURIRequest*), webkit_web_view_load_request)(view, request);
}

const gchar* webkit_uri_scheme_request_get_uri(WebKitURISchemeRequest* request) {
  stamp_once("first custom-scheme request served");
  return REAL(const gchar* (*)(WebKitURISchemeRequest*),
              webkit_uri_scheme_request_get_uri)(request);
}

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv,
                                          GError** error) {
  std::string what = "helper process";
  for (const gchar* const* arg = argv; arg != nullptr && *arg != nullptr; ++arg) {
    if (std::strstr(*arg, "WebKitWebProcess") != nullptr) what = "web process";
    if (std::strstr(*arg, "WebKitNetworkProcess") != nullptr) what = "network process";
  }
  stamp_once(what + " launch begins");
  GSubprocess* process =
      REAL(GSubprocess * (*)(GSubprocessLauncher*, const gchar* const*, GError**),
           g_subprocess_launcher_spawnv)(launcher, argv, error);
  stamp_once(what + " launched");
  return process;
}

using OpenFunction = int (*)(const char*, int, ...);

int open(const char* path, int flags, ...) {
  // The mode argument is there only when the flags create a file.
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  note_open(path, flags);
  return REAL(OpenFunction, open)(path, flags, mode);
}

// On this platform files are opened with 64-bit offsets either way.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int nanosleep(const timespec* request, timespec* remaining) {
  note_sleep_begins(duration_of(request));
  int result = REAL(int (*)(const timespec*, timespec*), nanosleep)(request, remaining);
  note_sleep_ends(duration_of(request));
  return result;
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remaining) {
  long long duration = (flags & TIMER_ABSTIME) != 0 ? 0 : duration_of(request);
  note_sleep_begins(duration);
  int result = REAL(int (*)(clockid_t, int, const timespec*, timespec*), clock_nanosleep)(
      clock, flags, request, remaining);
  note_sleep_ends(duration);
  return result;
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (on_main_thread() && timeline().paused) stamp_once("server start attempted");
  return REAL(int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                      const posix_spawnattr_t*, char* const[], char* const[]),
              posix_spawn)(pid, path, actions, attributes, argv, envp);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  if (on_main_thread() && timeline().paused) stamp_once("set-up hook ends (watcher thread)");
  return REAL(int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*), pthread_create)(
      thread, attributes, start, argument);
}

}  // extern "C"
