// bridge_bench: round trips through the command bridge beside a bare WebKitGTK handler, in one
// process under one X server.
//
//   bridge_bench [--rounds N] [--smoke]
//
// Our side is the shell with the program's own context and grants, its page calling
// `plugin:event|emit` through window.__oriel__.invoke; the bare side is a script-message handler
// in a browser view of its own that parses the same JSON message and answers null. Each round
// times, on both sides in turn (which side goes first alternates), calls whose payload text is
// empty, 1 KB, 64 KB and 1 MB, and 3,000 sequential small calls; the figures are the medians
// over the rounds. Each line says whether our side is within its limit: 1.2 x the bare handler
// per call, and no slower than it for the 3,000 calls. --smoke makes one short round, to check
// that both sides answer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bare_handler.h"
#include "oriel/app.h"
#include "page_app.h"
#include "page_calls.h"

namespace bench {
namespace {

struct Case {
  const char* name;
  int size;       // characters of payload text
  int count;      // calls per round
  double limit;   // our time over the bare handler's, at most
  bool per_call;  // figures per call, else for all `count` calls together
};

const Case kCases[] = {
    {"empty argument", 0, 300, 1.2, true},
    {"1 KB", 1024, 300, 1.2, true},
    {"64 KB", 64 * 1024, 100, 1.2, true},
    {"1 MB", 1024 * 1024, 10, 1.2, true},
    {"3,000 sequential small calls", 0, 3000, 1.0, false},
};

struct Options {
  int rounds = 7;
  bool smoke = false;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The whole run, kept as the application's state while the loop drives it.
class Run : public std::enable_shared_from_this<Run> {
 public:
  Run(oriel::AppHandle app, Options options) : app_(std::move(app)), options_(options) {}

  void start(WebKitWebView* ours, WebKitWebView* bare) {
    views_[0] = bare;
    views_[1] = ours;
    // Round 0 only warms both sides up.
    for (int round = 0; round <= rounds(); ++round) {
      for (const Case& c : kCases) {
        const int count = options_.smoke ? std::max(1, c.count / 100) : c.count;
        for (int turn = 0; turn < 2; ++turn) {
          steps_.push_back({&c, (round + turn) % 2, count, round == 0});
        }
      }
    }
    auto self = shared_from_this();
    when_ready(bare, [self, ours] { when_ready(ours, [self] { self->next(); }); });
  }

 private:
  struct Step {
    const Case* c;
    int side;  // 0 bare, 1 ours
    int count;
    bool warm_up;
  };

  int rounds() const { return options_.smoke ? 1 : options_.rounds; }

  void next() {
    if (done_ == steps_.size()) {
      report();
      app_.exit(0);
      return;
    }
    const Step step = steps_[done_];
    auto self = shared_from_this();
    time_calls(views_[step.side], step.c->size, step.count,
               [self, step](double ms, const std::string& error) {
                 if (!error.empty()) {
                   std::fprintf(stderr, "bridge_bench: %s (%s, %s side)\n", error.c_str(),
                                step.c->name, step.side == 0 ? "bare" : "bridge");
                   std::fflush(nullptr);
                   std::_Exit(1);
                 }
                 if (!step.warm_up) {
                   self->figures_[step.c - kCases][step.side].push_back(
                       step.c->per_call ? ms / step.count : ms);
                 }
                 ++self->done_;
                 self->next();
               });
  }

  void report() const {
    std::printf(
        "bridge round trips: median of %d round%s; ms per call (ms in all for the "
        "3,000 calls)\n",
        rounds(), rounds() == 1 ? "" : "s");
    std::printf("%-30s %10s %10s %7s %7s\n", "case", "bare", "bridge", "ratio", "limit");
    for (size_t index = 0; index < std::size(kCases); ++index) {
      const Case& c = kCases[index];
      const double bare = median(figures_[index][0]);
      const double ours = median(figures_[index][1]);
      const double ratio = ours / bare;
      std::printf("%-30s %10.3f %10.3f %7.2f %7.2f  %s\n", c.name, bare, ours, ratio, c.limit,
                  ratio <= c.limit ? "within" : "OVER");
    }
    std::fflush(stdout);
  }

  oriel::AppHandle app_;
  Options options_;
  WebKitWebView* views_[2] = {nullptr, nullptr};
  std::vector<Step> steps_;
  size_t done_ = 0;
  std::vector<double> figures_[std::size(kCases)][2];
};

oriel::Expected<void> setup(oriel::AppHandle& app) {
  auto options = app.state<Options>();
  auto state = std::make_shared<Run>(app, options ? *options : Options{});
  app.manage(state);
  auto window = app.get_window("main");
  if (!window) return oriel::fail("no main window");
  // The shell's window holds a box, and the box the browser view.
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window->native_handle()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  auto* ours = children != nullptr ? WEBKIT_WEB_VIEW(children->data) : nullptr;
  g_list_free(children);
  if (ours == nullptr) return oriel::fail("no browser view in the main window");
  WebKitWebView* bare =
      open_bare_view(bench_script("(text) => window.webkit.messageHandlers.bare.postMessage("
                                  "JSON.stringify({command: 'plugin:event|emit', "
                                  "args: {event: 'bench', payload: text}}))")
                         .c_str());
  state->start(ours, bare);
  return {};
}

std::string our_page() {
  return "<!doctype html><html><body><script>" +
         bench_script(
             "(text) => window.__oriel__.invoke('plugin:event|emit', "
             "{event: 'bench', payload: text})") +
         "</script></body></html>";
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::Options options;
  for (int at = 1; at < argc; ++at) {
    if (std::strcmp(argv[at], "--smoke") == 0) {
      options.smoke = true;
    } else if (std::strcmp(argv[at], "--rounds") == 0 && at + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++at]));
    } else {
      std::fprintf(stderr, "usage: bridge_bench [--rounds N] [--smoke]\n");
      return 2;
    }
  }
  oriel::Builder builder;
  builder.setup(bench::setup);
  auto app = std::move(builder).build(solvaren::test::context_with_page(bench::our_page()));
  if (!app) {
    std::fprintf(stderr, "bridge_bench: %s\n", app.error().c_str());
    return 1;
  }
  app->handle().manage(options);
  std::move(*app).run(nullptr);
}
