// The program's start-up: assemble the shell, build the compiled-in context on a thread of
// its own, build the application and hand the main thread to its event loop.
#include "lib/run.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "context/build_app_context.h"
#include "context/generated.h"
#include "context/unwrap.h"
#include "lib/hooks.h"
#include "lib/os/thread.h"
#include "oriel/app.h"
#include "oriel/facilities.h"
#include "oriel/panic.h"

namespace solvaren {
namespace {

constexpr size_t kContextThreadStackBytes = 8'388'608;  // 8 MiB
constexpr std::string_view kContextThreadName = "oriel generated context creation";
constexpr std::string_view kContextPanicLine =
    "the generated Oriel `Context` panicked during creation\n";

// What moves into the context-building thread and what comes back out through the join.
struct ContextJob {
  oriel::AssetTable assets;
  std::optional<oriel::Context> context;
  bool panicked = false;
};

void build_context(ContextJob& job) {
  oriel::set_current_thread_report_name(std::string(kContextThreadName));
  try {
    job.context = build_app_context(job.assets);
  } catch (const oriel::PanicUnwind&) {
    job.panicked = true;  // the report is already on standard error
  } catch (const std::bad_alloc&) {
    // Out of memory ends the process at once, as it does anywhere else.
    std::fputs("memory allocation failed\n", stderr);
    std::abort();
  } catch (const std::exception& error) {
    oriel::write_panic_report(error.what(), std::source_location::current());
    job.panicked = true;
  }
}

oriel::Context build_context_on_own_thread(oriel::AssetTable assets) {
  ContextJob job{assets, std::nullopt, false};
  auto ran = os::run_on_new_thread(kContextThreadName, kContextThreadStackBytes,
                                   [&job] { build_context(job); });
  if (!ran) oriel::panic("unable to create thread with 8MiB stack: " + ran.error());
  if (job.panicked || !job.context) {
    std::fwrite(kContextPanicLine.data(), 1, kContextPanicLine.size(), stderr);
    std::fflush(stderr);
    std::exit(oriel::kPanicExitCode);
  }
  return std::move(*job.context);
}

void start() {
  oriel::Builder builder;
  builder.facility(oriel::make_shell_facility());
  builder.facility(oriel::make_updater_facility());
  builder.facility(oriel::make_dialog_facility());
  builder.facility(oriel::make_process_facility());
  builder.invoke_handler(invoke_handler);
  builder.setup(setup);
  oriel::AssetTable assets = generated::kAssetTable;
  oriel::Context context = build_context_on_own_thread(assets);
  auto app = std::move(builder).build(std::move(context));
  if (!app) oriel::panic("error building Oriel application: " + solvaren::debug_form(app.error()));
  std::move(*app).run(handle_run_event);
}

}  // namespace

void run() {
#ifdef _WIN32
  // Reports go out byte for byte, each line ended by a line feed alone.
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  oriel::set_current_thread_report_name("main");
  oriel::run_or_exit_on_panic(start);
  std::abort();  // not reached: the event loop ends the process
}

}  // namespace solvaren
